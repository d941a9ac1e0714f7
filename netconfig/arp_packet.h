#pragma once

// Reading what other hosts send on the link: the packets, apart from the packet socket that
// receives them, and the bounded reading of that socket.

#include <QList>
#include <QtGlobal>
#include <optional>
#include <span>

namespace netconfig::detail {

/// The sender's IPv4 address of an ARP packet for IPv4 over Ethernet, as a packet socket
/// receives it (without the Ethernet header); nullopt for any other packet.
std::optional<quint32> arpSender(std::span<const unsigned char> packet);

/// The most packets one reading takes from the socket: under a flood the socket never runs dry,
/// and the search, which reads again after its next short wait, has a deadline to keep. What the
/// kernel cannot queue meanwhile it drops, within the socket's own buffer.
inline constexpr int MOST_ARP_PACKETS_PER_READ = 64;

/// The senders of the ARP packets waiting on socket, a non-blocking packet socket, but of those
/// this machine sent itself, in the order received; at most MOST_ARP_PACKETS_PER_READ packets
/// are read, the rest wait for the next reading.
QList<quint32> receiveArpSenders(int socket);

} // namespace netconfig::detail
