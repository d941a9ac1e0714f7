#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace maro::elevation {

/// The pkexec command that starts executable again as root with the user's display: directly
/// when the polkit policy file holds an action for it, otherwise through env(1).
std::vector<std::string> pkexecCommand(const std::filesystem::path &executable,
                                       const std::filesystem::path &policy);

/// The directory of the netsh that belongs to a program in executableDirectory: the package's
/// helper directory once installed, the program's own directory in the build tree.
std::filesystem::path netshDirectory(const std::filesystem::path &executableDirectory);

/// The search path for the window's children: netshDirectory first, then the inherited one.
std::string childSearchPath(const std::filesystem::path &netshDirectory,
                            const std::optional<std::string> &inherited);

} // namespace maro::elevation
