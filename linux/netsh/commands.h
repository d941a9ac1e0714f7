#pragma once

#include "command_line.h"

#include <string>

namespace netsh {

/// The exit status of a run and what it prints on standard output.
struct outcome {
    int status = 0;
    std::string output;
};

/// Carries out a checked command on this network namespace's interfaces.
outcome run_command(const command &request);

} // namespace netsh
