#pragma once

// Starting and reading child processes, for every test and benchmark of this tree.

#include "unique_fd.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace childproc {

/// The Linux netsh's own descriptor owner serves the tests too.
using netsh::unique_fd;

/// A new pipe, both ends closed on exec: first the reading end, then the writing one.
std::pair<unique_fd, unique_fd> makePipe();

/// Where a child's standard output or error output goes.
enum class Sink {
    DevNull,
    Pipe,    ///< a pipe of its own, read by the parent
    IntoOut, ///< error output only: the same pipe as the standard output
};

struct SpawnOptions {
    Sink out = Sink::Pipe;
    Sink err = Sink::Pipe;
    /// "NAME=value" entries; none: ours.
    std::optional<std::vector<std::string>> environment = {};
    /// A descriptor the child gets as its descriptor 3; -1 for none.
    int passAs3 = -1;
};

struct Child {
    pid_t pid = -1;
    unique_fd out; ///< the reading end of its output pipe, if it has one
    unique_fd err; ///< the same for its error output
};

/// Starts argv[0], a path or a name looked up on PATH, with standard input from /dev/null.
/// The child holds no other descriptor of ours, so a daemon it leaves behind keeps none open.
/// Throws std::system_error when it cannot be started.
Child spawn(const std::vector<std::string> &argv, const SpawnOptions &options = {});

/// Waits for pid to end; its wait status.
int waitFor(pid_t pid);

struct Finished {
    int status = -1;       ///< exit status, or -1 when it did not exit normally
    bool timedOut = false; ///< killed at the time limit
    std::string out;
    std::string err;
};

/// Reads the child's pipes until they have ended, or until it has exited and they hold nothing
/// more (a daemon it leaves behind may keep them open, which is not waited for). A child still
/// running after timeLimit is killed. Reaps it.
Finished finish(Child &child, std::optional<std::chrono::milliseconds> timeLimit = {});

} // namespace childproc
