#pragma once

#include "ipv4.h"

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

} // namespace netsh
