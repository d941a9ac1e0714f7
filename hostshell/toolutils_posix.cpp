// The operating-system calls of the module toolutils on POSIX systems.

#include "toolutils_platform.h"

#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <system_error>
#include <unistd.h>

extern char **environ;

namespace hostshell::platform {

// --- The command runner ---

// No console exists to hide, and children inherit our environment.
std::optional<StartupInfo> hidden_console() {
    return std::nullopt;
}

std::optional<QProcessEnvironment> stated_environment() {
    return std::nullopt;
}

// Never asked for here: hidden_console gives no record.
void set_startup_info(QProcess &, const StartupInfo &) {}

namespace {

// The child's argument vector, ready before the fork: after it only execve may be called.
struct ExactArguments {
    std::vector<QByteArray> storage;
    std::vector<char *> argv;
};

} // namespace

void set_argument_bytes(QProcess &process, std::vector<QByteArray> command_bytes) {
    const QStringList command_array = QStringList{process.program()} + process.arguments();
    const bool utf8 = std::equal(
        command_array.begin(), command_array.end(), command_bytes.begin(), command_bytes.end(),
        [](const QString &text, const QByteArray &bytes) { return text.toUtf8() == bytes; });
    if (utf8) {
        return;
    }
    // Like QProcess itself, a program without a slash is looked up on PATH; one that is not
    // found is left to QProcess, which reports it.
    if (!process.program().contains(u'/')) {
        const QString found = QStandardPaths::findExecutable(process.program());
        if (found.isEmpty()) {
            return;
        }
        command_bytes.front() = found.toUtf8();
    }
    // QProcess hands every argument over as UTF-8, which cannot carry a byte that is not part
    // of UTF-8, yet a name the system gives (a Linux interface name) may hold such bytes. The
    // child then starts the program itself, with the exact bytes, in place of QProcess's own
    // execve.
    auto exact = std::make_shared<ExactArguments>();
    exact->storage = std::move(command_bytes);
    for (QByteArray &argument : exact->storage) {
        exact->argv.push_back(argument.data());
    }
    exact->argv.push_back(nullptr);
    process.setChildProcessModifier([exact] {
        ::execve(exact->argv.front(), exact->argv.data(), environ);
        ::_exit(127);
    });
}

void ProcessTree::start_tree() {
    // After the fork only async-signal-safe calls: the group first, then what was set before,
    // which may start the program itself.
    const std::function<void()> previous = childProcessModifier();
    setChildProcessModifier([previous] {
        ::setpgid(0, 0);
        if (previous) {
            previous();
        }
    });
    start();
}

// The child's group holds all it has started but what left it for a session of its own, as a
// daemon does. The child itself is ended too, should it not have made its group yet.
void ProcessTree::end_tree() {
    if (const auto pid = static_cast<pid_t>(processId()); pid > 0) {
        ::kill(-pid, SIGKILL);
    }
    kill();
}

void set_command_line(QProcess &process, const QString &command_line) {
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"), command_line});
}

// --- Console code pages ---

// A console here has no code page: its programs write UTF-8.
std::optional<QString> console_code_page_text(const QByteArray &) {
    return std::nullopt;
}

std::optional<QByteArray> console_code_page_bytes(const QString &) {
    return std::nullopt;
}

// --- The file writer ---

void sync_to_disk(QFile &file) {
    if (::fsync(file.handle()) != 0) {
        throw std::system_error(errno, std::generic_category(), "fsync");
    }
}

} // namespace hostshell::platform
