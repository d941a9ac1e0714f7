#include "toolutils_platform.h"

#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace hostshell {

// Children inherit our environment, and no console exists to hide.
LaunchOptions subprocess_args(bool include_stdout) {
    LaunchOptions options;
    options.capture_stdout = include_stdout;
    return options;
}

// The Linux netsh writes UTF-8, and an interface name as the kernel's bytes.
QString console_text(const QByteArray &bytes) {
    return QString::fromUtf8(bytes);
}

QByteArray console_bytes(const QString &text) {
    return os_bytes(text);
}

} // namespace hostshell

namespace hostshell::platform {

void hide_console(QProcess &) {}

namespace {

// The child's argument vector, ready before the fork: after it only execve may be called.
struct ExactArguments {
    std::vector<QByteArray> storage;
    std::vector<char *> argv;
};

} // namespace

void set_argument_list(QProcess &process, const QStringList &command_array) {
    process.setProgram(command_array.first());
    process.setArguments(command_array.mid(1));
    const bool utf8 =
        std::all_of(command_array.begin(), command_array.end(),
                    [](const QString &text) { return os_bytes(text) == text.toUtf8(); });
    if (utf8) {
        return;
    }
    // Like QProcess itself, a program without a slash is looked up on PATH; one that is not
    // found is left to QProcess, which reports it.
    const QString program = command_array.first().contains(u'/')
                                ? command_array.first()
                                : QStandardPaths::findExecutable(command_array.first());
    if (program.isEmpty()) {
        return;
    }
    // QProcess hands every argument over as UTF-8, which cannot carry a byte that is not part
    // of UTF-8, yet Linux interface names may hold such bytes. The child then starts the
    // program itself, with the exact bytes, in place of QProcess's own execve.
    auto exact = std::make_shared<ExactArguments>();
    exact->storage.push_back(os_bytes(program));
    for (qsizetype i = 1; i < command_array.size(); ++i) {
        exact->storage.push_back(os_bytes(command_array[i]));
    }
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

// The child's group holds all it has started but what left it for a session of its own, as
// netsh's DHCP client does. The child itself is ended too, should it not have made its group yet.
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

void sync_to_disk(QFile &file) {
    if (::fsync(file.handle()) != 0) {
        throw std::system_error(errno, std::generic_category(), "fsync");
    }
}

} // namespace hostshell::platform
