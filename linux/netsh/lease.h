#pragma once

#include "ipv4.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace netsh {

/// What a DHCP server granted, as far as this program applies and reports it.
struct lease {
    ipv4_address address = 0;
    int prefix_length = 0;
    std::vector<ipv4_address> routers;
    std::vector<ipv4_address> dns_servers;
    std::uint32_t seconds = 0;

    bool operator==(const lease &) const = default;
};

/// The value of a named variable, or nullopt when it is not set.
using variable_lookup = std::function<std::optional<std::string>(std::string_view name)>;

/// Reads a lease from udhcpc's script variables (ip, subnet or mask, router, dns, lease).
/// The server's values are untrusted: nullopt when the address or mask is unusable.
std::optional<lease> lease_from_variables(const variable_lookup &lookup);

/// How long the lease in udhcpc's script variables lasts, as udhcpc itself counts it, whether
/// or not the rest of the lease is usable.
std::uint32_t lease_seconds_from_variables(const variable_lookup &lookup);

/// How long the link-local address lasts that an interface gets while DHCP brings no lease;
/// the lease handler renews it whenever the client gives up for a while.
constexpr std::uint32_t link_local_seconds = 300;

/// The interface's own address in 169.254.1.0 to 169.254.254.255 (the range a host may pick
/// from) while DHCP brings no lease, as Windows gives one: derived from the hardware address,
/// so that it stays the same for the interface and differs between hosts on one link.
ipv4_address link_local_address(const std::vector<std::uint8_t> &hardware_address);

/// The lease as "name=value" lines under udhcpc's own variable names.
std::string lease_record(const lease &granted);

/// Reads back what lease_record wrote.
std::optional<lease> parse_lease_record(std::string_view text);

} // namespace netsh
