#pragma once

#include <string>
#include <string_view>

namespace netsh {

/// The text with every control character replaced by '?', so that a message stays one line.
std::string printable(std::string_view text);

/// Whether the text is well-formed UTF-8.
bool is_utf8(std::string_view text);

/// printable(text) in double quotes.
std::string quoted(std::string_view text);

/// The whole file, or what of it could be read: nothing when it cannot be opened.
std::string read_file(const std::string &path);

} // namespace netsh
