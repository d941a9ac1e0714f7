#pragma once

// netconfig's one home of IPv4 addresses as values: reading and writing their dotted-decimal
// text, and the arithmetic of netmasks, prefixes and subnets.

#include <QString>
#include <QtGlobal>
#include <array>
#include <bit>
#include <optional>

namespace netconfig {

/// The value of a dotted-decimal IPv4 text, as inet_pton reads one: four parts of 0 to 255,
/// each "0" or ASCII digits without a leading zero, and nothing else.
std::optional<quint32> ipv4Value(const QString &text);

/// The four octets of an IPv4 value, the highest first.
constexpr std::array<quint32, 4> ipv4Octets(quint32 value) {
    return {value >> 24, value >> 16 & 0xff, value >> 8 & 0xff, value & 0xff};
}

/// The dotted-decimal text of an IPv4 value.
QString ipv4Text(quint32 value);

/// The netmask of a prefix length from 0 to 32: that many ones, then zeros.
constexpr quint32 prefixMask(int prefix) {
    return prefix == 0 ? 0 : ~quint32{0} << (32 - prefix);
}

/// The ones mask starts with: the prefix length of a netmask.
constexpr int prefixLength(quint32 mask) {
    return std::countl_one(mask);
}

/// Whether mask is a netmask: ones, then only zeros.
constexpr bool isNetmask(quint32 mask) {
    return prefixMask(prefixLength(mask)) == mask;
}

/// An IPv4 subnet: its network address and its netmask.
struct Ipv4Subnet {
    quint32 network = 0;
    quint32 mask = 0;

    friend bool operator==(const Ipv4Subnet &, const Ipv4Subnet &) = default;
};

/// 169.254.0.0/16, where a system makes an address for an interface itself while its DHCP finds
/// no server: Windows' autoconfiguration address, Linux's IPv4 link-local one.
inline constexpr Ipv4Subnet LINK_LOCAL_SUBNET{0xa9fe0000, 0xffff0000};

/// The subnet of address under mask.
constexpr Ipv4Subnet subnetOf(quint32 address, quint32 mask) {
    return {address & mask, mask};
}

/// Whether address lies in subnet.
constexpr bool inSubnet(quint32 address, const Ipv4Subnet &subnet) {
    return (address & subnet.mask) == subnet.network;
}

/// Whether two subnets share addresses: the shorter of their prefixes puts both networks in one.
constexpr bool overlap(const Ipv4Subnet &a, const Ipv4Subnet &b) {
    const quint32 shorter = a.mask & b.mask;
    return (a.network & shorter) == (b.network & shorter);
}

/// The address offset places after the subnet's network address.
constexpr quint32 addressAt(const Ipv4Subnet &subnet, quint32 offset) {
    return subnet.network + offset;
}

/// The offset of the subnet's last address, its broadcast address, from its network address.
constexpr quint32 lastOffset(const Ipv4Subnet &subnet) {
    return ~subnet.mask;
}

/// The subnet as "NETWORK/PREFIX", as "192.168.188.0/24".
QString subnetText(const Ipv4Subnet &subnet);

} // namespace netconfig
