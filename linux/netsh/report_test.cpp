#include "report.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <sstream>

namespace netsh {
namespace {

constexpr ipv4_address ap = 0xc0a8bcfd; // 192.168.188.253

struct report_case {
    const char *name;
    interface_report report;
    std::string expected;
};

void PrintTo(const report_case &c, std::ostream *out) {
    *out << c.name;
}

// The window's DHCP probe: the lines that mention DHCP, in any case, must contain "DNS".
bool probe_finds_dhcp(const std::string &text) {
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (lower.find("dhcp") != std::string::npos) {
            kept += line + "\n";
        }
    }
    return kept.find("DNS") != std::string::npos;
}

class FormatReport : public testing::TestWithParam<report_case> {};

TEST_P(FormatReport, UsesNetshLayoutAndSatisfiesTheDhcpProbe) {
    const auto text = format_report(GetParam().report);
    EXPECT_EQ(text, GetParam().expected);
    EXPECT_EQ(probe_finds_dhcp(text), GetParam().report.dhcp_enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, FormatReport,
    testing::Values(
        report_case{"dhcp_lease",
                    {"pc0", true, {{0xc0a8bc78, 24}}, {ap}, {ap}},
                    "Configuration for interface \"pc0\"\n"
                    "    DHCP enabled:                         Yes\n"
                    "    IP Address:                           192.168.188.120\n"
                    "    Subnet Prefix:                        192.168.188.0/24 (mask "
                    "255.255.255.0)\n"
                    "    Default Gateway:                      192.168.188.253\n"
                    "    DNS servers configured through DHCP:  192.168.188.253\n"},
        report_case{"dhcp_waiting_for_lease",
                    {"pc0", true, {}, {}, {}},
                    "Configuration for interface \"pc0\"\n"
                    "    DHCP enabled:                         Yes\n"
                    "    DNS servers configured through DHCP:  None\n"},
        report_case{"static_two_addresses",
                    {"Wi-Fi", false, {{0xc0a8bcfa, 24}, {0x0a000005, 8}}, {}, {}},
                    "Configuration for interface \"Wi-Fi\"\n"
                    "    DHCP enabled:                         No\n"
                    "    IP Address:                           192.168.188.250\n"
                    "    Subnet Prefix:                        192.168.188.0/24 (mask "
                    "255.255.255.0)\n"
                    "    IP Address:                           10.0.0.5\n"
                    "    Subnet Prefix:                        10.0.0.0/8 (mask 255.0.0.0)\n"
                    "    Statically Configured DNS Servers:    None\n"},
        report_case{"lists_continue_in_the_value_column",
                    {"pc0", true, {{0xc0a8bc78, 32}}, {ap, 0xc0a8bcfe}, {ap, 0x01010101}},
                    "Configuration for interface \"pc0\"\n"
                    "    DHCP enabled:                         Yes\n"
                    "    IP Address:                           192.168.188.120\n"
                    "    Subnet Prefix:                        192.168.188.120/32 (mask "
                    "255.255.255.255)\n"
                    "    Default Gateway:                      192.168.188.253\n"
                    "                                          192.168.188.254\n"
                    "    DNS servers configured through DHCP:  192.168.188.253\n"
                    "                                          1.1.1.1\n"}),
    [](const auto &info) { return info.param.name; });

struct parameters_case {
    const char *name;
    interface_parameters parameters;
    std::string expected;
};

void PrintTo(const parameters_case &c, std::ostream *out) {
    *out << c.name;
}

class FormatParameters : public testing::TestWithParam<parameters_case> {};

TEST_P(FormatParameters, UsesWindowsLayoutWithTheColonsInOneColumn) {
    EXPECT_EQ(format_parameters(GetParam().parameters), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Interfaces, FormatParameters,
    testing::Values(parameters_case{"connected_coexistence_off",
                                    {"pc0", 2, true, 1500, false},
                                    "\n"
                                    "Interface pc0 Parameters\n"
                                    "----------------------------------------------\n"
                                    "IfIndex                            : 2\n"
                                    "State                              : connected\n"
                                    "Link MTU                           : 1500 bytes\n"
                                    "DHCP/Static IP coexistence         : disabled\n"
                                    "\n"},
                    parameters_case{"disconnected_coexistence_on",
                                    {"Wi-Fi", 17, false, 9000, true},
                                    "\n"
                                    "Interface Wi-Fi Parameters\n"
                                    "----------------------------------------------\n"
                                    "IfIndex                            : 17\n"
                                    "State                              : disconnected\n"
                                    "Link MTU                           : 9000 bytes\n"
                                    "DHCP/Static IP coexistence         : enabled\n"
                                    "\n"}),
    [](const auto &info) { return info.param.name; });

// Captures of Windows' "show ipaddresses" put each column's first letter where its heading's
// is, the lifetimes flush right under theirs.
TEST(FormatAddressTable, UsesWindowsColumns) {
    const std::vector<typed_address> addresses = {
        {0xc0a8bc78, address_origin::dhcp, 6 * 86400 + 23 * 3600 + 57 * 60 + 58,
         23 * 3600 + 49 * 60 + 3},
        {0xc0a8bcfa, address_origin::manual, lifetime_forever, lifetime_forever},
        {0xa9fe0102, address_origin::other, 300, 0},
        {0x0a000001, address_origin::dhcp, 59, 59},
    };
    EXPECT_EQ(format_address_table("pc0", 7, addresses),
              "\nInterface 7: pc0\n\n"
              "Addr Type  DAD State   Valid Life Pref. Life Address\n"
              "---------  ----------- ---------- ---------- ------------------------\n"
              "Dhcp       Preferred  6d23h57m58s   23h49m3s 192.168.188.120\n"
              "Manual     Preferred     infinite   infinite 192.168.188.250\n"
              "Other      Deprecated        5m0s         0s 169.254.1.2\n"
              "Dhcp       Preferred          59s        59s 10.0.0.1\n"
              "\n");
}

} // namespace
} // namespace netsh
