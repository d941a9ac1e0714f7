#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

namespace hostshell {

/// The outcome of one command run: ok when the child started and exited with status 0.
/// output holds the child's standard output byte for byte, or the start error's message.
struct CommandResult {
    bool ok = false;
    QByteArray output;

    friend bool operator==(const CommandResult &, const CommandResult &) = default;
};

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

/// The launch options every runner starts its children with (the runners apply them
/// themselves; this states them); include_stdout adds the standard-output capture.
LaunchOptions subprocess_args(bool include_stdout = true);

/// How long a child may run before the runner ends it. Generous: Windows' netsh can take tens
/// of seconds to switch an adapter to DHCP, but a child that never ends must not freeze the
/// window that waits for it.
inline constexpr std::chrono::milliseconds COMMAND_TIME_LIMIT{60'000};

/// Runs an argument list directly: the first element names the program, every further
/// element reaches it as exactly one argument. Blocks until the child has ended; one still
/// running after time_limit is killed and reported as failed, with a message saying so.
CommandResult safe_subprocess(const QStringList &command_array,
                              std::chrono::milliseconds time_limit = COMMAND_TIME_LIMIT);

/// Runs one command line through the system command interpreter, with the same time limit.
CommandResult safe_subprocess(const QString &command_line,
                              std::chrono::milliseconds time_limit = COMMAND_TIME_LIMIT);

/// A text for bytes the operating system gives as a name (a Linux interface name is bytes,
/// not always UTF-8): valid UTF-8 decodes as usual, every other byte becomes one code point
/// U+DC80..U+DCFF, which no decoded text contains, so that os_bytes gives the bytes back.
QString os_text(const QByteArray &bytes);

/// The bytes os_text was made from; for any other text its UTF-8 form.
QByteArray os_bytes(const QString &text);

/// The text of what a console program such as netsh wrote: in its console's code page on
/// Windows, UTF-8 elsewhere.
QString console_text(const QByteArray &bytes);

/// The bytes a console program such as netsh writes for text, as console_text reads them.
QByteArray console_bytes(const QString &text);

/// Starts an argument list as safe_subprocess runs it, with the same log records, and returns
/// at once. done receives the same result from the calling thread's event loop once the child
/// has ended; a child still running after time_limit is killed, which counts as a failure.
/// Destroying context (never null) before then ends the child and drops its result.
void start_subprocess(const QStringList &command_array, std::chrono::milliseconds time_limit,
                      QObject *context, std::function<void(CommandResult)> done);

/// Runs a command line through the system command interpreter and returns its output; on
/// failure "OSERROR " plus the system's message, or the command, a blank and the output.
QString call_subprocess(const QString &command);

/// Replaces the whole file at filepath (links resolved) with what write puts into the stream,
/// through a temporary file beside it, fsync and one rename; the result has permissions 644.
/// An exception thrown by write leaves the file untouched and reaches the caller.
void atomic_write(const std::filesystem::path &filepath,
                  const std::function<void(QTextStream &)> &write);

} // namespace hostshell
