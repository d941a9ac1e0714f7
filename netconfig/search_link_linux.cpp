#include "arp_packet.h"
#include "native_socket.h"
#include "search_link_platform.h"
#include "toolutils.h"

#include <arpa/inet.h>
#include <array>
#include <cstring>
#include <net/ethernet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace netconfig::detail {

namespace {

using HardwareAddress = std::array<unsigned char, ETH_ALEN>;

// An ARP packet for IPv4 over Ethernet: hardware and protocol type, their address sizes, the
// operation, then the sender's and the target's hardware and protocol addresses.
constexpr std::size_t ARP_SIZE = 28;
constexpr std::size_t SENDER_HARDWARE = 8;
constexpr std::size_t SENDER_PROTOCOL = 14;
constexpr std::size_t TARGET_PROTOCOL = 24;
constexpr unsigned char IPV4_SIZE = 4;

using ArpPacket = std::array<unsigned char, ARP_SIZE>;

void put16(ArpPacket &packet, std::size_t at, unsigned value) {
    packet[at] = static_cast<unsigned char>(value >> 8);
    packet[at + 1] = static_cast<unsigned char>(value);
}

void put32(ArpPacket &packet, std::size_t at, quint32 value) {
    put16(packet, at, value >> 16);
    put16(packet, at + 2, value & 0xffff);
}

unsigned get16(const unsigned char *bytes) {
    return unsigned{bytes[0]} << 8 | bytes[1];
}

quint32 get32(const unsigned char *bytes) {
    return quint32{get16(bytes)} << 16 | get16(bytes + 2);
}

sockaddr_ll linkAddress(int index) {
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ARP);
    address.sll_ifindex = index;
    return address;
}

/// A packet socket bound to one interface: it sends through that interface only, and receives
/// only what arrives there.
class LinuxArpChannel final : public ArpChannel {
public:
    LinuxArpChannel(OwnedSocket socket, int index, const HardwareAddress &hardware)
        : socket_(std::move(socket)), index_(index), hardware_(hardware) {}

    void sendProbe(quint32 address) override {
        ArpPacket packet{};
        put16(packet, 0, ARPHRD_ETHER);
        put16(packet, 2, ETH_P_IP);
        packet[4] = ETH_ALEN;
        packet[5] = IPV4_SIZE;
        put16(packet, 6, ARPOP_REQUEST);
        std::memcpy(&packet[SENDER_HARDWARE], hardware_.data(), hardware_.size());
        put32(packet, TARGET_PROTOCOL, address);
        sockaddr_ll broadcast = linkAddress(index_);
        broadcast.sll_halen = ETH_ALEN;
        std::memset(broadcast.sll_addr, 0xff, ETH_ALEN);
        // A probe that cannot go out is one that nothing answers.
        ::sendto(socket_.get(), packet.data(), packet.size(), 0,
                 reinterpret_cast<const sockaddr *>(&broadcast), sizeof broadcast);
    }

    QList<quint32> receivedSenders() override { return receiveArpSenders(socket_.get()); }

private:
    OwnedSocket socket_;
    int index_;
    HardwareAddress hardware_;
};

} // namespace

std::optional<quint32> arpSender(std::span<const unsigned char> packet) {
    const bool ipv4OverEthernet = packet.size() >= ARP_SIZE && get16(&packet[0]) == ARPHRD_ETHER &&
                                  get16(&packet[2]) == ETH_P_IP && packet[4] == ETH_ALEN &&
                                  packet[5] == IPV4_SIZE;
    return ipv4OverEthernet ? std::optional(get32(&packet[SENDER_PROTOCOL])) : std::nullopt;
}

QList<quint32> receiveArpSenders(int socket) {
    QList<quint32> senders;
    std::array<unsigned char, 256> buffer{};
    for (int read = 0; read < MOST_ARP_PACKETS_PER_READ; ++read) {
        sockaddr_ll from{};
        socklen_t size = sizeof from;
        const ssize_t received = ::recvfrom(socket, buffer.data(), buffer.size(), 0,
                                            reinterpret_cast<sockaddr *>(&from), &size);
        if (received < 0) {
            break;
        }
        // The socket also sees what this machine sends itself.
        const auto sender = arpSender(std::span(buffer).first(static_cast<std::size_t>(received)));
        if (from.sll_pkttype != PACKET_OUTGOING && sender) {
            senders.append(*sender);
        }
    }
    return senders;
}

std::unique_ptr<ArpChannel> openArpChannel(const QString &interfaceName) {
    const QByteArray name = hostshell::os_bytes(interfaceName);
    const int index = static_cast<int>(::if_nametoindex(name.constData()));
    if (index == 0 || name.size() >= IFNAMSIZ) {
        return nullptr;
    }
    // Protocol 0 receives nothing until the bind below names ARP on this interface alone.
    OwnedSocket socket(::socket(AF_PACKET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) {
        return nullptr;
    }
    ifreq request{};
    std::memcpy(request.ifr_name, name.constData(), static_cast<std::size_t>(name.size()));
    const sockaddr_ll local = linkAddress(index);
    if (::ioctl(socket.get(), SIOCGIFHWADDR, &request) != 0 ||
        request.ifr_hwaddr.sa_family != ARPHRD_ETHER ||
        ::bind(socket.get(), reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        return nullptr;
    }
    HardwareAddress hardware{};
    std::memcpy(hardware.data(), request.ifr_hwaddr.sa_data, hardware.size());
    return std::make_unique<LinuxArpChannel>(std::move(socket), index, hardware);
}

} // namespace netconfig::detail
