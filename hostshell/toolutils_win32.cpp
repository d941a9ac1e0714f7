#include "native_win32.h"
#include "toolutils_platform.h"

#include <system_error>

namespace hostshell::platform {

// A console program started from a window would flash a console of its own: ask for it to
// start hidden (show-window 0 is SW_HIDE).
std::optional<StartupInfo> startupinfo() {
    return StartupInfo{STARTF_USESHOWWINDOW, SW_HIDE};
}

std::optional<QProcessEnvironment> environment() {
    return QProcessEnvironment::systemEnvironment();
}

void apply_startupinfo(QProcess &process, const StartupInfo &info) {
    process.setCreateProcessArgumentsModifier([info](QProcess::CreateProcessArguments *args) {
        native::hide_console(args->startupInfo, info.flags, info.show_window);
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
    if (const unsigned long error = native::flush_to_disk(file.handle())) {
        throw std::system_error(static_cast<int>(error), std::system_category(),
                                "FlushFileBuffers");
    }
}

} // namespace hostshell::platform
