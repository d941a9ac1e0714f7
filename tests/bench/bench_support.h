#pragma once

// Measuring helpers the benchmarks share.

#include "child_process.h"
#include "rig.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bench {

/// The median wall time of runs calls of work, in milliseconds.
double medianMilliseconds(int runs, const std::function<void()> &work);

/// The median of values, which must not be empty.
double median(std::vector<double> values);

/// Measurements of two sides taken as pairs, A then B, A then B, ...
struct Pairs {
    std::vector<double> a;
    std::vector<double> b;

    /// b / a of each pair, in run order.
    std::vector<double> ratios() const;
};

/// Wall times in milliseconds of pairs calls of a and of b, alternating, so that both sides see
/// the same machine: a load that comes and goes hits both alike. The side that goes first
/// changes from pair to pair (a b, b a, a b, ...): whatever a run leaves behind for the next one
/// to pay, such as the kernel's deferred work after an address change, falls on both alike.
Pairs alternate(int pairs, const std::function<void()> &a, const std::function<void()> &b);

/// Prints one table row: label, both medians with unit, the median of the pairs' ratios and
/// every pair's ratio.
void printPairs(const std::string &label, const Pairs &pairs, const char *unit);

/// The heading that goes with printPairs rows.
void printPairsHeading(const std::string &labelHeading, const char *a, const char *b);

/// CLOCK_MONOTONIC in nanoseconds: one clock for every process of the machine, so a reading
/// passed from a parent to its child measures the child's start.
std::int64_t monotonicNanoseconds();

/// VmRSS and VmHWM of this process, in kB.
std::pair<long, long> residentKilobytes();

/// Runs argv (looked up on PATH) with its output thrown away, in the calling thread's network
/// namespace, and returns its peak resident memory in kB; throws when it fails.
long peakKilobytesOfRun(const std::vector<std::string> &argv);

/// This process's environment with the platform (and display) for the children.
std::vector<std::string> childEnvironment(const std::string &platform, const std::string &display);

/// An Xvfb server on a free display, reachable through local sockets only, for the xcb runs.
class VirtualDisplay {
public:
    /// Throws std::runtime_error when Xvfb does not come up.
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    const std::string &name() const { return name_; }

private:
    void stop();

    childproc::Child child_;
    std::string name_;
};

/// A rig whose pc0 holds 192.168.188.250/24, with netshDir first on PATH for the netsh runs of
/// the window under test. Where no rig can be made here, says why on stderr and returns none.
std::unique_ptr<rig::Rig> addressedRig(const std::string &netshDir);

/// What a window benchmark compares on one platform: label names it, environment is the
/// children's.
using PlatformComparison =
    std::function<void(const std::string &label, const std::vector<std::string> &environment)>;

/// Runs compare inside the pc namespace of a rig whose pc0 holds 192.168.188.250/24, with
/// netshDir first on PATH: offscreen, then, when Xvfb comes up, on xcb. Prints heading first.
/// Returns the program's exit status: 1 where no rig can be made here.
int compareOnPlatforms(const std::string &netshDir, const std::string &heading,
                       const PlatformComparison &compare);

/// For a window that is to sit idle: once its event loop has run for IDLE_SETTLE_SECONDS, long
/// enough for any start-up to end, takes this process's CPU time (user and system, every
/// thread) and voluntary context switches (its wake-ups) over seconds, prints
/// "idle CPU_MS WAKEUPS" and ends the event loop. Call before the loop starts.
void measureIdle(int seconds);
inline constexpr int IDLE_SETTLE_SECONDS = 3;

} // namespace bench
