// The access point search's reading of ARP packets, which any host on the link may send. An
// input is one packet as the packet socket receives it, without the Ethernet header.

#include "arp_packet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static_cast<void>(netconfig::detail::arpSender({data, size}));
    return 0;
}
