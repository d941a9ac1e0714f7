// What console programs write: console_text and console_bytes, through the console's code page
// where it has one.

#include "toolutils.h"
#include "toolutils_platform.h"

#include <optional>

namespace hostshell {

// Where a console has no code page, console programs write UTF-8, and a name the system gives
// as its bytes, which os_bytes gives back.

QString console_text(const QByteArray &bytes) {
    if (std::optional<QString> text = platform::console_code_page_text(bytes)) {
        return *std::move(text);
    }
    return QString::fromUtf8(bytes);
}

QByteArray console_bytes(const QString &text) {
    if (std::optional<QByteArray> bytes = platform::console_code_page_bytes(text)) {
        return *std::move(bytes);
    }
    return os_bytes(text);
}

} // namespace hostshell
