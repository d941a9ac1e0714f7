#pragma once

// Measuring helpers the benchmarks share.

#include <cstdint>
#include <functional>
#include <utility>

namespace bench {

/// The median wall time of runs calls of work, in milliseconds.
double medianMilliseconds(int runs, const std::function<void()> &work);

/// CLOCK_MONOTONIC in nanoseconds: one clock for every process of the machine, so a reading
/// passed from a parent to its child measures the child's start.
std::int64_t monotonicNanoseconds();

/// VmRSS and VmHWM of this process, in kB.
std::pair<long, long> residentKilobytes();

} // namespace bench
