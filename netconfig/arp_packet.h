#pragma once

// Reading what other hosts send on the link, apart from the packet socket that receives it.

#include <QtGlobal>
#include <optional>
#include <span>

namespace netconfig::detail {

/// The sender's IPv4 address of an ARP packet for IPv4 over Ethernet, as a packet socket
/// receives it (without the Ethernet header); nullopt for any other packet.
std::optional<quint32> arpSender(std::span<const unsigned char> packet);

} // namespace netconfig::detail
