#include "console_text.h"

#include <QString>

namespace maro {

// The Linux netsh writes UTF-8.
std::u16string decodeConsoleOutput(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdU16String();
}

} // namespace maro
