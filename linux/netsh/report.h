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

/// Where an address came from, as Windows' "show ipaddresses" types it.
enum class address_origin { dhcp, manual, other };

/// One row of "show ipaddresses".
struct typed_address {
    ipv4_address address = 0;
    address_origin origin = address_origin::manual;
    std::uint32_t valid_seconds = lifetime_forever;
    std::uint32_t preferred_seconds = lifetime_forever;
};

/// The interface's addresses in the layout of Windows' "show ipaddresses": an empty line, an
/// "Interface INDEX: NAME" heading, an empty line, the table's heading and its dashes, one row
/// an address, an empty line.
std::string format_address_table(const std::string &interface_name, int index,
                                 const std::vector<typed_address> &addresses);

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
