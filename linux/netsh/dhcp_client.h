#pragma once

#include "netlink.h"
#include "problem.h"
#include "run_state.h"

#include <string>

namespace netsh {

/// The programs a DHCP run needs: busybox udhcpc and this project's lease handler.
struct dhcp_programs {
    std::string client;
    std::string event_handler;
};

/// Finds both programs, or says which one is missing.
result<dhcp_programs> find_dhcp_programs();

/// Starts udhcpc for the interface (its kernel name) in its own session, records it in state
/// and returns without waiting for a lease.
result<> start_dhcp_client(const dhcp_programs &programs, const std::string &interface_name,
                           const interface_state &state);

/// Gives the interface its link-local address, or renews its lifetime, unless the address is
/// there as a static one already; for the time DHCP brings no lease.
void keep_link_local(const route_socket &socket, const interface_id &on,
                     std::uint32_t seconds = link_local_seconds);

/// Removes that link-local address again once a lease has come, unless the lease is that very
/// address; a static one stays.
void drop_link_local(const route_socket &socket, const interface_id &on, const lease &granted);

/// Whether the interface holds the address as a static one, with any prefix.
bool holds_static(const std::vector<interface_address> &present, ipv4_address address);

} // namespace netsh
