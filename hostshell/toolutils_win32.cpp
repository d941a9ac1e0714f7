#include "toolutils_platform.h"

#include <system_error>

// After Qt's headers: its min and max macros would break theirs.
#include <io.h>
#include <windows.h>

namespace hostshell {

namespace {

// A console program started from a window would flash a console of its own: it is asked to
// start hidden.
constexpr StartupInfo HIDDEN_CONSOLE{STARTF_USESHOWWINDOW, SW_HIDE};

} // namespace

// The environment is QProcess's default, our whole current one, stated here as such.
LaunchOptions subprocess_args(bool include_stdout) {
    LaunchOptions options;
    options.capture_stdout = include_stdout;
    options.startupinfo = HIDDEN_CONSOLE;
    options.env = QProcessEnvironment::systemEnvironment();
    return options;
}

} // namespace hostshell

namespace hostshell::platform {

void hide_console(QProcess &process) {
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *args) {
        args->startupInfo->dwFlags |= HIDDEN_CONSOLE.flags;
        args->startupInfo->wShowWindow = HIDDEN_CONSOLE.show_window;
    });
}

// Windows passes arguments as UTF-16, which holds any name the system gives.
void set_argument_list(QProcess &process, const QStringList &command_array) {
    process.setProgram(command_array.first());
    process.setArguments(command_array.mid(1));
}

// cmd.exe parses its command line itself, so it gets the line untouched instead of quoted
// arguments.
void set_command_line(QProcess &process, const QString &command_line) {
    process.setProgram(qEnvironmentVariable("COMSPEC", QStringLiteral("cmd.exe")));
    process.setArguments({});
    process.setNativeArguments(QStringLiteral("/c ") + command_line);
}

void sync_to_disk(QFile &file) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE) {
        throw std::system_error(ERROR_INVALID_HANDLE, std::system_category(), "_get_osfhandle");
    }
    if (!FlushFileBuffers(handle)) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "FlushFileBuffers");
    }
}

} // namespace hostshell::platform
