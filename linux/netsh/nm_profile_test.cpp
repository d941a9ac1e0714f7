#include "nm_profile.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <set>

namespace netsh {
namespace {

constexpr ipv4_address static_250 = 0xc0a8bcfa; // 192.168.188.250
constexpr ipv4_address static_251 = 0xc0a8bcfb; // 192.168.188.251
constexpr ipv4_address own_10 = 0x0a010203;     // 10.1.2.3

ipv4_profile profile(std::string method, std::vector<address_entry> addresses = {},
                     std::optional<std::int32_t> timeout = std::nullopt) {
    return {std::move(method), std::move(addresses), timeout, {}, {}, {}};
}

// A step the commands take on a profile; nullopt when there is nothing to change.
using step = std::function<std::optional<ipv4_profile>(const ipv4_profile &)>;

step add(ipv4_address address, int prefix = 24) {
    return [=](const ipv4_profile &p) { return with_address_added(p, {address, prefix}); };
}
step remove(ipv4_address address) {
    return [=](const ipv4_profile &p) { return with_address_removed(p, address); };
}
step dhcp() {
    return [](const ipv4_profile &p) { return back_to_dhcp(p); };
}

struct profile_case {
    const char *name;
    ipv4_profile start;
    std::vector<step> steps;
    std::optional<ipv4_profile> expected; ///< after the last step; nullopt: it changed nothing
    bool remembers = false;               ///< user data records the profile before netsh changed it
};

void PrintTo(const profile_case &c, std::ostream *out) {
    *out << c.name;
}

class ProfileChange : public testing::TestWithParam<profile_case> {};

TEST_P(ProfileChange, ChangesOnlyWhatItMustAndComesBackAsItWas) {
    const profile_case &c = GetParam();
    std::optional<ipv4_profile> current = c.start;
    std::optional<ipv4_profile> last = c.start;
    for (const auto &take : c.steps) {
        last = take(*current);
        if (last) {
            current = last;
        }
    }
    if (!c.expected) {
        EXPECT_FALSE(last.has_value());
        return;
    }
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->method, c.expected->method);
    EXPECT_EQ(last->dhcp_timeout, c.expected->dhcp_timeout);
    ASSERT_EQ(last->addresses.size(), c.expected->addresses.size());
    for (std::size_t i = 0; i < last->addresses.size(); ++i) {
        EXPECT_EQ(last->addresses[i].address, c.expected->addresses[i].address) << i;
        EXPECT_EQ(last->addresses[i].prefix_length, c.expected->addresses[i].prefix_length) << i;
    }
    EXPECT_EQ(!last->user_data.empty(), c.remembers);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileChange,
    testing::Values(profile_case{"add_on_dhcp_never_gives_up_on_the_lease",
                                 profile("auto"),
                                 {add(static_250)},
                                 profile("auto", {{static_250, 24}}, dhcp_timeout_infinity),
                                 true},
                    profile_case{"add_on_static_keeps_the_timeout_alone",
                                 profile("manual", {{own_10, 8}}),
                                 {add(static_250)},
                                 profile("manual", {{own_10, 8}, {static_250, 24}}),
                                 true},
                    profile_case{"add_where_ipv4_is_off_makes_it_static",
                                 profile("disabled"),
                                 {add(static_250)},
                                 profile("manual", {{static_250, 24}}),
                                 true},
                    profile_case{
                        "delete_of_the_last_added_restores_the_timeout",
                        profile("auto", {}, 30),
                        {add(static_250), add(static_251), remove(static_250), remove(static_251)},
                        profile("auto", {}, 30),
                        false},
                    profile_case{"delete_of_one_of_two_keeps_the_memory",
                                 profile("auto"),
                                 {add(static_250), add(static_251), remove(static_250)},
                                 profile("auto", {{static_251, 24}}, dhcp_timeout_infinity),
                                 true},
                    profile_case{"delete_of_an_address_the_profile_lacks",
                                 profile("auto"),
                                 {remove(static_250)},
                                 std::nullopt,
                                 false},
                    profile_case{"dhcp_keeps_the_users_own_extra_address",
                                 profile("auto", {{own_10, 8}}),
                                 {add(static_250), add(static_251), dhcp()},
                                 profile("auto", {{own_10, 8}}),
                                 false},
                    profile_case{"dhcp_when_already_on_changes_nothing",
                                 profile("auto", {{own_10, 8}}),
                                 {dhcp()},
                                 std::nullopt,
                                 false},
                    profile_case{"dhcp_after_add_and_delete_is_already_on",
                                 profile("auto"),
                                 {add(static_250), remove(static_250), dhcp()},
                                 std::nullopt,
                                 false},
                    // The record stays while the profile is not what it was: netsh's change
                    // is still in it.
                    profile_case{"dhcp_on_a_static_profile_drops_its_addresses",
                                 profile("manual", {{own_10, 8}}),
                                 {dhcp()},
                                 profile("auto"),
                                 true},
                    profile_case{"dhcp_after_adds_to_a_static_profile",
                                 profile("manual", {{own_10, 8}}),
                                 {add(static_250), dhcp()},
                                 profile("auto"),
                                 true},
                    profile_case{"dhcp_again_on_a_static_profile_is_already_on",
                                 profile("manual", {{own_10, 8}}),
                                 {dhcp(), dhcp()},
                                 std::nullopt,
                                 true},
                    profile_case{"delete_after_dhcp_on_a_static_profile_keeps_the_record",
                                 profile("manual", {{own_10, 8}}),
                                 {dhcp(), add(static_250), remove(static_250)},
                                 profile("auto", {}, dhcp_timeout_infinity),
                                 true}),
    [](const auto &info) { return info.param.name; });

TEST(ProfileMemory, SecondAddKeepsTheFirstRecordOfTheOriginal) {
    const auto once = with_address_added(profile("auto", {}, 20), {static_250, 24});
    const auto twice = with_address_added(once, {static_251, 24});
    EXPECT_EQ(twice.user_data, once.user_data);
    EXPECT_EQ(back_to_dhcp(twice)->dhcp_timeout, 20);
}

// What netsh recorded is the profile as it was before its first change, whatever came after.
TEST(ProfileMemory, RecordGivesTheOriginalBackAfterEveryStep) {
    ipv4_profile manual = profile("manual", {{own_10, 8}}, 20);
    manual.gateway = "10.0.0.1";
    manual.user_data["org.example.key"] = "kept";
    const auto dhcp = *back_to_dhcp(manual);
    const auto link_local = with_link_local_until_leased(dhcp);
    const auto added = with_address_added(link_local, {static_250, 24});
    for (const auto *step : {&dhcp, &link_local, &added}) {
        const auto original = original_profile(*step);
        ASSERT_TRUE(original.has_value());
        EXPECT_TRUE(same_profile(*original, manual));
    }
    EXPECT_FALSE(original_profile(manual).has_value());
    const auto on_dhcp = with_address_added(profile("auto", {}, 30), {static_250, 24});
    EXPECT_TRUE(same_profile(*original_profile(on_dhcp), profile("auto", {}, 30)));
}

TEST(ProfileMemory, DamagedRecordFallsBackToNoExtraAddresses) {
    ipv4_profile damaged = with_address_added(profile("auto"), {static_250, 24});
    for (auto &[key, value] : damaged.user_data) {
        value = "1.2.3/99 x";
    }
    EXPECT_FALSE(original_profile(damaged).has_value());
    const auto restored = back_to_dhcp(damaged);
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->method, "auto");
    EXPECT_TRUE(restored->addresses.empty());
    EXPECT_TRUE(restored->user_data.empty());
}

TEST(ProfileGateway, GoesWithTheLastAddressAndStaysWithOthers) {
    ipv4_profile manual = profile("manual", {{own_10, 8}});
    manual.gateway = "10.0.0.1";
    EXPECT_FALSE(back_to_dhcp(manual)->gateway.has_value());
    ipv4_profile extra = profile("auto", {{own_10, 8}});
    extra.gateway = "10.0.0.1";
    EXPECT_EQ(back_to_dhcp(with_address_added(extra, {static_250, 24}))->gateway, "10.0.0.1");
}

// netsh finds its own profile for an interface again by the UUID its name gives: the same on
// every run, another for every other name, and one that NetworkManager takes.
TEST(OwnProfile, HasOneUuidPerInterfaceName) {
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (const char *name : {"pc0", "pc1", "eth0", "enp0s31f6", "wlp2s0", "a", ""}) {
        const std::string made = own_profile_uuid(name);
        EXPECT_TRUE(std::regex_match(made, uuid)) << made;
        EXPECT_EQ(own_profile_uuid(name), made);
        EXPECT_TRUE(seen.insert(made).second) << name;
    }
    const own_profile copy =
        own_profile_from("pc0", "c1340d00-08c8-4e92-861b-53f396e1989d", "Wired pc0", "");
    EXPECT_EQ(copy.uuid, own_profile_uuid("pc0"));
    EXPECT_EQ(copy.interface_name, "pc0");
    EXPECT_EQ(copy.stable_id, "c1340d00-08c8-4e92-861b-53f396e1989d");
    EXPECT_NE(copy.id, "Wired pc0");
    EXPECT_EQ(own_profile_from("pc0", "c1340d00-08c8-4e92-861b-53f396e1989d", "Wired pc0",
                               "kept-${CONNECTION}")
                  .stable_id,
              "kept-${CONNECTION}");
}

TEST(LinkLocalFallback, KnownFromItsVersionOn) {
    for (const auto &[version, knows] :
         std::vector<std::pair<const char *, bool>>{{"1.42.4", false},
                                                    {"1.51.90", false},
                                                    {"1.52.0", true},
                                                    {"1.54", true},
                                                    {"2.0.1", true},
                                                    {"", false},
                                                    {"1", false},
                                                    {"x.52", false}}) {
        EXPECT_EQ(knows_link_local_fallback(version), knows) << version;
    }
}

TEST(AddressList, ReadsBlankSeparatedAddressesAndSkipsTheRest) {
    EXPECT_EQ(parse_address_list("192.168.188.253  10.1.2.3 junk 1.2.3"),
              (std::vector<ipv4_address>{0xc0a8bcfd, own_10}));
    EXPECT_TRUE(parse_address_list("").empty());
}

} // namespace
} // namespace netsh
