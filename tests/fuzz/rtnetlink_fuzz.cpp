// What netsh reads from rtnetlink: a link, and dumps of addresses and routes, as libnl parses
// them and netsh reads them on, up to the report "show config" prints; and the kernel's address
// events that netsh waits for beside NetworkManager. An input is a batch of rtnetlink messages
// one after the other, as one receive gives it.

#include "netlink.h"
#include "report.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <linux/rtnetlink.h>
#include <memory>
#include <netlink/attr.h>
#include <netlink/cache.h>
#include <netlink/msg.h>

namespace {

// The interface of the seeds, which were dumped from a test network.
constexpr int pc0 = 2;

struct cache_releaser {
    void operator()(nl_cache *cache) const { nl_cache_free(cache); }
};
using owned_cache = std::unique_ptr<nl_cache, cache_releaser>;

owned_cache make_cache(const char *name) {
    nl_cache *made = nullptr;
    static_cast<void>(nl_cache_alloc_name(name, &made));
    return owned_cache(made);
}

// libnl 3.7 trusts two parts of a route that the kernel always sends well formed: it reads an
// RTA_VIA (also a nexthop's) as a family field and an address without checking that it holds
// the family field (a memcpy of negative size), and its walk of RTA_MULTIPATH never ends at a
// nexthop of length 0 and runs past the attribute's end after a last nexthop whose length is
// not a multiple of 4 (its count of what is left wraps around). The kernel, the only sender
// besides root that netsh's socket hears, sends none of these; routes with them are left out
// here rather than fail every run on faults outside this program.
bool is_short_via(const nlattr *attribute) {
    return nla_type(attribute) == RTA_VIA &&
           nla_len(attribute) < static_cast<int>(sizeof(rtvia::rtvia_family));
}

// libnl's own walk of the nexthops.
bool trips_multipath(nlattr *multipath) {
    auto *hop = static_cast<rtnexthop *>(nla_data(multipath));
    for (auto left = static_cast<std::size_t>(std::max(nla_len(multipath), 0));
         left >= sizeof(rtnexthop) && left >= hop->rtnh_len; hop = RTNH_NEXT(hop)) {
        if (hop->rtnh_len == 0 || RTNH_ALIGN(hop->rtnh_len) > left) {
            return true;
        }
        nlattr *attribute = nullptr;
        int rest = 0;
        nla_for_each_attr(attribute, reinterpret_cast<nlattr *>(RTNH_DATA(hop)),
                          static_cast<int>(hop->rtnh_len) - static_cast<int>(sizeof(rtnexthop)),
                          rest) {
            if (is_short_via(attribute)) {
                return true;
            }
        }
        left -= RTNH_ALIGN(hop->rtnh_len);
    }
    return false;
}

// Every attribute counts, as libnl reads the last of two with one type.
bool trips_libnl(nlmsghdr *header) {
    if (header->nlmsg_type < RTM_NEWROUTE || header->nlmsg_type > RTM_GETROUTE) {
        return false;
    }
    nlattr *attribute = nullptr;
    int rest = 0;
    nlmsg_for_each_attr(attribute, header, sizeof(rtmsg), rest) {
        if (is_short_via(attribute) ||
            (nla_type(attribute) == RTA_MULTIPATH && trips_multipath(attribute))) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static_cast<void>(netsh::tells_of_address_change(data, size, pc0));
    const owned_cache caches[] = {make_cache("route/link"), make_cache("route/addr"),
                                  make_cache("route/route")};
    const auto &[links, addresses, routes] = caches;
    // Each cache takes the messages of its kind and refuses the rest, as when it picks up a
    // dump it asked for.
    int left = static_cast<int>(size);
    for (auto *header = reinterpret_cast<nlmsghdr *>(const_cast<std::uint8_t *>(data));
         nlmsg_ok(header, left); header = nlmsg_next(header, &left)) {
        if (trips_libnl(header)) {
            continue;
        }
        const std::unique_ptr<nl_msg, decltype(&nlmsg_free)> message(nlmsg_convert(header),
                                                                     nlmsg_free);
        for (const auto &cache : caches) {
            static_cast<void>(nl_cache_parse_and_add(cache.get(), message.get()));
        }
    }
    for (nl_object *link = nl_cache_get_first(links.get()); link; link = nl_cache_get_next(link)) {
        static_cast<void>(netsh::interface_of(reinterpret_cast<rtnl_link *>(link), "pc0"));
    }
    netsh::interface_report report;
    report.interface_name = "pc0";
    for (const auto &address : netsh::ipv4_addresses_in(addresses.get(), pc0)) {
        report.addresses.push_back({address.address, address.prefix_length});
    }
    report.gateways = netsh::default_gateways_in(routes.get(), pc0);
    static_cast<void>(netsh::metric_behind_other_defaults_in(routes.get(), pc0));
    static_cast<void>(netsh::format_report(report));
    return 0;
}
