#include "ipv4.h"

#include <gtest/gtest.h>

namespace netsh {
namespace {

struct parse_case {
    const char *name;
    std::string text;
    std::optional<ipv4_address> expected;
};

void PrintTo(const parse_case &c, std::ostream *out) {
    *out << c.name;
}

class ParseIpv4 : public testing::TestWithParam<parse_case> {};

TEST_P(ParseIpv4, ReadsOnlyStrictDottedDecimal) {
    EXPECT_EQ(parse_ipv4(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseIpv4,
    testing::Values(parse_case{"plain", "192.168.188.250", 0xc0a8bcfa},
                    parse_case{"zeros", "0.0.0.0", 0}, parse_case{"ones", "255.255.255.255", ~0U},
                    parse_case{"three_parts", "1.2.3", std::nullopt},
                    parse_case{"five_parts", "1.2.3.4.5", std::nullopt},
                    parse_case{"leading_blank", " 1.2.3.4", std::nullopt},
                    parse_case{"trailing_blank", "1.2.3.4 ", std::nullopt},
                    parse_case{"leading_zero", "01.2.3.4", std::nullopt},
                    parse_case{"part_too_big", "256.1.1.1", std::nullopt},
                    parse_case{"empty", "", std::nullopt}, parse_case{"ipv6", "::1", std::nullopt},
                    parse_case{"embedded_nul", std::string("1.2.3.4\0x", 9), std::nullopt}),
    [](const auto &info) { return info.param.name; });

struct mask_case {
    const char *name;
    const char *mask;
    std::optional<int> prefix_length;
};

void PrintTo(const mask_case &c, std::ostream *out) {
    *out << c.name;
}

class MaskPrefix : public testing::TestWithParam<mask_case> {};

TEST_P(MaskPrefix, AcceptsOnlyContiguousMasks) {
    const auto mask = parse_ipv4(GetParam().mask);
    ASSERT_TRUE(mask);
    const auto prefix_length = prefix_length_of_mask(*mask);
    EXPECT_EQ(prefix_length, GetParam().prefix_length);
    if (prefix_length) {
        EXPECT_EQ(mask_of_prefix(*prefix_length), *mask);
    }
}

INSTANTIATE_TEST_SUITE_P(Masks, MaskPrefix,
                         testing::Values(mask_case{"class_c", "255.255.255.0", 24},
                                         mask_case{"host", "255.255.255.255", 32},
                                         mask_case{"point_to_point", "255.255.255.254", 31},
                                         mask_case{"one_bit", "128.0.0.0", 1},
                                         mask_case{"empty", "0.0.0.0", 0},
                                         mask_case{"hole", "255.0.255.0", std::nullopt},
                                         mask_case{"low_bit_set", "255.255.254.1", std::nullopt},
                                         mask_case{"inverted", "0.255.255.255", std::nullopt}),
                         [](const auto &info) { return info.param.name; });

struct host_case {
    const char *name;
    const char *address;
    int prefix_length;
    bool usable;
};

void PrintTo(const host_case &c, std::ostream *out) {
    *out << c.name;
}

class HostAddress : public testing::TestWithParam<host_case> {};

TEST_P(HostAddress, RejectsAddressesNoHostMayHold) {
    const auto address = parse_ipv4(GetParam().address);
    ASSERT_TRUE(address);
    EXPECT_EQ(static_cast<bool>(check_host_address(*address, GetParam().prefix_length)),
              GetParam().usable);
}

INSTANTIATE_TEST_SUITE_P(Addresses, HostAddress,
                         testing::Values(host_case{"host", "192.168.188.250", 24, true},
                                         host_case{"network", "192.168.188.0", 24, false},
                                         host_case{"broadcast", "192.168.188.255", 24, false},
                                         host_case{"point_to_point_low", "10.0.0.0", 31, true},
                                         host_case{"point_to_point_high", "10.0.0.1", 31, true},
                                         host_case{"single_host", "10.0.0.0", 32, true},
                                         host_case{"this_network", "0.1.2.3", 8, false},
                                         host_case{"multicast", "224.0.0.1", 24, false},
                                         host_case{"limited_broadcast", "255.255.255.255", 32,
                                                   false}),
                         [](const auto &info) { return info.param.name; });

struct interface_case {
    const char *name;
    const char *address;
    bool loopback_interface;
    std::optional<std::string> refusal; ///< nullopt where the address may be added
};

void PrintTo(const interface_case &c, std::ostream *out) {
    *out << c.name;
}

class InterfaceAddress : public testing::TestWithParam<interface_case> {};

TEST_P(InterfaceAddress, KeepsLoopbackAddressesToTheLoopbackInterface) {
    const auto address = parse_ipv4(GetParam().address);
    ASSERT_TRUE(address);
    const auto fits = check_interface_address(*address, GetParam().loopback_interface);
    if (GetParam().refusal) {
        ASSERT_FALSE(fits);
        EXPECT_EQ(fits.error().message, *GetParam().refusal);
    } else {
        EXPECT_TRUE(fits);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, InterfaceAddress,
    testing::Values(
        interface_case{"host_on_a_link", "192.168.188.250", false, std::nullopt},
        interface_case{"loopback_on_a_link", "127.0.0.2", false, "The parameter is incorrect."},
        interface_case{"loopback_range_top_on_a_link", "127.255.255.254", false,
                       "The parameter is incorrect."},
        interface_case{"just_below_loopback_on_a_link", "126.255.255.254", false, std::nullopt},
        interface_case{"just_above_loopback_on_a_link", "128.0.0.1", false, std::nullopt},
        interface_case{"loopback_on_loopback", "127.0.0.2", true, std::nullopt}),
    [](const auto &info) { return info.param.name; });

TEST(Broadcast, IsTheSubnetsLastAddressAndAbsentForPointToPoint) {
    EXPECT_EQ(broadcast_of(0xc0a8bcfa, 24), 0xc0a8bcffU);
    EXPECT_EQ(broadcast_of(0x0a000001, 8), 0x0affffffU);
    EXPECT_EQ(broadcast_of(0x0a000001, 31), std::nullopt);
    EXPECT_EQ(broadcast_of(0x0a000001, 32), std::nullopt);
}

struct overlap_case {
    const char *name;
    std::string a;
    int a_prefix_length;
    std::string b;
    int b_prefix_length;
    bool overlap;
};

void PrintTo(const overlap_case &c, std::ostream *out) {
    *out << c.name;
}

class SubnetsOverlap : public testing::TestWithParam<overlap_case> {};

TEST_P(SubnetsOverlap, WhenEitherHoldsAnAddressOfTheOther) {
    const overlap_case &c = GetParam();
    const auto a = parse_ipv4(c.a);
    const auto b = parse_ipv4(c.b);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(subnets_overlap(*a, c.a_prefix_length, *b, c.b_prefix_length), c.overlap);
    EXPECT_EQ(subnets_overlap(*b, c.b_prefix_length, *a, c.a_prefix_length), c.overlap);
}

INSTANTIATE_TEST_SUITE_P(
    Subnets, SubnetsOverlap,
    testing::Values(overlap_case{"same_subnet", "10.77.1.5", 24, "10.77.1.1", 24, true},
                    overlap_case{"inside", "10.77.1.5", 25, "10.77.1.1", 24, true},
                    overlap_case{"upper_half_inside", "10.77.1.200", 25, "10.77.1.1", 24, true},
                    overlap_case{"around", "10.77.9.9", 16, "10.77.1.1", 24, true},
                    overlap_case{"host_route_inside", "10.77.1.9", 32, "10.77.1.1", 24, true},
                    overlap_case{"neighbour", "10.77.2.5", 24, "10.77.1.1", 24, false},
                    overlap_case{"other_half", "10.77.1.5", 25, "10.77.1.200", 25, false},
                    overlap_case{"just_outside", "10.77.0.255", 24, "10.77.1.0", 24, false}),
    [](const auto &info) { return info.param.name; });

} // namespace
} // namespace netsh
