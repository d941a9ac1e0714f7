#pragma once

// Reading the kernel's neighbour table dump (rtnetlink), apart from the socket that asks for it.

#include "link_probe_platform.h"

#include <chrono>
#include <span>
#include <vector>

namespace netconfig::detail {

/// Reads one batch of the dump, as one receive gives it: sets answered[n] for each of
/// neighbours whose address the batch shows a confirmed link-layer answer from on its interface,
/// confirmed within maxAge; the kernel's cache times count ticksPerSecond. True when the dump
/// ends with this batch.
bool readNeighbourBatch(std::span<const char> batch, const std::vector<Neighbour> &neighbours,
                        std::chrono::milliseconds maxAge, long ticksPerSecond,
                        std::vector<bool> &answered);

} // namespace netconfig::detail
