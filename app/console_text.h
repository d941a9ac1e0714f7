#pragma once

// Turning a console program's output into text. Free of Qt, so the Windows implementation
// compiles on its own.

#include <string>
#include <string_view>

namespace maro {

/// The text of bytes a console program such as netsh wrote, in UTF-16.
std::u16string decodeConsoleOutput(std::string_view bytes);

} // namespace maro
