#include "netlink.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <linux/ip.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netlink/errno.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <netlink/route/link/inet.h>
#include <netlink/route/route.h>
#include <netlink/socket.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <utility>

namespace netsh {

namespace {

template <auto release> struct released_by {
    template <typename T> void operator()(T *object) const { release(object); }
};
using owned_addr = std::unique_ptr<nl_addr, released_by<nl_addr_put>>;
using owned_cache = std::unique_ptr<nl_cache, released_by<nl_cache_free>>;
using owned_link = std::unique_ptr<rtnl_link, released_by<rtnl_link_put>>;
using owned_rtnl_addr = std::unique_ptr<rtnl_addr, released_by<rtnl_addr_put>>;
using owned_route = std::unique_ptr<rtnl_route, released_by<rtnl_route_put>>;
using owned_nexthop = std::unique_ptr<rtnl_nexthop, released_by<rtnl_route_nh_free>>;

owned_addr make_addr(ipv4_address address, int prefix_length = 32) {
    const std::uint32_t raw = htonl(address);
    owned_addr built(nl_addr_build(AF_INET, &raw, sizeof raw));
    if (built) {
        nl_addr_set_prefixlen(built.get(), prefix_length);
    }
    return built;
}

std::optional<ipv4_address> read_addr(nl_addr *address) {
    if (!address || nl_addr_get_family(address) != AF_INET ||
        nl_addr_get_len(address) != sizeof(std::uint32_t)) {
        return std::nullopt;
    }
    std::uint32_t raw = 0;
    std::copy_n(static_cast<const char *>(nl_addr_get_binary_addr(address)), sizeof raw,
                reinterpret_cast<char *>(&raw));
    return ntohl(raw);
}

// libnl's error codes stop here: what leaves this file is a problem in words, with the kind
// of failure that callers answer in their own words.
problem_kind kind_of(int error) {
    switch (-error) {
    case NLE_PERM:
    case NLE_NOACCESS:
        return problem_kind::denied;
    case NLE_EXIST:
        return problem_kind::exists;
    case NLE_NODEV:
    case NLE_OBJ_NOTFOUND:
    case NLE_NOADDR:
        return problem_kind::not_found;
    default:
        return problem_kind::other;
    }
}

problem netlink_problem(int error) {
    return {nl_geterror(error), kind_of(error)};
}

result<> checked(int error) {
    if (error < 0) {
        return netlink_problem(error);
    }
    return {};
}

// The request for one address, as both its addition and its deletion begin it (the way
// "ip address" builds both): the kernel finds the address to delete by these alone.
result<owned_rtnl_addr> address_request(int ifindex, ipv4_address address, int prefix_length) {
    owned_rtnl_addr request(rtnl_addr_alloc());
    const owned_addr local = make_addr(address, prefix_length);
    if (!request || !local) {
        return netlink_problem(-NLE_NOMEM);
    }
    rtnl_addr_set_ifindex(request.get(), ifindex);
    rtnl_addr_set_family(request.get(), AF_INET);
    if (const int error = rtnl_addr_set_local(request.get(), local.get()); error < 0) {
        return netlink_problem(error);
    }
    rtnl_addr_set_prefixlen(request.get(), prefix_length);
    return request;
}

// A default route through the interface, as this program adds and removes them.
owned_route make_default_route(int ifindex, ipv4_address gateway) {
    owned_route route(rtnl_route_alloc());
    owned_addr destination = make_addr(0, 0);
    owned_addr via = make_addr(gateway);
    owned_nexthop hop(rtnl_route_nh_alloc());
    if (!route || !destination || !via || !hop) {
        return nullptr;
    }
    rtnl_route_set_family(route.get(), AF_INET);
    rtnl_route_set_table(route.get(), RT_TABLE_MAIN);
    rtnl_route_set_protocol(route.get(), RTPROT_DHCP);
    rtnl_route_set_scope(route.get(), RT_SCOPE_UNIVERSE);
    rtnl_route_set_type(route.get(), RTN_UNICAST);
    rtnl_route_set_dst(route.get(), destination.get());
    rtnl_route_nh_set_ifindex(hop.get(), ifindex);
    rtnl_route_nh_set_gateway(hop.get(), via.get());
    rtnl_route_add_nexthop(route.get(), hop.release());
    return route;
}

// A cache of cache_name's objects, filled from a dump the caller narrows: the kernel sends only
// what header and the attribute ask for, where libnl's own caches ask for everything.
// oif 0 adds no interface attribute.
result<owned_cache> filtered_dump(nl_sock *socket, const char *cache_name, int type,
                                  const void *header, std::size_t header_size, int oif_attribute,
                                  int oif) {
    nl_cache *allocated = nullptr;
    if (const int error = nl_cache_alloc_name(cache_name, &allocated); error < 0) {
        return netlink_problem(error);
    }
    owned_cache cache(allocated);
    const std::unique_ptr<nl_msg, released_by<nlmsg_free>> request(
        nlmsg_alloc_simple(type, NLM_F_DUMP));
    if (!request ||
        nlmsg_append(request.get(), const_cast<void *>(header), header_size, NLMSG_ALIGNTO) < 0 ||
        (oif != 0 && nla_put_u32(request.get(), oif_attribute, oif) < 0)) {
        return netlink_problem(-NLE_NOMEM);
    }
    if (const int error = nl_send_auto(socket, request.get()); error < 0) {
        return netlink_problem(error);
    }
    if (const int error = nl_cache_pickup(socket, cache.get()); error < 0) {
        return netlink_problem(error);
    }
    return cache;
}

// The routes of the main table; with ifindex other than 0, only those through that interface.
result<owned_cache> main_table_routes(nl_sock *socket, int ifindex) {
    rtmsg header{};
    header.rtm_family = AF_INET;
    header.rtm_table = RT_TABLE_MAIN;
    return filtered_dump(socket, "route/route", RTM_GETROUTE, &header, sizeof header, RTA_OIF,
                         ifindex);
}

// A default route of the main table. The dump holds every route of that table, and of all
// tables where the kernel does not filter.
bool is_main_default(rtnl_route *route) {
    nl_addr *destination = rtnl_route_get_dst(route);
    return rtnl_route_get_table(route) == RT_TABLE_MAIN &&
           (!destination || nl_addr_get_prefixlen(destination) == 0);
}

} // namespace

interface_id interface_of(rtnl_link *link, const std::string &name) {
    interface_id found;
    found.index = rtnl_link_get_ifindex(link);
    const unsigned flags = rtnl_link_get_flags(link);
    found.loopback = (flags & IFF_LOOPBACK) != 0;
    found.connected = (flags & IFF_UP) != 0 && rtnl_link_get_carrier(link) != 0;
    found.mtu = rtnl_link_get_mtu(link);
    found.name = rtnl_link_get_name(link) ? rtnl_link_get_name(link) : name;
    if (nl_addr *hardware = rtnl_link_get_addr(link)) {
        const auto *bytes = static_cast<const std::uint8_t *>(nl_addr_get_binary_addr(hardware));
        found.hardware_address.assign(bytes, bytes + nl_addr_get_len(hardware));
    }
    return found;
}

std::vector<interface_address> ipv4_addresses_in(nl_cache *addresses, int ifindex) {
    std::vector<interface_address> found;
    for (nl_object *object = nl_cache_get_first(addresses); object;
         object = nl_cache_get_next(object)) {
        auto *entry = reinterpret_cast<rtnl_addr *>(object);
        const auto local = read_addr(rtnl_addr_get_local(entry));
        // The prefix length is a byte of the message, and no IPv4 subnet has more than 32.
        if (rtnl_addr_get_ifindex(entry) != ifindex || rtnl_addr_get_family(entry) != AF_INET ||
            !local || rtnl_addr_get_prefixlen(entry) > 32) {
            continue;
        }
        found.push_back({*local, rtnl_addr_get_prefixlen(entry),
                         read_addr(rtnl_addr_get_broadcast(entry)).value_or(0),
                         rtnl_addr_get_valid_lifetime(entry),
                         rtnl_addr_get_preferred_lifetime(entry)});
    }
    return found;
}

std::vector<ipv4_address> default_gateways_in(nl_cache *routes, int ifindex) {
    std::vector<std::pair<std::uint32_t, ipv4_address>> found;
    for (nl_object *object = nl_cache_get_first(routes); object;
         object = nl_cache_get_next(object)) {
        auto *route = reinterpret_cast<rtnl_route *>(object);
        if (!is_main_default(route)) {
            continue;
        }
        for (int i = 0; i < rtnl_route_get_nnexthops(route); ++i) {
            rtnl_nexthop *hop = rtnl_route_nexthop_n(route, i);
            const auto gateway = read_addr(rtnl_route_nh_get_gateway(hop));
            if (rtnl_route_nh_get_ifindex(hop) == ifindex && gateway) {
                found.emplace_back(rtnl_route_get_priority(route), *gateway);
            }
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<ipv4_address> gateways;
    for (const auto &[priority, gateway] : found) {
        gateways.push_back(gateway);
    }
    return gateways;
}

std::uint32_t metric_behind_other_defaults_in(nl_cache *routes, int ifindex) {
    std::optional<std::uint32_t> highest;
    for (nl_object *object = nl_cache_get_first(routes); object;
         object = nl_cache_get_next(object)) {
        auto *route = reinterpret_cast<rtnl_route *>(object);
        if (!is_main_default(route)) {
            continue;
        }
        // This interface's own DHCP route is the one being replaced, not one to stay behind.
        const bool ours = rtnl_route_get_protocol(route) == RTPROT_DHCP &&
                          rtnl_route_get_nnexthops(route) == 1 &&
                          rtnl_route_nh_get_ifindex(rtnl_route_nexthop_n(route, 0)) == ifindex;
        if (!ours) {
            highest = std::max(highest.value_or(0), rtnl_route_get_priority(route));
        }
    }
    return !highest ? 0 : std::max(*highest, *highest + 1);
}

bool tells_of_address_change(const void *datagram, std::size_t size, int ifindex) {
    // libnl walks the messages without writing to them.
    auto *header = static_cast<nlmsghdr *>(const_cast<void *>(datagram));
    for (int remaining = static_cast<int>(size); nlmsg_ok(header, remaining);
         header = nlmsg_next(header, &remaining)) {
        const int type = header->nlmsg_type;
        if ((type == RTM_NEWADDR || type == RTM_DELADDR) &&
            nlmsg_valid_hdr(header, sizeof(ifaddrmsg)) != 0) {
            const auto *change = static_cast<const ifaddrmsg *>(nlmsg_data(header));
            if (change->ifa_family == AF_INET && static_cast<int>(change->ifa_index) == ifindex) {
                return true;
            }
        }
    }
    return false;
}

void route_socket::socket_deleter::operator()(nl_sock *socket) const {
    nl_socket_free(socket);
}

result<> route_socket::open() {
    socket_.reset(nl_socket_alloc());
    if (!socket_) {
        return netlink_problem(-NLE_NOMEM);
    }
    return checked(nl_connect(socket_.get(), NETLINK_ROUTE));
}

result<> route_socket::connect() {
    if (auto opened = open(); !opened) {
        return opened;
    }
    // Lets the kernel filter a dump by interface and table (since Linux 4.20); an older one
    // refuses the option and sends more, which the readers below skip.
    const int strict = 1;
    setsockopt(nl_socket_get_fd(socket_.get()), SOL_NETLINK, NETLINK_GET_STRICT_CHK, &strict,
               sizeof strict);
    return {};
}

result<interface_id> route_socket::find_interface(const std::string &name) const {
    rtnl_link *reply = nullptr;
    const int error = rtnl_link_get_kernel(socket_.get(), 0, name.c_str(), &reply);
    const owned_link link(reply);
    if (error < 0) {
        return netlink_problem(error);
    }
    return interface_of(link.get(), name);
}

result<std::vector<interface_address>> route_socket::ipv4_addresses(int ifindex) const {
    ifaddrmsg header{};
    header.ifa_family = AF_INET;
    header.ifa_index = static_cast<std::uint32_t>(ifindex);
    const auto cache =
        filtered_dump(socket_.get(), "route/addr", RTM_GETADDR, &header, sizeof header, 0, 0);
    if (!cache) {
        return cache.error();
    }
    return ipv4_addresses_in(cache->get(), ifindex);
}

result<std::vector<interface_address>>
route_socket::addresses_of_other_interfaces_up(int ifindex) const {
    nl_cache *allocated = nullptr;
    if (const int error = rtnl_link_alloc_cache(socket_.get(), AF_UNSPEC, &allocated); error < 0) {
        return netlink_problem(error);
    }
    const owned_cache links(allocated);
    ifaddrmsg header{};
    header.ifa_family = AF_INET;
    const auto addresses =
        filtered_dump(socket_.get(), "route/addr", RTM_GETADDR, &header, sizeof header, 0, 0);
    if (!addresses) {
        return addresses.error();
    }
    std::vector<interface_address> found;
    for (nl_object *object = nl_cache_get_first(links.get()); object;
         object = nl_cache_get_next(object)) {
        auto *link = reinterpret_cast<rtnl_link *>(object);
        const int other = rtnl_link_get_ifindex(link);
        if (other != ifindex && (rtnl_link_get_flags(link) & IFF_UP) != 0) {
            const auto those = ipv4_addresses_in(addresses->get(), other);
            found.insert(found.end(), those.begin(), those.end());
        }
    }
    return found;
}

result<std::vector<ipv4_address>> route_socket::default_gateways(int ifindex) const {
    const auto cache = main_table_routes(socket_.get(), ifindex);
    if (!cache) {
        return cache.error();
    }
    return default_gateways_in(cache->get(), ifindex);
}

result<> route_socket::add_address(int ifindex, const interface_address &address,
                                   bool replace) const {
    const auto request = address_request(ifindex, address.address, address.prefix_length);
    if (!request) {
        return request.error();
    }
    const owned_addr broadcast = make_addr(address.broadcast);
    if (!broadcast) {
        return netlink_problem(-NLE_NOMEM);
    }
    if (address.broadcast != 0) {
        if (const int error = rtnl_addr_set_broadcast(request->get(), broadcast.get()); error < 0) {
            return netlink_problem(error);
        }
    }
    rtnl_addr_set_valid_lifetime(request->get(), address.lifetime);
    rtnl_addr_set_preferred_lifetime(request->get(), address.lifetime);
    return checked(
        rtnl_addr_add(socket_.get(), request->get(), replace ? NLM_F_REPLACE : NLM_F_EXCL));
}

result<> route_socket::delete_address(int ifindex, ipv4_address address, int prefix_length,
                                      const std::vector<interface_address> &present) const {
    // Only another address of the same subnet and prefix can be a secondary the deletion takes
    // along. Whether this one is the primary is not asked: an earlier deletion may have
    // promoted it since present was read.
    const auto network = network_of(address, prefix_length);
    const bool takes_others =
        std::any_of(present.begin(), present.end(), [&](const interface_address &other) {
            return other.address != address && other.prefix_length == prefix_length &&
                   network_of(other.address, prefix_length) == network;
        });
    bool promoted = true;
    if (takes_others) {
        const auto was = set_promote_secondaries(ifindex, true);
        if (!was) {
            return was.error();
        }
        promoted = *was;
    }
    const auto request = address_request(ifindex, address, prefix_length);
    const result<> deleted =
        request ? checked(rtnl_addr_delete(socket_.get(), request->get(), 0)) : request.error();
    if (!promoted) {
        // Best effort: the address is gone either way, and that is what the caller asked.
        static_cast<void>(set_promote_secondaries(ifindex, false));
    }
    return deleted;
}

result<bool> route_socket::set_promote_secondaries(int ifindex, bool promote) const {
    rtnl_link *found = nullptr;
    const int error = rtnl_link_get_kernel(socket_.get(), ifindex, nullptr, &found);
    const owned_link link(found);
    if (error < 0) {
        return netlink_problem(error);
    }
    std::uint32_t value = 0;
    if (const int read =
            rtnl_link_inet_get_conf(link.get(), IPV4_DEVCONF_PROMOTE_SECONDARIES, &value);
        read < 0) {
        return netlink_problem(read);
    }
    const bool was = value != 0;
    if (was == promote) {
        return was;
    }
    const owned_link change(rtnl_link_alloc());
    if (!change) {
        return netlink_problem(-NLE_NOMEM);
    }
    if (const int set =
            rtnl_link_inet_set_conf(change.get(), IPV4_DEVCONF_PROMOTE_SECONDARIES, promote);
        set < 0) {
        return netlink_problem(set);
    }
    if (const int changed = rtnl_link_change(socket_.get(), link.get(), change.get(), 0);
        changed < 0) {
        return netlink_problem(changed);
    }
    return was;
}

result<> route_socket::add_default_route(int ifindex, ipv4_address gateway, std::uint32_t metric,
                                         ipv4_address source) const {
    const owned_route route = make_default_route(ifindex, gateway);
    const owned_addr preferred = make_addr(source);
    if (!route || !preferred) {
        return netlink_problem(-NLE_NOMEM);
    }
    rtnl_route_set_priority(route.get(), metric);
    if (const int error = rtnl_route_set_pref_src(route.get(), preferred.get()); error < 0) {
        return netlink_problem(error);
    }
    return checked(rtnl_route_add(socket_.get(), route.get(), NLM_F_EXCL));
}

result<std::uint32_t> route_socket::metric_behind_other_defaults(int ifindex) const {
    const auto cache = main_table_routes(socket_.get(), 0);
    if (!cache) {
        return cache.error();
    }
    return metric_behind_other_defaults_in(cache->get(), ifindex);
}

result<> route_socket::delete_default_route(int ifindex, ipv4_address gateway) const {
    const owned_route route = make_default_route(ifindex, gateway);
    if (!route) {
        return netlink_problem(-NLE_NOMEM);
    }
    return checked(rtnl_route_delete(socket_.get(), route.get(), 0));
}

result<address_events> address_events::watch(int ifindex) {
    address_events events(ifindex);
    const auto failed = [](const problem &error) {
        return problem{"Cannot watch the kernel's addresses: " + error.message};
    };
    if (auto opened = events.socket_.open(); !opened) {
        return failed(opened.error());
    }
    nl_sock *socket = events.socket_.socket_.get();
    // Nothing is asked, so every message is news, never an answer to match.
    nl_socket_disable_seq_check(socket);
    if (auto joined = checked(nl_socket_add_membership(socket, RTNLGRP_IPV4_IFADDR)); !joined) {
        return failed(joined.error());
    }
    if (auto set = checked(nl_socket_set_nonblocking(socket)); !set) {
        return failed(set.error());
    }
    return events;
}

bool address_events::within(std::chrono::milliseconds time) {
    const int fd = nl_socket_get_fd(socket_.socket_.get());
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(time.count())) <= 0) {
        return false;
    }
    bool seen = false;
    alignas(nlmsghdr) std::array<char, 16384> buffer{};
    for (ssize_t size; (size = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;) {
        seen = tells_of_address_change(buffer.data(), static_cast<std::size_t>(size), ifindex_) ||
               seen;
    }
    // An overrun lost events: count it as one.
    return seen || errno == ENOBUFS;
}

} // namespace netsh
