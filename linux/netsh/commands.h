#pragma once

#include "command_line.h"
#include "problem.h"

#include <string>

namespace netsh {

/// The exit status of a run and what it prints on standard output.
struct outcome {
    int status = 0;
    std::string output;
};

/// Carries out a checked command on this network namespace's interfaces.
outcome run_command(const command &request);

/// What a command that went well prints, for one that changes the interface: nothing.
inline result<std::string> printing_nothing(const result<> &done) {
    if (!done) {
        return done.error();
    }
    return std::string();
}

} // namespace netsh
