#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace maro::elevation {

/// The pkexec command that starts executable again as root with the user's display: directly
/// when the polkit policy file holds an action for it, otherwise through env(1).
std::vector<std::string> pkexecCommand(const std::filesystem::path &executable,
                                       const std::filesystem::path &policy);

} // namespace maro::elevation
