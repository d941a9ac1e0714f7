#include "dhcp_client.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace netsh {

namespace {

constexpr const char *event_handler_name = "netsh-dhcp-event";
constexpr int link_local_prefix = 16;
// The fixed places come first: a privileged program should not be steered by PATH alone.
constexpr std::array<const char *, 4> client_directories = {"/usr/sbin", "/sbin", "/usr/bin",
                                                            "/bin"};
// The client and its lease handler get a plain environment of their own, not the caller's.
constexpr const char *client_path_variable = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";

bool is_executable(const std::string &path) {
    return access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> find_client() {
    std::vector<std::string> directories(client_directories.begin(), client_directories.end());
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string directory; std::getline(path, directory, ':');) {
        if (!directory.empty() && directory.front() == '/') {
            directories.push_back(directory);
        }
    }
    for (const auto &directory : directories) {
        if (const std::string candidate = directory + "/udhcpc"; is_executable(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

struct file_actions {
    posix_spawn_file_actions_t actions;
    file_actions() { posix_spawn_file_actions_init(&actions); }
    ~file_actions() { posix_spawn_file_actions_destroy(&actions); }
    file_actions(const file_actions &) = delete;
    file_actions &operator=(const file_actions &) = delete;
};

struct spawn_attributes {
    posix_spawnattr_t attributes;
    spawn_attributes() { posix_spawnattr_init(&attributes); }
    ~spawn_attributes() { posix_spawnattr_destroy(&attributes); }
    spawn_attributes(const spawn_attributes &) = delete;
    spawn_attributes &operator=(const spawn_attributes &) = delete;
};

} // namespace

result<dhcp_programs> find_dhcp_programs() {
    const auto client = find_client();
    if (!client) {
        return problem{"The DHCP client udhcpc was not found."};
    }
    std::error_code failed;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", failed);
    const std::string handler = (self.parent_path() / event_handler_name).string();
    if (failed || !is_executable(handler)) {
        return problem{std::string("The DHCP lease handler ") + event_handler_name +
                       " was not found beside netsh."};
    }
    return dhcp_programs{*client, handler};
}

result<> start_dhcp_client(const dhcp_programs &programs, const std::string &interface_name,
                           const interface_state &state) {
    // Each value is its own element after its option, so none can be read as an option.
    // -f: stay in the session made for it here rather than fork again. No pid file: udhcpc
    // rewrites it in place, so a reader could find it empty; netsh keeps its own record.
    // -a: decline an offered address that another host on the link answers ARP for.
    const std::vector<std::string> arguments = {
        programs.client, "-f", "-a1000", "-i", interface_name, "-s", programs.event_handler,
        // Short pauses between tries, so that a lease comes soon after the access point answers.
        "-t", "5", "-T", "2", "-A", "5"};
    std::vector<char *> argv;
    for (const auto &argument : arguments) {
        argv.push_back(const_cast<char *>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::array<char *, 2> environment = {const_cast<char *>(client_path_variable), nullptr};

    // The client outlives netsh: it gets no terminal, none of netsh's pipes (a caller reading
    // netsh's output would otherwise wait for the client to end), and default signals.
    file_actions files;
    posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&files.actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&files.actions, STDERR_FILENO + 1);

    spawn_attributes attributes;
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes.attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes.attributes, &signals);
    posix_spawnattr_setflags(&attributes.attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    if (const int error = posix_spawn(&pid, programs.client.c_str(), &files.actions,
                                      &attributes.attributes, argv.data(), environment.data())) {
        return problem{"Cannot start " + programs.client + ": " + std::strerror(error) + "."};
    }
    // Recorded before the caller lets go of the interface's lock, so that the next netsh run
    // already sees this client. A client that cannot be recorded is not left running unseen,
    // nor is the lease handler it may have started already: that one waits for the lock, and
    // would change the interface once the caller has put it back. Both are in the session
    // made for the client, and both are gone before this returns.
    if (auto recorded = state.record_client(pid, programs.client); !recorded) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return recorded;
    }
    return {};
}

bool holds_static(const std::vector<interface_address> &present, ipv4_address address) {
    return std::any_of(present.begin(), present.end(), [&](const interface_address &entry) {
        return entry.address == address && entry.lifetime == lifetime_forever;
    });
}

void keep_link_local(const route_socket &socket, const interface_id &on, std::uint32_t seconds) {
    const ipv4_address address = link_local_address(on.hardware_address);
    const auto present = socket.ipv4_addresses(on.index);
    if (!present || holds_static(*present, address)) {
        return;
    }
    // Best effort: the interface still works without it, and the next event tries again.
    static_cast<void>(socket.add_address(
        on.index,
        {address, link_local_prefix, broadcast_of(address, link_local_prefix).value_or(0), seconds},
        true));
}

void drop_link_local(const route_socket &socket, const interface_id &on, const lease &granted) {
    const ipv4_address address = link_local_address(on.hardware_address);
    const auto present = socket.ipv4_addresses(on.index);
    if (!present) {
        return;
    }
    for (const auto &entry : *present) {
        // The server sees the hardware address too, and may hand out the very same address.
        const bool is_lease =
            entry.address == granted.address && entry.prefix_length == granted.prefix_length;
        if (entry.address == address && !is_lease && entry.lifetime != lifetime_forever) {
            // Best effort: its lifetime ends it soon anyway.
            static_cast<void>(
                socket.delete_address(on.index, entry.address, entry.prefix_length, *present));
        }
    }
}

} // namespace netsh
