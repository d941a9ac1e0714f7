#include "report.h"

#include "text.h"

#include <algorithm>
#include <string_view>

namespace netsh {

namespace {

// netsh starts every value in the same column, and continues a list in that column.
constexpr std::size_t value_column = 42;

void add_line(std::string &text, std::string_view label, const std::string &value) {
    std::string line = "    " + std::string(label);
    line.resize(value_column, ' ');
    text += line + value + "\n";
}

void add_list(std::string &text, std::string_view label, const std::vector<ipv4_address> &list) {
    if (list.empty()) {
        add_line(text, label, "None");
        return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        add_line(text, i == 0 ? label : "", format_ipv4(list[i]));
    }
}

// Windows pads every label of "show interface" to this width, then writes " : ".
constexpr std::size_t parameter_label_width = 35;

void add_parameter(std::string &text, std::string_view label, const std::string &value) {
    std::string line(label);
    line.resize(parameter_label_width, ' ');
    text += line + ": " + value + "\n";
}

// A lifetime as Windows writes it: "infinite", or days, hours, minutes and seconds from the
// first that is not zero, as in "6d23h57m58s" or "23h49m3s".
std::string lifetime_text(std::uint32_t seconds) {
    if (seconds == lifetime_forever) {
        return "infinite";
    }
    const std::uint32_t parts[] = {seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60,
                                   seconds % 60};
    constexpr char units[] = {'d', 'h', 'm', 's'};
    std::string text;
    for (std::size_t i = 0; i < 4; ++i) {
        if (!text.empty() || parts[i] != 0 || i == 3) {
            text += std::to_string(parts[i]) + units[i];
        }
    }
    return text;
}

std::string padded(std::string text, std::size_t width) {
    text.resize(std::max(width, text.size()), ' ');
    return text;
}

std::string right_aligned(const std::string &text, std::size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

constexpr std::string_view origin_words[] = {"Dhcp", "Manual", "Other"};

} // namespace

std::string format_address_table(const std::string &interface_name, int index,
                                 const std::vector<typed_address> &addresses) {
    std::string text = "\nInterface " + std::to_string(index) + ": " + interface_name + "\n\n";
    text += "Addr Type  DAD State   Valid Life Pref. Life Address\n";
    text += "---------  ----------- ---------- ---------- ------------------------\n";
    for (const auto &entry : addresses) {
        text += padded(std::string(origin_words[static_cast<std::size_t>(entry.origin)]), 11) +
                padded(entry.preferred_seconds == 0 ? "Deprecated" : "Preferred", 11) +
                right_aligned(lifetime_text(entry.valid_seconds), 11) + ' ' +
                right_aligned(lifetime_text(entry.preferred_seconds), 10) + ' ' +
                format_ipv4(entry.address) + "\n";
    }
    return text + "\n";
}

std::string format_parameters(const interface_parameters &parameters) {
    std::string text = "\nInterface " + parameters.interface_name + " Parameters\n";
    text += std::string(46, '-') + "\n";
    add_parameter(text, "IfIndex", std::to_string(parameters.index));
    add_parameter(text, "State", parameters.connected ? "connected" : "disconnected");
    add_parameter(text, "Link MTU", std::to_string(parameters.mtu) + " bytes");
    add_parameter(text, "DHCP/Static IP coexistence",
                  parameters.coexistence ? "enabled" : "disabled");
    return text + "\n";
}

std::string format_report(const interface_report &report) {
    std::string text = "Configuration for interface " + quoted(report.interface_name) + "\n";
    add_line(text, "DHCP enabled:", report.dhcp_enabled ? "Yes" : "No");
    for (const auto &entry : report.addresses) {
        const auto mask = mask_of_prefix(entry.prefix_length);
        add_line(text, "IP Address:", format_ipv4(entry.address));
        add_line(text, "Subnet Prefix:",
                 format_ipv4(entry.address & mask) + "/" + std::to_string(entry.prefix_length) +
                     " (mask " + format_ipv4(mask) + ")");
    }
    // Like netsh, the gateway line only appears when there is a gateway.
    if (!report.gateways.empty()) {
        add_list(text, "Default Gateway:", report.gateways);
    }
    // The program's DHCP probe looks for "DNS" on the lines that mention DHCP, so only a DHCP
    // interface may have such a line.
    if (report.dhcp_enabled) {
        add_list(text, "DNS servers configured through DHCP:", report.dns_servers);
    } else {
        add_line(text, "Statically Configured DNS Servers:", "None");
    }
    return text;
}

} // namespace netsh
