#include "elevation.h"

#include <memory>
#include <string>
#include <type_traits>
#include <windows.h>
// shellapi.h builds on the types windows.h declares.
#include <shellapi.h>

namespace maro::elevation {

namespace {

struct LibraryDeleter {
    void operator()(HMODULE library) const { FreeLibrary(library); }
};
using LibraryHandle = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryDeleter>;

std::wstring runningExecutable() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        // A full buffer means the path was cut short.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace

bool isAdmin() {
    // shell32 documents IsUserAnAdmin as one that may disappear in later Windows versions, so it
    // is looked up at run time; without it we count as not elevated.
    const LibraryHandle shell32(
        LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!shell32) {
        return false;
    }
    using IsUserAnAdminFunction = BOOL(WINAPI *)();
    // Through void (*)(), the one function pointer type GCC lets any other be cast to quietly.
    const auto isUserAnAdmin = reinterpret_cast<IsUserAnAdminFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(shell32.get(), "IsUserAnAdmin")));
    return isUserAnAdmin != nullptr && isUserAnAdmin() != FALSE;
}

void relaunchElevated() {
    // "runas" makes Windows show its elevation prompt; the elevated instance starts by itself,
    // so the return value tells this instance nothing it would act on.
    ShellExecuteW(nullptr, L"runas", runningExecutable().c_str(), L"", nullptr, SW_SHOWNORMAL);
}

// Windows' netsh.exe is a system program, found as it is.
void prepareChildSearchPath() {}

} // namespace maro::elevation
