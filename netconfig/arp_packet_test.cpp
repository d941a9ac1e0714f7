#include "arp_packet.h"

#include <array>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace netconfig::detail;

namespace {

/// An ARP request for IPv4 over Ethernet from sender, as a packet socket receives it.
std::array<unsigned char, 28> arpFrom(quint32 sender) {
    std::array<unsigned char, 28> packet{0, 1, 8, 0, 6, 4, 0, 1, 2, 0, 0, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        packet[14 + std::size_t(i)] = static_cast<unsigned char>(sender >> (24 - 8 * i));
    }
    return packet;
}

/// A datagram socket pair standing in for the packet socket: what is sent on one end waits on
/// the other, each datagram a packet of another host.
class Link : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends_), 0);
    }
    void TearDown() override {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }

    bool send(const void *bytes, std::size_t size) {
        return ::send(ends_[0], bytes, size, 0) == static_cast<ssize_t>(size);
    }
    int receiver() const { return ends_[1]; }

private:
    int ends_[2] = {-1, -1};
};

constexpr quint32 FIRST_SENDER = 0x0a000001; // 10.0.0.1, each next one in the next /24

TEST_F(Link, AReadingTakesABoundedBatchAndTheNextOnesTheRestInOrder) {
    // Twice a batch and some, one packet that is no ARP among them.
    constexpr int packets = 2 * MOST_ARP_PACKETS_PER_READ + 10;
    QList<quint32> sent;
    for (int i = 0; i < packets; ++i) {
        if (i == 3) {
            const std::array<unsigned char, 10> junk{};
            ASSERT_TRUE(send(junk.data(), junk.size()));
            continue;
        }
        const quint32 sender = FIRST_SENDER + (quint32(i) << 8);
        const auto packet = arpFrom(sender);
        ASSERT_TRUE(send(packet.data(), packet.size())) << "packet " << i;
        sent.append(sender);
    }

    const QList<quint32> first = receiveArpSenders(receiver());
    EXPECT_EQ(first, sent.mid(0, MOST_ARP_PACKETS_PER_READ - 1)) << "the junk counts as read";
    QList<quint32> all = first;
    for (int reading = 0; reading < 3; ++reading) {
        const QList<quint32> next = receiveArpSenders(receiver());
        EXPECT_LE(next.size(), MOST_ARP_PACKETS_PER_READ);
        all.append(next);
    }
    EXPECT_EQ(all, sent);
    EXPECT_TRUE(receiveArpSenders(receiver()).isEmpty());
}

} // namespace
