#pragma once

#include "lease.h"
#include "problem.h"
#include "unique_fd.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace netsh {

/// The run state of one interface: a directory named after the network namespace's cookie
/// (which, unlike its inode number, is never used again while the system runs) and the
/// interface's index (which an alternative name or a rename leaves as it is). It holds the
/// record of the DHCP client started for the interface, its lease and lock files, and the
/// interface's DHCP/static IP coexistence setting.
class interface_state {
public:
    /// Fails when this process's network namespace cannot be identified. interface_name is
    /// only used in messages.
    static result<interface_state> for_interface(int ifindex, std::string_view interface_name);

    /// Whether the DHCP client recorded for the interface still runs: the very process that
    /// was started, as root, running that program. Anything else counts as no client.
    bool client_running() const;
    /// Records the client just started.
    result<> record_client(pid_t pid, const std::string &program) const;

    /// Takes the interface's lock, which serialises every change to it (creating the
    /// directories if need be). Only root can open the lock, and the wait is bounded. The lock
    /// is held for as long as the descriptor returned stays open.
    result<unique_fd> lock() const;

    std::optional<lease> recorded_lease() const;
    result<> record_lease(const lease &granted) const;
    void forget_lease() const;

    /// Windows' "DHCP/static IP coexistence" as last set for the interface; off until set.
    bool coexistence() const;
    /// Records the setting; the caller holds the interface's lock.
    result<> record_coexistence(bool enabled) const;

    /// Removes the directories of other interfaces whose client is gone, such as those of
    /// namespaces that no longer exist. Best effort; a directory in use is left alone, and so
    /// is a coexistence setting while its interface may still exist.
    void sweep_others() const;

private:
    /// With a coexistence setting recorded: whether its interface may still exist. The cookies
    /// are those of this process's namespace and of the directory's.
    bool coexistence_may_outlive(const std::string &own_cookie, const std::string &cookie,
                                 const std::string &ifindex) const;

    interface_state(std::string directory, std::string interface_name)
        : directory_(std::move(directory)), interface_name_(std::move(interface_name)) {}

    std::string directory_;
    std::string interface_name_;
};

} // namespace netsh
