#pragma once

#include "lease.h"
#include "unique_fd.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace netsh {

/// The run state of the DHCP client of one interface: a directory named after the network
/// namespace and the interface, so that the same name in two namespaces never collides.
/// It holds the client's pid file, the lease record and a lock file.
class interface_state {
public:
    /// nullopt when this process's network namespace cannot be identified.
    static std::optional<interface_state> for_interface(std::string_view interface_name);

    std::string pid_file() const { return directory_ + "/udhcpc.pid"; }

    /// Creates the directory if need be; nullopt on success, else the message.
    std::optional<std::string> create() const;

    /// Whether a DHCP client runs for the interface; a stale pid file never counts.
    bool client_running() const;
    /// Best effort: udhcpc writes its pid file as well.
    void record_client(pid_t pid) const;

    /// Serialises starting a client: held while checking for one and starting it.
    std::optional<std::string> lock(unique_fd &held) const;

    std::optional<lease> recorded_lease() const;
    /// nullopt on success, else the message.
    std::optional<std::string> record_lease(const lease &granted) const;
    void forget_lease() const;

private:
    explicit interface_state(std::string directory) : directory_(std::move(directory)) {}
    std::string lock_file() const { return directory_ + "/client.lock"; }
    std::string lease_file() const { return directory_ + "/lease"; }

    std::string directory_;
};

} // namespace netsh
