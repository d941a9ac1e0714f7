#include "run_state.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>

namespace netsh {

namespace {

constexpr const char *state_root = "/run/maro-netsh";

std::string system_error(const std::string &what) {
    return what + ": " + std::strerror(errno) + ".";
}

// A directory of ours, not a link planted by someone else.
std::optional<std::string> make_private_directory(const std::string &path) {
    // chmod as well: the caller's umask must not keep "show config" from reading the state.
    if (mkdir(path.c_str(), 0755) == 0 && chmod(path.c_str(), 0755) == 0) {
        return std::nullopt;
    }
    if (errno != EEXIST) {
        return system_error("Cannot create " + path);
    }
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        return system_error("Cannot examine " + path);
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid()) {
        return path + " is not a directory owned by this user.";
    }
    return std::nullopt;
}

// Written aside and renamed, so that a reader never sees half a file.
std::optional<std::string> write_replacing(const std::string &path, const std::string &text) {
    const std::string partial = path + ".new";
    const unique_fd file(
        open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!file.valid()) {
        return system_error("Cannot write " + partial);
    }
    if (write(file.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        fchmod(file.get(), 0644) != 0 || rename(partial.c_str(), path.c_str()) != 0) {
        auto problem = system_error("Cannot write " + path);
        unlink(partial.c_str());
        return problem;
    }
    return std::nullopt;
}

} // namespace

std::optional<interface_state> interface_state::for_interface(std::string_view interface_name) {
    struct stat status {};
    if (stat("/proc/self/ns/net", &status) != 0) {
        return std::nullopt;
    }
    return interface_state(std::string(state_root) + "/" + std::to_string(status.st_ino) + "-" +
                           std::string(interface_name));
}

std::optional<std::string> interface_state::create() const {
    if (auto problem = make_private_directory(state_root)) {
        return problem;
    }
    return make_private_directory(directory_);
}

bool interface_state::client_running() const {
    std::ifstream recorded(pid_file());
    pid_t pid = 0;
    if (!(recorded >> pid) || pid <= 0) {
        return false;
    }
    // The pid may have been reused since. Only our client carries this pid file's path, and
    // that path names this namespace, so a matching command line means our client is alive.
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> argv;
    for (std::string argument; std::getline(cmdline, argument, '\0');) {
        argv.push_back(argument);
    }
    if (argv.empty() || std::filesystem::path(argv.front()).filename() != "udhcpc") {
        return false;
    }
    const auto option =
        std::adjacent_find(argv.begin(), argv.end(), [&](const auto &a, const auto &b) {
            return a == "-p" && b == pid_file();
        });
    return option != argv.end();
}

void interface_state::record_client(pid_t pid) const {
    write_replacing(pid_file(), std::to_string(pid) + "\n");
}

std::optional<std::string> interface_state::lock(unique_fd &held) const {
    held = unique_fd(open(lock_file().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!held.valid()) {
        return system_error("Cannot open " + lock_file());
    }
    if (flock(held.get(), LOCK_EX) != 0) {
        return system_error("Cannot lock " + lock_file());
    }
    return std::nullopt;
}

std::optional<lease> interface_state::recorded_lease() const {
    std::ifstream file(lease_file());
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parse_lease_record(text.str());
}

std::optional<std::string> interface_state::record_lease(const lease &granted) const {
    return write_replacing(lease_file(), lease_record(granted));
}

void interface_state::forget_lease() const {
    unlink(lease_file().c_str());
}

} // namespace netsh
