#include "report.h"

#include "text.h"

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

} // namespace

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
