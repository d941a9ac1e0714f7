#include "text.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <utility>

namespace netsh {

std::string printable(std::string_view text) {
    std::string result(text);
    for (char &c : result) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            c = '?';
        }
    }
    return result;
}

bool is_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The length of the sequence, and the least code point it may carry (shorter forms are
        // not well-formed).
        const auto [length, least] = lead < 0x80   ? std::pair{1, 0x0u}
                                     : lead < 0xc0 ? std::pair{0, 0x0u}
                                     : lead < 0xe0 ? std::pair{2, 0x80u}
                                     : lead < 0xf0 ? std::pair{3, 0x800u}
                                     : lead < 0xf5 ? std::pair{4, 0x10000u}
                                                   : std::pair{0, 0x0u};
        if (length == 0 || text.size() - at < static_cast<std::size_t>(length)) {
            return false;
        }
        std::uint32_t code = length == 1 ? lead : lead & (0x7fu >> length);
        for (int next = 1; next < length; ++next) {
            const auto byte = static_cast<unsigned char>(text[at + next]);
            if ((byte & 0xc0) != 0x80) {
                return false;
            }
            code = (code << 6) | (byte & 0x3f);
        }
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
            return false;
        }
        at += static_cast<std::size_t>(length);
    }
    return true;
}

std::string quoted(std::string_view text) {
    std::string result = "\"";
    result += printable(text);
    result += '"';
    return result;
}

std::string read_file(const std::string &path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace netsh
