// What netsh reads from rtnetlink: a link, and dumps of addresses and routes, as libnl parses
// them and netsh reads them on, up to the report "show config" prints. An input is a batch of
// rtnetlink messages one after the other, as one receive gives it.

#include "netlink.h"
#include "report.h"

#include <cstddef>
#include <cstdint>
#include <memory>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const owned_cache caches[] = {make_cache("route/link"), make_cache("route/addr"),
                                  make_cache("route/route")};
    const auto &[links, addresses, routes] = caches;
    // Each cache takes the messages of its kind and refuses the rest, as when it picks up a
    // dump it asked for.
    int left = static_cast<int>(size);
    for (auto *header = reinterpret_cast<nlmsghdr *>(const_cast<std::uint8_t *>(data));
         nlmsg_ok(header, left); header = nlmsg_next(header, &left)) {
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
