#include "neighbour_dump.h"

#include "rtnetlink.h"

#include <cstdint>
#include <linux/neighbour.h>
#include <optional>

namespace netconfig::detail {

bool readNeighbourBatch(std::span<const char> batch, const std::vector<Neighbour> &neighbours,
                        std::chrono::milliseconds maxAge, long ticksPerSecond,
                        std::vector<bool> &answered) {
    bool last = false;
    forEachMessage(batch, [&](const nlmsghdr &header) {
        if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR) {
            last = true;
            return false;
        }
        if (header.nlmsg_type != RTM_NEWNEIGH || header.nlmsg_len < NLMSG_LENGTH(sizeof(ndmsg))) {
            return true;
        }
        const auto *entry = static_cast<const ndmsg *>(NLMSG_DATA(&header));
        if ((entry->ndm_state & NUD_REACHABLE) == 0) {
            return true;
        }
        std::optional<in_addr_t> destination;
        std::optional<std::chrono::milliseconds> age;
        forEachAttribute(header, sizeof(ndmsg), [&](const rtattr &attribute) {
            if (attribute.rta_type == NDA_DST && RTA_PAYLOAD(&attribute) == sizeof(in_addr_t)) {
                destination = *static_cast<const in_addr_t *>(RTA_DATA(&attribute));
            } else if (attribute.rta_type == NDA_CACHEINFO &&
                       RTA_PAYLOAD(&attribute) >= sizeof(nda_cacheinfo) && ticksPerSecond > 0) {
                const auto *times = static_cast<const nda_cacheinfo *>(RTA_DATA(&attribute));
                age = std::chrono::milliseconds(std::int64_t{times->ndm_confirmed} * 1000 /
                                                ticksPerSecond);
            }
        });
        // One tick more, for the rounding of the cache's clock.
        if (!destination || !age ||
            *age > maxAge + std::chrono::milliseconds(1000 / ticksPerSecond)) {
            return true;
        }
        for (std::size_t n = 0; n < neighbours.size(); ++n) {
            answered[n] = answered[n] ||
                          (static_cast<unsigned>(entry->ndm_ifindex) == neighbours[n].interfaceId &&
                           *destination == neighbours[n].address.s_addr);
        }
        return true;
    });
    return last;
}

} // namespace netconfig::detail
