#include "lease.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace netsh {
namespace {

using variables = std::map<std::string, std::string, std::less<>>;

variable_lookup lookup_in(const variables &set) {
    return [&set](std::string_view name) -> std::optional<std::string> {
        const auto found = set.find(name);
        return found == set.end() ? std::nullopt : std::optional(found->second);
    };
}

std::optional<lease> from(const variables &set) {
    return lease_from_variables(lookup_in(set));
}

// What udhcpc hands its script for a lease from the test access point.
const variables udhcpc_bound = {{"interface", "pc0"},
                                {"ip", "192.168.188.120"},
                                {"subnet", "255.255.255.0"},
                                {"mask", "24"},
                                {"broadcast", "192.168.188.255"},
                                {"router", "192.168.188.253"},
                                {"dns", "192.168.188.253 1.1.1.1"},
                                {"lease", "600"},
                                {"serverid", "192.168.188.253"}};

const lease expected_lease = {0xc0a8bc78, 24, {0xc0a8bcfd}, {0xc0a8bcfd, 0x01010101}, 600};

variables changed(const std::string &name, const std::optional<std::string> &value) {
    auto result = udhcpc_bound;
    if (value) {
        result[name] = *value;
    } else {
        result.erase(name);
    }
    return result;
}

struct lease_case {
    const char *name;
    variables given;
    std::optional<lease> expected;
};

void PrintTo(const lease_case &c, std::ostream *out) {
    *out << c.name;
}

lease expected_with(void (*change)(lease &)) {
    lease result = expected_lease;
    change(result);
    return result;
}

class LeaseFromVariables : public testing::TestWithParam<lease_case> {};

TEST_P(LeaseFromVariables, TakesOnlyWhatIsUsable) {
    EXPECT_EQ(from(GetParam().given), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Leases, LeaseFromVariables,
    testing::Values(lease_case{"complete", udhcpc_bound, expected_lease},
                    lease_case{"no_address", changed("ip", std::nullopt), std::nullopt},
                    lease_case{"bad_address", changed("ip", "192.168.188"), std::nullopt},
                    lease_case{"network_address", changed("ip", "192.168.188.0"), std::nullopt},
                    lease_case{"mask_with_hole", changed("subnet", "255.0.255.0"), std::nullopt},
                    lease_case{"prefix_only", changed("subnet", std::nullopt), expected_lease},
                    lease_case{"no_mask", changed("mask", std::nullopt), expected_lease},
                    lease_case{"garbage_in_lists", changed("dns", "192.168.188.253 x;rm 1.1.1.1"),
                               expected_lease},
                    lease_case{"no_router", changed("router", std::nullopt),
                               expected_with([](lease &l) { l.routers.clear(); })},
                    lease_case{"no_lease_time", changed("lease", std::nullopt),
                               expected_with([](lease &l) { l.seconds = 3600; })},
                    lease_case{"infinite_lease_stays_finite", changed("lease", "4294967295"),
                               expected_with([](lease &l) { l.seconds = 4294967294U; })},
                    lease_case{"tiny_lease_lasts_until_the_clients_renewal", changed("lease", "1"),
                               expected_with([](lease &l) { l.seconds = 122; })},
                    lease_case{"loopback_address", changed("ip", "127.0.0.5"), std::nullopt},
                    lease_case{"router_zero", changed("router", "0.0.0.0"),
                               expected_with([](lease &l) { l.routers.clear(); })},
                    lease_case{"router_is_the_lease", changed("router", "192.168.188.120"),
                               expected_with([](lease &l) { l.routers.clear(); })},
                    lease_case{"router_is_the_network", changed("router", "192.168.188.0"),
                               expected_with([](lease &l) { l.routers.clear(); })},
                    lease_case{"router_is_the_broadcast", changed("router", "192.168.188.255"),
                               expected_with([](lease &l) { l.routers.clear(); })},
                    lease_case{"router_on_loopback", changed("router", "127.0.0.1"),
                               expected_with([](lease &l) { l.routers.clear(); })},
                    lease_case{"invalid_router_before_a_good_one",
                               changed("router", "0.0.0.0 192.168.188.253"), expected_lease}),
    [](const auto &info) { return info.param.name; });

// udhcpc counts a lease it was refused by the handler as bound all the same, for this long.
TEST(LeaseSeconds, AreCountedForALeaseThatIsRefused) {
    const variables refused = changed("ip", "127.0.0.5");
    ASSERT_EQ(from(refused), std::nullopt);
    EXPECT_EQ(lease_seconds_from_variables(lookup_in(refused)), 600U);
    auto without_time = refused;
    without_time.erase("lease");
    EXPECT_EQ(lease_seconds_from_variables(lookup_in(without_time)), 3600U);
}

TEST(LeaseRecord, ReadsBackWhatItWrote) {
    EXPECT_EQ(parse_lease_record(lease_record(expected_lease)), expected_lease);
    lease point_to_point = expected_lease;
    point_to_point.prefix_length = 32;
    point_to_point.routers.clear();
    EXPECT_EQ(parse_lease_record(lease_record(point_to_point)), point_to_point);
}

TEST(LinkLocalAddress, StaysInTheRangeAHostMayTakeAndFollowsTheHardwareAddress) {
    const std::vector<std::vector<std::uint8_t>> hardware = {{},
                                                             {0, 0, 0, 0, 0, 0},
                                                             {0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
                                                             {2, 0, 0, 0, 0, 1},
                                                             {2, 0, 0, 0, 0, 2}};
    std::vector<ipv4_address> seen;
    for (const auto &address : hardware) {
        const ipv4_address chosen = link_local_address(address);
        EXPECT_GE(chosen, 0xa9fe0100U) << format_ipv4(chosen);
        EXPECT_LE(chosen, 0xa9fefeffU) << format_ipv4(chosen);
        EXPECT_EQ(link_local_address(address), chosen);
        seen.push_back(chosen);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

TEST(LeaseRecord, RejectsARecordWithoutAddress) {
    EXPECT_EQ(parse_lease_record("mask=24\nlease=120\n"), std::nullopt);
}

} // namespace
} // namespace netsh
