#include "netlink.h"

#include <algorithm>
#include <arpa/inet.h>
#include <linux/ip.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netlink/errno.h>
#include <netlink/netlink.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <netlink/route/link/inet.h>
#include <netlink/route/route.h>
#include <optional>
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
    owned_addr result(nl_addr_build(AF_INET, &raw, sizeof raw));
    if (result) {
        nl_addr_set_prefixlen(result.get(), prefix_length);
    }
    return result;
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

// The request for one address, as both its addition and its deletion begin it (the way
// "ip address" builds both): the kernel finds the address to delete by these alone.
int address_request(int ifindex, ipv4_address address, int prefix_length, owned_rtnl_addr &into) {
    into.reset(rtnl_addr_alloc());
    const owned_addr local = make_addr(address, prefix_length);
    if (!into || !local) {
        return -NLE_NOMEM;
    }
    rtnl_addr_set_ifindex(into.get(), ifindex);
    rtnl_addr_set_family(into.get(), AF_INET);
    if (const int error = rtnl_addr_set_local(into.get(), local.get()); error < 0) {
        return error;
    }
    rtnl_addr_set_prefixlen(into.get(), prefix_length);
    return 0;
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

// Fills a cache of cache_name's objects from a dump the caller narrows: the kernel sends only
// what header and the attribute ask for, where libnl's own caches ask for everything.
// oif 0 adds no interface attribute.
int filtered_dump(nl_sock *socket, const char *cache_name, int type, const void *header,
                  std::size_t header_size, int oif_attribute, int oif, owned_cache &into) {
    nl_cache *filled = nullptr;
    if (const int error = nl_cache_alloc_name(cache_name, &filled); error < 0) {
        return error;
    }
    into.reset(filled);
    const std::unique_ptr<nl_msg, released_by<nlmsg_free>> request(
        nlmsg_alloc_simple(type, NLM_F_DUMP));
    if (!request ||
        nlmsg_append(request.get(), const_cast<void *>(header), header_size, NLMSG_ALIGNTO) < 0 ||
        (oif != 0 && nla_put_u32(request.get(), oif_attribute, oif) < 0)) {
        return -NLE_NOMEM;
    }
    if (const int error = nl_send_auto(socket, request.get()); error < 0) {
        return error;
    }
    return nl_cache_pickup(socket, into.get());
}

// The routes of the main table; with ifindex other than 0, only those through that interface.
int main_table_routes(nl_sock *socket, int ifindex, owned_cache &into) {
    rtmsg header{};
    header.rtm_family = AF_INET;
    header.rtm_table = RT_TABLE_MAIN;
    return filtered_dump(socket, "route/route", RTM_GETROUTE, &header, sizeof header, RTA_OIF,
                         ifindex, into);
}

} // namespace

void route_socket::socket_deleter::operator()(nl_sock *socket) const {
    nl_socket_free(socket);
}

int route_socket::connect() {
    socket_.reset(nl_socket_alloc());
    if (!socket_) {
        return -NLE_NOMEM;
    }
    if (const int error = nl_connect(socket_.get(), NETLINK_ROUTE); error < 0) {
        return error;
    }
    // Lets the kernel filter a dump by interface and table (since Linux 4.20); an older one
    // refuses the option and sends more, which the readers below skip.
    const int strict = 1;
    setsockopt(nl_socket_get_fd(socket_.get()), SOL_NETLINK, NETLINK_GET_STRICT_CHK, &strict,
               sizeof strict);
    return 0;
}

int route_socket::find_interface(const std::string &name, interface_id &found) const {
    rtnl_link *reply = nullptr;
    const int error = rtnl_link_get_kernel(socket_.get(), 0, name.c_str(), &reply);
    const owned_link link(reply);
    if (error < 0) {
        return error;
    }
    found.index = rtnl_link_get_ifindex(link.get());
    found.loopback = (rtnl_link_get_flags(link.get()) & IFF_LOOPBACK) != 0;
    found.name = rtnl_link_get_name(link.get()) ? rtnl_link_get_name(link.get()) : name;
    found.hardware_address.clear();
    if (nl_addr *hardware = rtnl_link_get_addr(link.get())) {
        const auto *bytes = static_cast<const std::uint8_t *>(nl_addr_get_binary_addr(hardware));
        found.hardware_address.assign(bytes, bytes + nl_addr_get_len(hardware));
    }
    return 0;
}

int route_socket::ipv4_addresses(int ifindex, std::vector<interface_address> &addresses) const {
    ifaddrmsg header{};
    header.ifa_family = AF_INET;
    header.ifa_index = static_cast<std::uint32_t>(ifindex);
    owned_cache cache;
    if (const int error = filtered_dump(socket_.get(), "route/addr", RTM_GETADDR, &header,
                                        sizeof header, 0, 0, cache);
        error < 0) {
        return error;
    }
    addresses.clear();
    for (nl_object *object = nl_cache_get_first(cache.get()); object;
         object = nl_cache_get_next(object)) {
        auto *entry = reinterpret_cast<rtnl_addr *>(object);
        const auto local = read_addr(rtnl_addr_get_local(entry));
        if (rtnl_addr_get_ifindex(entry) != ifindex || rtnl_addr_get_family(entry) != AF_INET ||
            !local) {
            continue;
        }
        addresses.push_back({*local, rtnl_addr_get_prefixlen(entry),
                             read_addr(rtnl_addr_get_broadcast(entry)).value_or(0),
                             rtnl_addr_get_valid_lifetime(entry)});
    }
    return 0;
}

int route_socket::default_gateways(int ifindex, std::vector<ipv4_address> &gateways) const {
    owned_cache cache;
    if (const int error = main_table_routes(socket_.get(), ifindex, cache); error < 0) {
        return error;
    }
    std::vector<std::pair<std::uint32_t, ipv4_address>> found;
    for (nl_object *object = nl_cache_get_first(cache.get()); object;
         object = nl_cache_get_next(object)) {
        auto *route = reinterpret_cast<rtnl_route *>(object);
        nl_addr *destination = rtnl_route_get_dst(route);
        if (rtnl_route_get_table(route) != RT_TABLE_MAIN ||
            (destination && nl_addr_get_prefixlen(destination) != 0)) {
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
    gateways.clear();
    for (const auto &[priority, gateway] : found) {
        gateways.push_back(gateway);
    }
    return 0;
}

int route_socket::add_address(int ifindex, const interface_address &address, bool replace) const {
    owned_rtnl_addr request;
    if (const int error = address_request(ifindex, address.address, address.prefix_length, request);
        error < 0) {
        return error;
    }
    const owned_addr broadcast = make_addr(address.broadcast);
    if (!broadcast) {
        return -NLE_NOMEM;
    }
    if (address.broadcast != 0) {
        if (const int error = rtnl_addr_set_broadcast(request.get(), broadcast.get()); error < 0) {
            return error;
        }
    }
    rtnl_addr_set_valid_lifetime(request.get(), address.lifetime);
    rtnl_addr_set_preferred_lifetime(request.get(), address.lifetime);
    return rtnl_addr_add(socket_.get(), request.get(), replace ? NLM_F_REPLACE : NLM_F_EXCL);
}

int route_socket::delete_address(int ifindex, ipv4_address address, int prefix_length,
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
        if (const int error = set_promote_secondaries(ifindex, true, promoted); error < 0) {
            return error;
        }
    }
    owned_rtnl_addr request;
    int result = address_request(ifindex, address, prefix_length, request);
    if (result >= 0) {
        result = rtnl_addr_delete(socket_.get(), request.get(), 0);
    }
    if (!promoted) {
        bool ignored = false;
        set_promote_secondaries(ifindex, false, ignored);
    }
    return result;
}

// Sets net.ipv4.conf.IF.promote_secondaries and tells what it was before.
int route_socket::set_promote_secondaries(int ifindex, bool promote, bool &was) const {
    rtnl_link *found = nullptr;
    const int error = rtnl_link_get_kernel(socket_.get(), ifindex, nullptr, &found);
    const owned_link link(found);
    if (error < 0) {
        return error;
    }
    std::uint32_t value = 0;
    if (const int read =
            rtnl_link_inet_get_conf(link.get(), IPV4_DEVCONF_PROMOTE_SECONDARIES, &value);
        read < 0) {
        return read;
    }
    was = value != 0;
    if (was == promote) {
        return 0;
    }
    const owned_link change(rtnl_link_alloc());
    if (!change) {
        return -NLE_NOMEM;
    }
    if (const int set =
            rtnl_link_inet_set_conf(change.get(), IPV4_DEVCONF_PROMOTE_SECONDARIES, promote);
        set < 0) {
        return set;
    }
    return rtnl_link_change(socket_.get(), link.get(), change.get(), 0);
}

int route_socket::add_default_route(int ifindex, ipv4_address gateway, std::uint32_t metric,
                                    ipv4_address source) const {
    const owned_route route = make_default_route(ifindex, gateway);
    const owned_addr preferred = make_addr(source);
    if (!route || !preferred) {
        return -NLE_NOMEM;
    }
    rtnl_route_set_priority(route.get(), metric);
    if (const int error = rtnl_route_set_pref_src(route.get(), preferred.get()); error < 0) {
        return error;
    }
    return rtnl_route_add(socket_.get(), route.get(), NLM_F_EXCL);
}

int route_socket::metric_behind_other_defaults(int ifindex, std::uint32_t &metric) const {
    owned_cache cache;
    if (const int error = main_table_routes(socket_.get(), 0, cache); error < 0) {
        return error;
    }
    std::optional<std::uint32_t> highest;
    for (nl_object *object = nl_cache_get_first(cache.get()); object;
         object = nl_cache_get_next(object)) {
        auto *route = reinterpret_cast<rtnl_route *>(object);
        nl_addr *destination = rtnl_route_get_dst(route);
        if (rtnl_route_get_table(route) != RT_TABLE_MAIN ||
            (destination && nl_addr_get_prefixlen(destination) != 0)) {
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
    metric = !highest ? 0 : std::max(*highest, *highest + 1);
    return 0;
}

int route_socket::delete_default_route(int ifindex, ipv4_address gateway) const {
    const owned_route route = make_default_route(ifindex, gateway);
    return route ? rtnl_route_delete(socket_.get(), route.get(), 0) : -NLE_NOMEM;
}

std::string netlink_error_text(int error) {
    return nl_geterror(error);
}

bool is_permission_error(int error) {
    return -error == NLE_PERM || -error == NLE_NOACCESS;
}

bool is_exists_error(int error) {
    return -error == NLE_EXIST;
}

bool is_not_found_error(int error) {
    return -error == NLE_NODEV || -error == NLE_OBJ_NOTFOUND || -error == NLE_NOADDR;
}

} // namespace netsh
