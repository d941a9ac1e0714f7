#include "console_text.h"

namespace maro {

// The Linux netsh writes UTF-8.
QString decodeConsoleOutput(const QByteArray &bytes) {
    return QString::fromUtf8(bytes);
}

} // namespace maro
