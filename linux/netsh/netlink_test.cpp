#include "netlink.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <memory>
#include <net/if.h>
#include <netlink/cache.h>
#include <netlink/msg.h>
#include <netlink/route/link.h>

namespace netsh {
namespace {

constexpr int pc0 = 2;

struct cache_releaser {
    void operator()(nl_cache *cache) const { nl_cache_free(cache); }
};
using owned_cache = std::unique_ptr<nl_cache, cache_releaser>;

/// An address dump as libnl parses it, with one RTM_NEWADDR message per (address, prefix).
owned_cache address_dump(const std::vector<std::pair<ipv4_address, int>> &entries) {
    nl_cache *made = nullptr;
    EXPECT_EQ(nl_cache_alloc_name("route/addr", &made), 0);
    owned_cache cache(made);
    for (const auto &[address, prefix_length] : entries) {
        const std::unique_ptr<nl_msg, decltype(&nlmsg_free)> message(
            nlmsg_alloc_simple(RTM_NEWADDR, NLM_F_MULTI), nlmsg_free);
        ifaddrmsg header{};
        header.ifa_family = AF_INET;
        header.ifa_prefixlen = static_cast<unsigned char>(prefix_length);
        header.ifa_index = pc0;
        const std::uint32_t raw = htonl(address);
        EXPECT_EQ(nlmsg_append(message.get(), &header, sizeof header, NLMSG_ALIGNTO), 0);
        EXPECT_EQ(nla_put(message.get(), IFA_LOCAL, sizeof raw, &raw), 0);
        EXPECT_EQ(nla_put(message.get(), IFA_ADDRESS, sizeof raw, &raw), 0);
        EXPECT_EQ(nl_cache_parse_and_add(cache.get(), message.get()), 0);
    }
    return cache;
}

TEST(AddressDump, LeavesOutAPrefixLengthNoIpv4SubnetHas) {
    const auto cache = address_dump({{0xc0a8bcfa, 24}, {0xc0a8bc78, 255}, {0x0a000005, 32}});
    std::vector<std::pair<ipv4_address, int>> read;
    for (const auto &entry : ipv4_addresses_in(cache.get(), pc0)) {
        read.emplace_back(entry.address, entry.prefix_length);
    }
    EXPECT_EQ(read,
              (std::vector<std::pair<ipv4_address, int>>{{0xc0a8bcfa, 24}, {0x0a000005, 32}}));
}

struct link_case {
    const char *name;
    unsigned flags;
    std::uint8_t carrier;
    bool connected;
};

void PrintTo(const link_case &c, std::ostream *out) {
    *out << c.name;
}

class LinkState : public testing::TestWithParam<link_case> {};

// Windows calls an adapter connected when it is enabled and has its medium.
TEST_P(LinkState, IsConnectedOnlyUpWithACarrier) {
    const std::unique_ptr<rtnl_link, decltype(&rtnl_link_put)> link(rtnl_link_alloc(),
                                                                    rtnl_link_put);
    rtnl_link_set_ifindex(link.get(), pc0);
    rtnl_link_set_flags(link.get(), GetParam().flags);
    rtnl_link_set_carrier(link.get(), GetParam().carrier);
    rtnl_link_set_mtu(link.get(), 1480);
    const interface_id found = interface_of(link.get(), "pc0");
    EXPECT_EQ(found.connected, GetParam().connected);
    EXPECT_EQ(found.mtu, 1480U);
    EXPECT_EQ(found.index, pc0);
}

INSTANTIATE_TEST_SUITE_P(Links, LinkState,
                         testing::Values(link_case{"up_with_carrier", IFF_UP, 1, true},
                                         link_case{"up_without_carrier", IFF_UP, 0, false},
                                         link_case{"down_with_carrier", 0, 1, false}),
                         [](const auto &info) { return info.param.name; });

} // namespace
} // namespace netsh
