#pragma once

// netsh's one way into rtnetlink: route_socket asks the kernel and changes its addresses and
// routes, address_events listens on a route socket of its own for the kernel's news of
// addresses. Both go through libnl, and libnl's error codes stop in this file.

#include "ipv4.h"
#include "problem.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct nl_cache;
struct nl_sock;
struct rtnl_link;

namespace netsh {

/// An IPv4 address of an interface.
struct interface_address {
    ipv4_address address = 0;
    int prefix_length = 0;
    ipv4_address broadcast = 0;                 ///< 0 for none
    std::uint32_t lifetime = lifetime_forever;  ///< seconds; a DHCP lease has a finite one
    std::uint32_t preferred = lifetime_forever; ///< seconds; read, never set apart from lifetime
};

/// An interface as the commands need to know it.
struct interface_id {
    int index = 0;
    bool loopback = false;
    std::string name; ///< the kernel's name, whatever name or alternative name found it
    std::vector<std::uint8_t> hardware_address;
    std::uint32_t mtu = 0;
    bool connected = false; ///< up, and with a carrier
};

// What netsh reads from the kernel's answers, apart from asking for them: a link, or a dump
// of addresses or routes, as libnl parsed it. name is the name the link was asked by.
interface_id interface_of(rtnl_link *link, const std::string &name);
std::vector<interface_address> ipv4_addresses_in(nl_cache *addresses, int ifindex);
std::vector<ipv4_address> default_gateways_in(nl_cache *routes, int ifindex);
std::uint32_t metric_behind_other_defaults_in(nl_cache *routes, int ifindex);

/// Whether the rtnetlink messages of one datagram (aligned as a message header) tell of an IPv4
/// address the interface gained or lost.
bool tells_of_address_change(const void *datagram, std::size_t size, int ifindex);

/// One rtnetlink connection. A problem it reports carries libnl's words for the error; its
/// kind tells whether the kernel refused for want of privilege, found what was to be added
/// there already, or did not find the interface or address named.
class route_socket {
public:
    result<> connect();

    result<interface_id> find_interface(const std::string &name) const;
    /// The interface's IPv4 addresses in the kernel's order; lifetime tells static from leased.
    result<std::vector<interface_address>> ipv4_addresses(int ifindex) const;
    /// The IPv4 addresses of every interface but this one that is up: the networks it reaches.
    result<std::vector<interface_address>> addresses_of_other_interfaces_up(int ifindex) const;
    /// Gateways of the main table's default routes through the interface, best metric first.
    result<std::vector<ipv4_address>> default_gateways(int ifindex) const;

    /// replace: update an address that is already there (a renewed lease) instead of failing.
    result<> add_address(int ifindex, const interface_address &address, bool replace) const;
    /// Removes one address and only that one: the kernel would otherwise drop the subnet's
    /// secondary addresses together with its primary. present is what ipv4_addresses read
    /// under the interface's lock, or a subset of the addresses it read since then. The
    /// interface's settings end as they were.
    result<> delete_address(int ifindex, ipv4_address address, int prefix_length,
                            const std::vector<interface_address> &present) const;
    /// A default route learnt through DHCP. It names source as its preferred source address,
    /// so that the kernel drops it together with that address.
    result<> add_default_route(int ifindex, ipv4_address gateway, std::uint32_t metric,
                               ipv4_address source) const;
    /// Removes such a route, whatever its metric.
    result<> delete_default_route(int ifindex, ipv4_address gateway) const;
    /// A metric for a DHCP default route through the interface that leaves every other
    /// default route of the main table in front of it.
    result<std::uint32_t> metric_behind_other_defaults(int ifindex) const;

private:
    // Listens on a socket of this type.
    friend class address_events;

    struct socket_deleter {
        void operator()(nl_sock *socket) const;
    };
    /// Opens the socket, which neither asks nor listens yet.
    result<> open();
    /// Sets the interface's promote_secondaries and returns what it was before.
    result<bool> set_promote_secondaries(int ifindex, bool promote) const;

    std::unique_ptr<nl_sock, socket_deleter> socket_;
};

/// Tells when the kernel adds or removes an IPv4 address of one interface.
class address_events {
public:
    /// Starts listening; what happens from here on counts.
    static result<address_events> watch(int ifindex);

    /// Whether an event for the interface comes within the time; takes every waiting event.
    bool within(std::chrono::milliseconds time);

private:
    explicit address_events(int ifindex) : ifindex_(ifindex) {}

    int ifindex_;
    route_socket socket_; ///< joined to the kernel's news of IPv4 addresses; asks nothing
};

} // namespace netsh
