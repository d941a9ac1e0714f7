#include "console_text.h"

#include <climits>

// After Qt's headers: its min and max macros would break theirs.
#include <windows.h>

namespace maro {

QString decodeConsoleOutput(const QByteArray &bytes) {
    // netsh writes in its console's code page. This program has no console of its own, so
    // GetConsoleOutputCP answers 0, and the code page netsh's new console started with is the
    // OEM one.
    UINT codePage = GetConsoleOutputCP();
    if (codePage == 0) {
        codePage = GetOEMCP();
    }
    const int size = static_cast<int>(qMin<qsizetype>(bytes.size(), INT_MAX));
    if (size == 0) {
        return {};
    }
    const int length = MultiByteToWideChar(codePage, 0, bytes.constData(), size, nullptr, 0);
    QString text(qMax(length, 0), Qt::Uninitialized);
    MultiByteToWideChar(codePage, 0, bytes.constData(), size,
                        reinterpret_cast<wchar_t *>(text.data()), length);
    return text;
}

} // namespace maro
