#include "neighbour_dump.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

using namespace netconfig::detail;
using namespace std::chrono_literals;

namespace {

constexpr unsigned PC0 = 2;
constexpr long TICKS_PER_SECOND = 100;

in_addr address(const char *text) {
    in_addr parsed{};
    ::inet_pton(AF_INET, text, &parsed);
    return parsed;
}

void append(std::vector<char> &batch, const void *bytes, std::size_t size) {
    const auto *begin = static_cast<const char *>(bytes);
    batch.insert(batch.end(), begin, begin + size);
    batch.resize(NLMSG_ALIGN(batch.size()));
}

/// One RTM_NEWNEIGH message as the kernel dumps it: the entry, its address and its cache times.
void appendEntry(std::vector<char> &batch, unsigned ifindex, std::uint16_t state,
                 const char *destination, std::uint32_t confirmedTicks) {
    const in_addr dst = address(destination);
    nda_cacheinfo times{};
    times.ndm_confirmed = confirmedTicks;
    const std::size_t length =
        NLMSG_LENGTH(sizeof(ndmsg)) + RTA_SPACE(sizeof dst.s_addr) + RTA_SPACE(sizeof times);
    nlmsghdr header{static_cast<std::uint32_t>(length), RTM_NEWNEIGH, NLM_F_MULTI, 1, 0};
    ndmsg entry{};
    entry.ndm_family = AF_INET;
    entry.ndm_ifindex = static_cast<int>(ifindex);
    entry.ndm_state = state;
    append(batch, &header, sizeof header);
    append(batch, &entry, sizeof entry);
    rtattr attribute{static_cast<unsigned short>(RTA_LENGTH(sizeof dst.s_addr)), NDA_DST};
    append(batch, &attribute, sizeof attribute);
    append(batch, &dst.s_addr, sizeof dst.s_addr);
    attribute = {static_cast<unsigned short>(RTA_LENGTH(sizeof times)), NDA_CACHEINFO};
    append(batch, &attribute, sizeof attribute);
    append(batch, &times, sizeof times);
}

void appendHeaderOnly(std::vector<char> &batch, std::uint16_t type) {
    const nlmsghdr header{sizeof(nlmsghdr), type, NLM_F_MULTI, 1, 0};
    append(batch, &header, sizeof header);
}

struct BatchCase {
    const char *name;
    std::vector<char> batch;
    std::vector<bool> answered; ///< for the access point, then its neighbour
    bool last;
};

void PrintTo(const BatchCase &c, std::ostream *os) {
    *os << c.name;
}

std::vector<char> batchOf(void (*fill)(std::vector<char> &)) {
    std::vector<char> batch;
    fill(batch);
    return batch;
}

class NeighbourBatch : public testing::TestWithParam<BatchCase> {};

TEST_P(NeighbourBatch, CountsRecentConfirmedAnswersOnTheirOwnInterface) {
    const std::vector<Neighbour> neighbours = {{PC0, address("192.168.188.253")},
                                               {PC0, address("192.168.188.252")}};
    std::vector<bool> answered(neighbours.size(), false);
    // Exactly as large as the batch, so that a read past its end is one past the allocation.
    const std::vector<char> batch = GetParam().batch;
    EXPECT_EQ(readNeighbourBatch(batch, neighbours, 10s, TICKS_PER_SECOND, answered),
              GetParam().last);
    EXPECT_EQ(answered, GetParam().answered);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, NeighbourBatch,
    testing::Values(BatchCase{"ReachableAndRecent",
                              batchOf([](std::vector<char> &b) {
                                  appendEntry(b, PC0, NUD_REACHABLE, "192.168.188.253", 50);
                              }),
                              {true, false},
                              false},
                    BatchCase{"StaleIsNoAnswer",
                              batchOf([](std::vector<char> &b) {
                                  appendEntry(b, PC0, NUD_STALE, "192.168.188.252", 50);
                              }),
                              {false, false},
                              false},
                    BatchCase{"ConfirmedTooLongAgo",
                              batchOf([](std::vector<char> &b) {
                                  appendEntry(b, PC0, NUD_REACHABLE, "192.168.188.253", 1200);
                              }),
                              {false, false},
                              false},
                    BatchCase{"AnotherInterface",
                              batchOf([](std::vector<char> &b) {
                                  appendEntry(b, PC0 + 1, NUD_REACHABLE, "192.168.188.253", 50);
                              }),
                              {false, false},
                              false},
                    BatchCase{"EndOfTheDump",
                              batchOf([](std::vector<char> &b) {
                                  appendEntry(b, PC0, NUD_REACHABLE, "192.168.188.252", 50);
                                  appendHeaderOnly(b, NLMSG_DONE);
                                  appendEntry(b, PC0, NUD_REACHABLE, "192.168.188.253", 50);
                              }),
                              {false, true},
                              true},
                    BatchCase{"EntryShorterThanItsHeaderIsSkipped",
                              batchOf([](std::vector<char> &b) {
                                  appendEntry(b, PC0, NUD_REACHABLE, "192.168.188.253", 50);
                                  appendHeaderOnly(b, RTM_NEWNEIGH);
                              }),
                              {true, false},
                              false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
