#include "run_state.h"

#include "network_namespace.h"
#include "process_identity.h"
#include "text.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <net/if.h>
#include <regex>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace netsh {

namespace {

constexpr const char *state_root = "/run/maro-netsh";
constexpr const char *client_name = "client";
constexpr const char *lease_name = "lease";
constexpr const char *lock_name = "client.lock";
constexpr const char *coexistence_name = "coexistence";
// Every change holds the lock for milliseconds; a longer wait means something is wrong.
constexpr auto lock_wait = std::chrono::seconds(10);
constexpr auto lock_retry = std::chrono::milliseconds(20);

problem system_error(const std::string &what) {
    return {what + ": " + std::strerror(errno) + "."};
}

std::string in(const std::string &directory, const char *name) {
    return directory + "/" + name;
}

// A directory of ours, not a link planted by someone else. Others may read it: "show config"
// needs no privilege.
result<> make_owned_directory(const std::string &path) {
    // chmod as well: the caller's umask must not keep "show config" from reading the state.
    if (mkdir(path.c_str(), 0755) == 0 && chmod(path.c_str(), 0755) == 0) {
        return {};
    }
    if (errno != EEXIST) {
        return system_error("Cannot create " + path);
    }
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        return system_error("Cannot examine " + path);
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid() || (status.st_mode & 022) != 0) {
        return problem{path + " is not a directory that only this user can change."};
    }
    return {};
}

// Written aside and renamed, so that a reader never sees half a file.
result<> write_replacing(const std::string &path, const std::string &text) {
    const std::string partial = path + ".new";
    unlink(partial.c_str());
    const unique_fd file(
        open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!file.valid()) {
        return system_error("Cannot write " + partial);
    }
    if (write(file.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        fchmod(file.get(), 0644) != 0 || rename(partial.c_str(), path.c_str()) != 0) {
        auto failure = system_error("Cannot write " + path);
        unlink(partial.c_str());
        return failure;
    }
    return {};
}

// Whether the open file is still the one at path: a sweep may have removed it meanwhile.
bool still_at(int fd, const std::string &path) {
    struct stat held {};
    struct stat named {};
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

result<interface_state> interface_state::for_interface(int ifindex,
                                                       std::string_view interface_name) {
    const auto cookie = namespace_cookie();
    if (!cookie) {
        return problem{"Cannot identify this network namespace."};
    }
    return interface_state(std::string(state_root) + "/n" + std::to_string(*cookie) + "-i" +
                               std::to_string(ifindex),
                           std::string(interface_name));
}

bool interface_state::client_running() const {
    const auto client = parse_identity_record(read_file(in(directory_, client_name)));
    return client && runs_as_recorded(*client);
}

result<> interface_state::record_client(pid_t pid, const std::string &program) const {
    const auto client = identify_process(pid, program);
    if (!client) {
        return problem{"Cannot identify the DHCP client just started for " +
                       quoted(interface_name_) + "."};
    }
    return write_replacing(in(directory_, client_name), identity_record(*client));
}

result<unique_fd> interface_state::lock() const {
    const std::string path = in(directory_, lock_name);
    const auto deadline = std::chrono::steady_clock::now() + lock_wait;
    for (;;) {
        if (auto made = make_owned_directory(state_root); !made) {
            return made.error();
        }
        if (auto made = make_owned_directory(directory_); !made) {
            return made.error();
        }
        // 0600: whoever can open a file can lock it, so nobody else may open this one.
        unique_fd held(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        // A sweep may have removed the directory just made; it is made again.
        if (!held.valid() && errno == ENOENT && std::chrono::steady_clock::now() < deadline) {
            continue;
        }
        struct stat status {};
        if (!held.valid() || fstat(held.get(), &status) != 0) {
            return system_error("Cannot open " + path);
        }
        if (status.st_uid != geteuid() || (status.st_mode & 077) != 0) {
            return problem{path + " is open to other users."};
        }
        while (flock(held.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                return system_error("Cannot lock " + path);
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return problem{"Another change to interface " + quoted(interface_name_) +
                               " is still under way. Try again later."};
            }
            std::this_thread::sleep_for(lock_retry);
        }
        if (still_at(held.get(), path)) {
            return held;
        }
    }
}

std::optional<lease> interface_state::recorded_lease() const {
    return parse_lease_record(read_file(in(directory_, lease_name)));
}

result<> interface_state::record_lease(const lease &granted) const {
    return write_replacing(in(directory_, lease_name), lease_record(granted));
}

void interface_state::forget_lease() const {
    unlink(in(directory_, lease_name).c_str());
}

bool interface_state::coexistence() const {
    return read_file(in(directory_, coexistence_name)).rfind("enabled ", 0) == 0;
}

// The namespace's inode number goes with the setting, so that a sweep can tell whether the
// namespace is gone.
result<> interface_state::record_coexistence(bool enabled) const {
    const std::string path = in(directory_, coexistence_name);
    if (!enabled) {
        if (unlink(path.c_str()) != 0 && errno != ENOENT) {
            return system_error("Cannot remove " + path);
        }
        return {};
    }
    const auto inode = namespace_inode();
    if (!inode) {
        return problem{"Cannot identify this network namespace."};
    }
    return write_replacing(path, "enabled " + std::to_string(*inode) + "\n");
}

// In this namespace, the interface with the directory's index; elsewhere, the namespace that
// was recorded with the setting, which only a scan can look for. A namespace's inode number can
// be given to a new one once it is gone, which only keeps the directory longer: its cookie is
// never used again, so no other interface ever reads that setting.
bool interface_state::coexistence_may_outlive(const std::string &own_cookie,
                                              const std::string &cookie,
                                              const std::string &ifindex) const {
    std::istringstream words(read_file(in(directory_, coexistence_name)));
    std::string setting;
    ino_t inode = 0;
    if (!(words >> setting >> inode) || setting != "enabled") {
        return false;
    }
    if (cookie == own_cookie) {
        // An index out of range names no interface: 0 does not either.
        unsigned index = 0;
        std::from_chars(ifindex.data(), ifindex.data() + ifindex.size(), index);
        char name[IF_NAMESIZE];
        return if_indextoname(index, name) != nullptr;
    }
    return namespace_may_exist(inode);
}

void interface_state::sweep_others() const {
    static const std::regex state_name(R"(n([0-9]+)-i([0-9]+))");
    std::smatch own;
    const std::string own_name = directory_.substr(directory_.rfind('/') + 1);
    if (!std::regex_match(own_name, own, state_name)) {
        return;
    }
    const std::unique_ptr<DIR, int (*)(DIR *)> root(opendir(state_root), closedir);
    if (!root) {
        return;
    }
    std::vector<std::string> names;
    while (const dirent *entry = readdir(root.get())) {
        if (std::regex_match(entry->d_name, state_name)) {
            names.emplace_back(entry->d_name);
        }
    }
    for (const auto &name : names) {
        std::smatch parts;
        std::regex_match(name, parts, state_name);
        const interface_state other(std::string(state_root) + "/" + name, name);
        if (other.directory_ == directory_) {
            continue;
        }
        const auto open_lock = [&](const char *name) {
            return unique_fd(
                open(in(other.directory_, name).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
        };
        const auto held = [](const unique_fd &lock) {
            return lock.valid() && flock(lock.get(), LOCK_EX | LOCK_NB) != 0;
        };
        // The change lock stays taken until the directory is gone, so that no run records
        // anything there between the look and the removal; a run waiting for it finds its file
        // gone and makes the directory again (lock()).
        const unique_fd change_lock = open_lock(lock_name);
        if (held(change_lock) || other.client_running() ||
            other.coexistence_may_outlive(own[1], parts[1], parts[2])) {
            continue;
        }
        for (const char *file : {client_name, lease_name, lock_name, coexistence_name}) {
            const std::string path = in(other.directory_, file);
            unlink(path.c_str());
            unlink((path + ".new").c_str());
        }
        rmdir(other.directory_.c_str());
    }
}

} // namespace netsh
