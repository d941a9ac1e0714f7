#pragma once

// The launch options a child starts with, which subprocess_args states; apart from toolutils.h so
// that the operating-system layer, which applies the start-up record, can name it.

#include <QProcessEnvironment>
#include <optional>

namespace hostshell {

/// Windows' hidden-console request for a child: STARTF_USESHOWWINDOW with show-window 0.
struct StartupInfo {
    unsigned long flags = 0;
    unsigned short show_window = 0;
};

/// How a child is started. std::nullopt means "not set on this system".
struct LaunchOptions {
    bool capture_stdout = false; ///< through a pipe; otherwise the child writes to ours
    bool close_stdin = true;     ///< a pipe closed once the child runs: it reads end-of-file
    bool drop_stderr = true;     ///< discarded, so the child can never block on it
    std::optional<StartupInfo> startupinfo; ///< Windows only
    std::optional<QProcessEnvironment> env; ///< Windows: the parent's whole environment
};

} // namespace hostshell
