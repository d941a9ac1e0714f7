#pragma once

#include "command_line.h"
#include "commands.h"
#include "netlink.h"

#include <optional>

namespace netsh {

/// When NetworkManager manages the interface, carries the command out through NM's D-Bus API;
/// when systemd-networkd does, refuses changes. nullopt when neither does: the command is then
/// netsh's own to carry out. Without a system bus this costs a stat or two.
std::optional<outcome> run_through_network_manager(const command &request,
                                                   const route_socket &socket, int ifindex);

} // namespace netsh
