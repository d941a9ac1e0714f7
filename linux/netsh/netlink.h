#pragma once

#include "ipv4.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct nl_sock;

namespace netsh {

/// An IPv4 address of an interface.
struct interface_address {
    ipv4_address address = 0;
    int prefix_length = 0;
    ipv4_address broadcast = 0;                ///< 0 for none
    std::uint32_t lifetime = lifetime_forever; ///< seconds; a DHCP lease has a finite one
};

/// An interface as the commands need to know it.
struct interface_id {
    int index = 0;
    bool loopback = false;
    std::string name; ///< the kernel's name, whatever name or alternative name found it
    std::vector<std::uint8_t> hardware_address;
};

/// One rtnetlink connection. Each operation returns 0 or a negative libnl error code
/// (netlink_error_text tells it in words).
class route_socket {
public:
    int connect();

    int find_interface(const std::string &name, interface_id &found) const;
    /// The interface's IPv4 addresses in the kernel's order; lifetime tells static from leased.
    int ipv4_addresses(int ifindex, std::vector<interface_address> &addresses) const;
    /// Gateways of the main table's default routes through the interface, best metric first.
    int default_gateways(int ifindex, std::vector<ipv4_address> &gateways) const;

    /// replace: update an address that is already there (a renewed lease) instead of failing.
    int add_address(int ifindex, const interface_address &address, bool replace) const;
    /// Removes one address and only that one: the kernel would otherwise drop the subnet's
    /// secondary addresses together with its primary. present is what ipv4_addresses read
    /// under the interface's lock, or a subset of the addresses it read since then. The
    /// interface's settings end as they were.
    int delete_address(int ifindex, ipv4_address address, int prefix_length,
                       const std::vector<interface_address> &present) const;
    /// A default route learnt through DHCP. It names source as its preferred source address,
    /// so that the kernel drops it together with that address.
    int add_default_route(int ifindex, ipv4_address gateway, std::uint32_t metric,
                          ipv4_address source) const;
    /// Removes such a route, whatever its metric.
    int delete_default_route(int ifindex, ipv4_address gateway) const;
    /// A metric for a DHCP default route through the interface that leaves every other
    /// default route of the main table in front of it.
    int metric_behind_other_defaults(int ifindex, std::uint32_t &metric) const;

private:
    struct socket_deleter {
        void operator()(nl_sock *socket) const;
    };
    int set_promote_secondaries(int ifindex, bool promote, bool &was) const;

    std::unique_ptr<nl_sock, socket_deleter> socket_;
};

std::string netlink_error_text(int error);

/// The kernel refused for want of privilege.
bool is_permission_error(int error);
/// What was to be added is there already.
bool is_exists_error(int error);
/// The interface or address named is not there.
bool is_not_found_error(int error);

} // namespace netsh
