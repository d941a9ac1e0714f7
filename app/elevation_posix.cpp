#include "elevation_posix.h"

#include "elevation.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace maro::elevation {

namespace {

// What a window needs to open on the user's display. pkexec hands the program a clean
// environment, so these travel through env(1) on its command line.
constexpr std::array DISPLAY_VARIABLES{"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY",
                                       "XDG_RUNTIME_DIR"};

// Where polkit looks for the action the installed package brings along.
constexpr const char *POLKIT_POLICY = "/usr/share/polkit-1/actions/com.maro.apconfigurator.policy";

std::filesystem::path runningExecutable() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

bool policyRuns(const std::filesystem::path &policy, const std::filesystem::path &executable) {
    std::ifstream in(policy);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    return text.find("<annotate key=\"org.freedesktop.policykit.exec.path\">" +
                     executable.string() + "</annotate>") != std::string::npos;
}

} // namespace

std::vector<std::string> pkexecCommand(const std::filesystem::path &executable,
                                       const std::filesystem::path &policy) {
    // The package's own action lets pkexec keep DISPLAY and XAUTHORITY and names this program
    // in the password prompt; when those two carry the whole display, it is the better way.
    if (std::getenv("DISPLAY") != nullptr && std::getenv("XAUTHORITY") != nullptr &&
        policyRuns(policy, executable)) {
        return {"pkexec", executable.string()};
    }
    std::vector<std::string> command{"pkexec", "/usr/bin/env"};
    for (const char *name : DISPLAY_VARIABLES) {
        if (const char *value = std::getenv(name)) {
            command.push_back(std::string(name) + '=' + value);
        }
    }
    // Without XAUTHORITY, X clients read ~/.Xauthority, and root's home holds none of the
    // user's cookies.
    const char *home = std::getenv("HOME");
    if (std::getenv("XAUTHORITY") == nullptr && std::getenv("DISPLAY") != nullptr &&
        home != nullptr) {
        const std::filesystem::path cookies = std::filesystem::path(home) / ".Xauthority";
        std::error_code error;
        if (std::filesystem::exists(cookies, error)) {
            command.push_back("XAUTHORITY=" + cookies.string());
        }
    }
    command.push_back(executable.string());
    return command;
}

bool isAdmin() {
    return geteuid() == 0;
}

void relaunchElevated() {
    std::vector<std::string> command = pkexecCommand(runningExecutable(), POLKIT_POLICY);
    std::vector<char *> argv;
    for (std::string &argument : command) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    pid_t child = 0;
    const int error = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error == ENOENT) {
        std::fputs("maro-ap-configurator: changing network addresses needs root, and pkexec, which "
                   "asks for it, is not installed; start the program as root.\n",
                   stderr);
        return;
    }
    if (error != 0) {
        std::fprintf(stderr, "maro-ap-configurator: cannot start pkexec: %s\n",
                     std::strerror(error));
        return;
    }
    // pkexec refuses to serve a parent that has gone, and may ask for the password on this
    // terminal, so this instance stays until pkexec is done.
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

std::filesystem::path netshDirectory(const std::filesystem::path &executableDirectory) {
    // Installed, the helpers live apart from the user's commands, so that a name as common as
    // netsh claims no place in everyone's PATH; the build tree keeps every program in one place.
    const std::filesystem::path installed =
        (executableDirectory / MARO_NETSH_DIR_FROM_BIN).lexically_normal();
    std::error_code error;
    if (std::filesystem::is_regular_file(installed / "netsh", error)) {
        return installed;
    }
    return executableDirectory;
}

std::string childSearchPath(const std::filesystem::path &netshDirectory,
                            const std::optional<std::string> &inherited) {
    // pkexec resets PATH to the system directories, which hold no netsh of ours.
    std::string path = netshDirectory.string();
    if (inherited && !inherited->empty()) {
        path += ':';
        path += *inherited;
    }
    return path;
}

void prepareChildSearchPath() {
    const std::filesystem::path executable = runningExecutable();
    // Unknown without /proc; an empty entry in PATH would stand for the current directory.
    if (executable.empty()) {
        return;
    }
    const char *inherited = std::getenv("PATH");
    const std::string path =
        childSearchPath(netshDirectory(executable.parent_path()),
                        inherited ? std::optional<std::string>(inherited) : std::nullopt);
    setenv("PATH", path.c_str(), 1);
}

} // namespace maro::elevation
