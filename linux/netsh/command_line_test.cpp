#include "command_line.h"

#include <gtest/gtest.h>

namespace netsh {
namespace {

constexpr ipv4_address address_250 = 0xc0a8bcfa; // 192.168.188.250

struct line_case {
    const char *name;
    std::vector<std::string> arguments;
    std::optional<command> expected;
    std::string error;
};

void PrintTo(const line_case &c, std::ostream *out) {
    *out << c.name;
}

class ParseCommandLine : public testing::TestWithParam<line_case> {};

TEST_P(ParseCommandLine, YieldsTheCommandOrOneLineSayingWhatIsWrong) {
    const auto result = parse_command_line(GetParam().arguments);
    const std::optional<command> parsed = result ? std::optional(*result) : std::nullopt;
    const std::string error = result ? std::string() : result.error().message;
    EXPECT_EQ(parsed, GetParam().expected);
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

command make(action what, std::string name, ipv4_address address = 0, int prefix_length = 0) {
    return {what, std::move(name), address, prefix_length};
}

command coexistence(std::string name, bool enabled) {
    command made = make(action::set_interface, std::move(name));
    made.coexistence = enabled;
    return made;
}

std::vector<std::string> set_interface(const std::string &first, const std::string &second) {
    return {"interface", "ipv4", "set", "interface", first, second};
}

std::vector<std::string> add(const std::string &name, const std::string &address,
                             const std::string &mask) {
    return {"interface", "ip", "add", "address", name, address, mask};
}

const std::string usage =
    "Usage: netsh interface ip {add address NAME ADDRESS MASK | delete address NAME ADDRESS | "
    "set address NAME dhcp | show config NAME | set interface [interface=]NAME "
    "dhcpstaticipcoexistence=enabled|disabled | show interface [interface=]NAME | "
    "show ipaddresses [interface=]NAME}";
const std::string set_interface_usage = " Usage: netsh interface ip set interface [interface=]NAME "
                                        "dhcpstaticipcoexistence=enabled|disabled";
const std::string show_interface_usage =
    " Usage: netsh interface ip show interface [interface=]NAME";

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCommandLine,
    testing::Values(
        line_case{"add", add("pc0", "192.168.188.250", "255.255.255.0"),
                  make(action::add_address, "pc0", address_250, 24), ""},
        line_case{"keywords_in_any_case",
                  {"Interface", "IPv4", "ADD", "Address", "pc0", "10.0.0.1", "255.0.0.0"},
                  make(action::add_address, "pc0", 0x0a000001, 8),
                  ""},
        line_case{"delete",
                  {"interface", "ip", "delete", "address", "Wi-Fi", "192.168.188.250"},
                  make(action::delete_address, "Wi-Fi", address_250),
                  ""},
        line_case{"set_dhcp",
                  {"interface", "ipv4", "set", "address", "pc0", "DHCP"},
                  make(action::set_dhcp, "pc0"),
                  ""},
        line_case{"show_config",
                  {"interface", "ip", "show", "config", "pc0"},
                  make(action::show_config, "pc0"),
                  ""},
        line_case{"nothing", {}, std::nullopt, usage},
        line_case{"unknown_command",
                  {"interface", "ip", "frob", "x"},
                  std::nullopt,
                  "The following command was not found: interface ip frob x. " + usage},
        line_case{"other_context",
                  {"interface", "ipv6", "show", "config", "pc0"},
                  std::nullopt,
                  "The following command was not found: interface ipv6 show config pc0. " + usage},
        line_case{"too_few",
                  {"interface", "ip", "add", "address", "pc0", "192.168.188.250"},
                  std::nullopt,
                  "Too few arguments. Usage: netsh interface ip add address NAME ADDRESS MASK"},
        line_case{"too_many",
                  {"interface", "ip", "show", "config", "pc0", "extra"},
                  std::nullopt,
                  "Too many arguments. Usage: netsh interface ip show config NAME"},
        line_case{"set_static",
                  {"interface", "ip", "set", "address", "pc0", "static"},
                  std::nullopt,
                  "Only \"dhcp\" can be set here. Usage: netsh interface ip set address NAME "
                  "dhcp"},
        line_case{"name_like_an_option", add("-i", "192.168.188.250", "255.255.255.0"),
                  std::nullopt, "\"-i\" is not a valid interface name."},
        line_case{"name_too_long", add("abcdefghijklmnop", "192.168.188.250", "255.255.255.0"),
                  std::nullopt, "\"abcdefghijklmnop\" is not a valid interface name."},
        line_case{"name_with_line_break", add("a\nb", "192.168.188.250", "255.255.255.0"),
                  std::nullopt, "\"a?b\" is not a valid interface name."},
        line_case{"name_with_slash", add("a/b", "192.168.188.250", "255.255.255.0"), std::nullopt,
                  "\"a/b\" is not a valid interface name."},
        line_case{"address_leading_zero", add("pc0", "192.168.188.0250", "255.255.255.0"),
                  std::nullopt, "\"192.168.188.0250\" is not a valid IPv4 address."},
        line_case{"address_ipv6", add("pc0", "::ffff:1.2.3.4", "255.255.255.0"), std::nullopt,
                  "\"::ffff:1.2.3.4\" is not a valid IPv4 address."},
        line_case{"mask_three_parts", add("pc0", "192.168.188.250", "255.255.0"), std::nullopt,
                  "\"255.255.0\" is not a valid subnet mask."},
        line_case{"mask_not_contiguous", add("pc0", "192.168.188.250", "255.0.255.0"), std::nullopt,
                  "\"255.0.255.0\" is not a valid subnet mask: its one bits must be contiguous."},
        line_case{"mask_empty", add("pc0", "192.168.188.250", "0.0.0.0"), std::nullopt,
                  "\"0.0.0.0\" is not a valid subnet mask: it must have at least one bit set."},
        line_case{"network_address", add("pc0", "192.168.188.0", "255.255.255.0"), std::nullopt,
                  "192.168.188.0 is the network address of 192.168.188.0/24, not a host "
                  "address."},
        line_case{"multicast_address", add("pc0", "224.0.0.1", "255.255.255.0"), std::nullopt,
                  "224.0.0.1 is not a unicast host address."},
        line_case{"set_interface_as_the_program_sends_it",
                  set_interface("interface=pc0", "dhcpstaticipcoexistence=enabled"),
                  coexistence("pc0", true), ""},
        line_case{"set_interface_disabled",
                  set_interface("interface=pc0", "dhcpstaticipcoexistence=disabled"),
                  coexistence("pc0", false), ""},
        line_case{
            "set_interface_name_in_its_place_tags_in_any_case",
            {"Interface", "IP", "Set", "INTERFACE", "Wi-Fi", "DhcpStaticIpCoexistence=Enabled"},
            coexistence("Wi-Fi", true),
            ""},
        line_case{"set_interface_tags_in_any_order",
                  set_interface("dhcpstaticipcoexistence=disabled", "INTERFACE=pc0"),
                  coexistence("pc0", false), ""},
        line_case{"set_interface_name_holding_an_equals_sign",
                  set_interface("interface=a=b", "dhcpstaticipcoexistence=enabled"),
                  coexistence("a=b", true), ""},
        line_case{"show_interface",
                  {"interface", "ipv4", "show", "interface", "interface=pc0"},
                  make(action::show_interface, "pc0"),
                  ""},
        line_case{"show_interface_name_in_its_place",
                  {"interface", "ip", "SHOW", "Interface", "pc0"},
                  make(action::show_interface, "pc0"),
                  ""},
        line_case{"show_ipaddresses",
                  {"interface", "ipv4", "show", "ipaddresses", "interface=pc0"},
                  make(action::show_addresses, "pc0"),
                  ""},
        line_case{"show_ipaddresses_name_in_its_place",
                  {"Interface", "IPv4", "Show", "IPAddresses", "pc0"},
                  make(action::show_addresses, "pc0"),
                  ""},
        line_case{"show_ipaddresses_without_a_name",
                  {"interface", "ipv4", "show", "ipaddresses"},
                  std::nullopt,
                  "Too few arguments. Usage: netsh interface ip show ipaddresses [interface=]NAME"},
        line_case{"set_interface_bad_value",
                  set_interface("interface=pc0", "dhcpstaticipcoexistence=on"), std::nullopt,
                  "\"on\" is not an acceptable value for dhcpstaticipcoexistence." +
                      set_interface_usage},
        line_case{"set_interface_empty_value",
                  set_interface("interface=pc0", "dhcpstaticipcoexistence="), std::nullopt,
                  "\"\" is not an acceptable value for dhcpstaticipcoexistence." +
                      set_interface_usage},
        line_case{"set_interface_value_without_its_tag", set_interface("pc0", "enabled"),
                  std::nullopt,
                  "\"enabled\" is not a parameter this command takes." + set_interface_usage},
        line_case{
            "set_interface_other_setting", set_interface("pc0", "forwarding=enabled"), std::nullopt,
            "\"forwarding=enabled\" is not a parameter this command takes." + set_interface_usage},
        line_case{"set_interface_name_after_the_setting",
                  set_interface("dhcpstaticipcoexistence=enabled", "pc0"), std::nullopt,
                  "\"pc0\" is not a parameter this command takes." + set_interface_usage},
        line_case{"set_interface_named_twice", set_interface("pc0", "interface=pc1"), std::nullopt,
                  "\"interface\" is given twice." + set_interface_usage},
        line_case{
            "set_interface_setting_twice",
            set_interface("dhcpstaticipcoexistence=enabled", "DHCPstaticIPcoexistence=enabled"),
            std::nullopt, "\"DHCPstaticIPcoexistence\" is given twice." + set_interface_usage},
        line_case{"set_interface_without_the_setting",
                  {"interface", "ip", "set", "interface", "interface=pc0"},
                  std::nullopt,
                  "Too few arguments." + set_interface_usage},
        line_case{"set_interface_empty_name",
                  set_interface("interface=", "dhcpstaticipcoexistence=enabled"), std::nullopt,
                  "\"\" is not a valid interface name."},
        line_case{"set_interface_name_like_an_option",
                  set_interface("interface=-i", "dhcpstaticipcoexistence=enabled"), std::nullopt,
                  "\"-i\" is not a valid interface name."},
        line_case{"set_interface_value_with_a_line_break",
                  set_interface("pc0", "dhcpstaticipcoexistence=enabled\nx"), std::nullopt,
                  "\"enabled?x\" is not an acceptable value for dhcpstaticipcoexistence." +
                      set_interface_usage},
        line_case{"show_interface_coexistence_is_not_shown_by_it",
                  {"interface", "ip", "show", "interface", "dhcpstaticipcoexistence=enabled"},
                  std::nullopt,
                  "\"dhcpstaticipcoexistence=enabled\" is not a parameter this command takes." +
                      show_interface_usage},
        line_case{"show_interface_without_a_name",
                  {"interface", "ip", "show", "interface"},
                  std::nullopt,
                  "Too few arguments." + show_interface_usage},
        line_case{"delete_bad_address",
                  {"interface", "ip", "delete", "address", "pc0", "1.2.3"},
                  std::nullopt,
                  "\"1.2.3\" is not a valid IPv4 address."}),
    [](const auto &info) { return info.param.name; });

} // namespace
} // namespace netsh
