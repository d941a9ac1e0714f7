#include "toolutils_platform.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace hostshell::platform {

// Consoles are a Windows notion, and children inherit our environment here by default.
std::optional<StartupInfo> startupinfo() {
    return std::nullopt;
}

std::optional<QProcessEnvironment> environment() {
    return std::nullopt;
}

void apply_startupinfo(QProcess &, const StartupInfo &) {}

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
