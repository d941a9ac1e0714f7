#pragma once

#include "toolutils_launch.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <chrono>
#include <filesystem>
#include <functional>
#include <utility>

// The module toolutils: running commands, the text of names and console output, and replacing
// a file. Each concern has a source file of its own; what the operating system does differently
// is in toolutils_posix.cpp and toolutils_win32.cpp, behind toolutils_platform.h.

namespace hostshell {

// --- The command runner (toolutils_runner.cpp) ---

/// The outcome of one command run: how it ended, ok when the child started and exited with
/// status 0. output holds the child's standard output byte for byte, or, where the child never
/// started or was ended at the time limit, the runner's own message in UTF-8.
struct CommandResult {
    enum class Kind {
        NotStarted,  ///< the child could not be started
        TimedOut,    ///< the child was ended at the time limit
        NonZeroExit, ///< the child ended with a status other than 0, or crashed
        Ok,          ///< the child exited with status 0
    };

    CommandResult() = default;
    CommandResult(Kind kind, QByteArray output)
        : ok(kind == Kind::Ok), output(std::move(output)), kind(kind) {}

    bool ok = false;
    QByteArray output;
    Kind kind = Kind::NotStarted;

    friend bool operator==(const CommandResult &, const CommandResult &) = default;
};

/// The launch options every runner starts its children with, as the runners read them;
/// include_stdout adds the standard-output capture, which the runners add themselves.
LaunchOptions subprocess_args(bool include_stdout = true);

/// How long a child may run before the runner ends it. Generous: a system tool can take tens
/// of seconds to reconfigure an adapter, but a child that never ends must not hold its caller
/// for ever.
inline constexpr std::chrono::milliseconds COMMAND_TIME_LIMIT{60'000};

/// Runs an argument list directly: the first element names the program, every further
/// element reaches it as exactly one argument. Blocks until the child has ended; one still
/// running after time_limit is killed and reported as failed, with a message saying so.
CommandResult safe_subprocess(const QStringList &command_array,
                              std::chrono::milliseconds time_limit = COMMAND_TIME_LIMIT);

/// Runs one command line through the system command interpreter, with the same time limit.
CommandResult safe_subprocess(const QString &command_line,
                              std::chrono::milliseconds time_limit = COMMAND_TIME_LIMIT);

/// Starts an argument list as safe_subprocess runs it, with the same log records, and returns
/// at once. done receives the same result from the calling thread's event loop once the child
/// has ended; a child still running after time_limit is killed, which counts as a failure.
/// Destroying context (never null) before then ends the child and drops its result.
void start_subprocess(const QStringList &command_array, std::chrono::milliseconds time_limit,
                      QObject *context, std::function<void(CommandResult)> done);

/// Runs a command line through the system command interpreter and returns its output; on
/// failure "OSERROR " plus the system's message, or the command, a blank and the output.
QString call_subprocess(const QString &command);

// --- Names the system gives, and what console programs write (toolutils_os_text.cpp,
// toolutils_console.cpp) ---

/// A text for bytes the operating system gives as a name (a Linux interface name is bytes,
/// not always UTF-8): valid UTF-8 decodes as usual, every other byte becomes one code point
/// U+DC80..U+DCFF, which no decoded text contains, so that os_bytes gives the bytes back.
QString os_text(const QByteArray &bytes);

/// The bytes os_text was made from; for any other text its UTF-8 form.
QByteArray os_bytes(const QString &text);

/// The text of what a console program wrote: in its console's code page on Windows, UTF-8
/// elsewhere.
QString console_text(const QByteArray &bytes);

/// The bytes a console program writes for text, as console_text reads them.
QByteArray console_bytes(const QString &text);

// --- The file writer (toolutils_file_writer.cpp) ---

/// Replaces the whole file at filepath (links resolved) with what write puts into the stream,
/// through a temporary file beside it, fsync and one rename; the result has permissions 644.
/// An exception thrown by write leaves the file untouched and reaches the caller.
void atomic_write(const std::filesystem::path &filepath,
                  const std::function<void(QTextStream &)> &write);

} // namespace hostshell
