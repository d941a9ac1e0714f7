#pragma once

#include "ipv4.h"

#include <cstdint>
#include <string>
#include <vector>

namespace netsh {

struct address_entry {
    ipv4_address address = 0;
    int prefix_length = 0;
};

/// What "show config" tells about one interface.
struct interface_report {
    std::string interface_name;
    bool dhcp_enabled = false;
    std::vector<address_entry> addresses;
    std::vector<ipv4_address> gateways;
    std::vector<ipv4_address> dns_servers; ///< learnt through DHCP
};

/// The report in netsh's layout: a heading line, then indented "Label:  value" lines.
std::string format_report(const interface_report &report);

/// What "show interface" tells about one interface: only what Linux knows in Windows' terms.
struct interface_parameters {
    std::string interface_name;
    int index = 0;
    bool connected = false;
    std::uint32_t mtu = 0;
    bool coexistence = false; ///< DHCP/static IP coexistence, as last set through netsh
};

/// The parameters in netsh's layout: an empty line, a heading underlined with dashes,
/// "Label : value" lines with the colons in one column, an empty line.
std::string format_parameters(const interface_parameters &parameters);

} // namespace netsh
