#pragma once

#include "problem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace netsh {

/// An IPv4 address or mask in host byte order.
using ipv4_address = std::uint32_t;

/// The lifetime the kernel gives an address that never expires, in seconds.
constexpr std::uint32_t lifetime_forever = 0xffffffff;

/// Strict dotted decimal as inet_pton reads it: four decimal parts, no leading zeros or blanks.
std::optional<ipv4_address> parse_ipv4(std::string_view text);

std::string format_ipv4(ipv4_address address);

/// The prefix length of a mask whose one bits are contiguous from the top; nullopt otherwise.
std::optional<int> prefix_length_of_mask(ipv4_address mask);

ipv4_address mask_of_prefix(int prefix_length);

ipv4_address network_of(ipv4_address address, int prefix_length);

/// Whether two subnets share an address: the shorter prefix's subnet holds the other's.
bool subnets_overlap(ipv4_address a, int a_prefix_length, ipv4_address b, int b_prefix_length);

/// The directed broadcast address, or nullopt for /31 and /32, which have none.
std::optional<ipv4_address> broadcast_of(ipv4_address address, int prefix_length);

/// Whether the address can be given to a host in its subnet; the problem says why not.
result<> check_host_address(ipv4_address address, int prefix_length);

/// Whether the address lies in 127.0.0.0/8, which only the loopback interface carries.
bool is_loopback(ipv4_address address);

/// Whether the address may be added to an interface that is (or is not) the loopback one: a
/// loopback address on any other would route the host's own traffic to the link. Refused in
/// the words Windows has for a bad parameter, as its netsh refuses it.
result<> check_interface_address(ipv4_address address, bool loopback_interface);

} // namespace netsh
