// The access point check's reading of the kernel's neighbour table dump. An input is one
// batch of the dump as one receive gives it, rtnetlink messages one after the other.

#include "neighbour_dump.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace std::chrono_literals;
    // The seeds' interface, pc0, and addresses asked on it.
    std::vector<netconfig::detail::Neighbour> neighbours(2, {2, {}});
    ::inet_pton(AF_INET, "192.168.188.253", &neighbours[0].address);
    ::inet_pton(AF_INET, "192.168.188.252", &neighbours[1].address);
    std::vector<bool> answered(neighbours.size(), false);
    static_cast<void>(netconfig::detail::readNeighbourBatch(
        {reinterpret_cast<const char *>(data), size}, neighbours, 10s, 100, answered));
    return 0;
}
