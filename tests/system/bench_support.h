#pragma once

// Measuring helpers the benchmarks share.

#include <cstdint>
#include <functional>
#include <utility>

namespace bench {

/// The median wall time of runs calls of work, in milliseconds.
double medianMilliseconds(int runs, const std::function<void()> &work);

/// Medians of two kinds of work measured in turns (first, second, first, ...), so that both
/// see the same machine load, and the median of the per-turn ratios first / second.
struct Comparison {
    double first = 0;
    double second = 0;
    double ratio = 0;
};
Comparison compareInTurns(int runs, const std::function<void()> &first,
                          const std::function<void()> &second);

/// CLOCK_MONOTONIC in nanoseconds: one clock for every process of the machine, so a reading
/// passed from a parent to its child measures the child's start.
std::int64_t monotonicNanoseconds();

/// VmRSS and VmHWM of this process, in kB.
std::pair<long, long> residentKilobytes();

} // namespace bench
