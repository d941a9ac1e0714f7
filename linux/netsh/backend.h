#pragma once

#include "ipv4.h"
#include "netlink.h"
#include "problem.h"
#include "run_state.h"

#include <memory>
#include <string>
#include <vector>

namespace netsh {

/// The interface a command names, found through an open rtnetlink socket.
struct target {
    route_socket socket;
    interface_id found; ///< its index and the kernel's own name, whatever name found it
    std::string name;   ///< as the command names it, for messages
};

/// The interface's IPv4 addresses as the kernel has them.
result<std::vector<interface_address>> read_addresses(const target &on);

/// The interface's run state, with its lock held for as long as this lives.
struct locked_interface {
    interface_state state;
    unique_fd lock;
};

/// Takes the interface's lock, which every change to the interface is made under.
result<locked_interface> lock_interface(const target &on);

/// The interface's addresses as a change to them starts from: read under the interface's lock,
/// which stays held for as long as this lives.
struct locked_addresses {
    locked_interface locked;
    std::vector<interface_address> addresses;
};

result<locked_addresses> read_under_lock(const target &on);

/// What show config tells beyond the kernel's addresses and routes.
struct dhcp_view {
    bool enabled = false;
    std::vector<ipv4_address> dns_servers; ///< learnt through DHCP
};

/// Whoever configures an interface's addresses: netsh itself through the kernel, or the
/// daemon that manages the interface. Each verb fails with the words netsh prints.
class address_backend {
public:
    virtual ~address_backend() = default;

    virtual result<> add_address(ipv4_address address, int prefix_length) = 0;
    virtual result<> delete_address(ipv4_address address) = 0;
    virtual result<> set_dhcp() = 0;
    virtual result<dhcp_view> dhcp() const = 0;
};

using backend_ptr = std::unique_ptr<address_backend>;

} // namespace netsh
