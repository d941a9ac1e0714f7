#pragma once

#include "command_line.h"
#include "netlink.h"
#include "problem.h"

#include <optional>
#include <string>

namespace netsh {

/// When NetworkManager manages the interface, carries the command out through NM's D-Bus API
/// and returns what it prints; when systemd-networkd does, refuses changes. nullopt when neither
/// does: the command is then netsh's own to carry out. Without a system bus this costs a stat
/// or two.
std::optional<result<std::string>>
run_through_network_manager(const command &request, const route_socket &socket, int ifindex);

} // namespace netsh
