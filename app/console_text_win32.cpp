#include "console_text.h"

#include <algorithm>
#include <climits>
#include <windows.h>

namespace maro {

std::u16string decodeConsoleOutput(std::string_view bytes) {
    // netsh writes in its console's code page. This program has no console of its own, so
    // GetConsoleOutputCP answers 0, and the code page netsh's new console started with is the
    // OEM one.
    UINT codePage = GetConsoleOutputCP();
    if (codePage == 0) {
        codePage = GetOEMCP();
    }
    const int size = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
    if (size == 0) {
        return {};
    }
    const int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), length);
    return {wide.begin(), wide.end()};
}

} // namespace maro
