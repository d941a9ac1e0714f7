#include "bench_support.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

double medianMilliseconds(int runs, const std::function<void()> &work) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}

std::int64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

std::pair<long, long> residentKilobytes() {
    std::ifstream status("/proc/self/status");
    long rss = -1;
    long peak = -1;
    std::string line;
    while (std::getline(status, line)) {
        std::istringstream words(line);
        std::string label;
        words >> label;
        if (label == "VmRSS:") {
            words >> rss;
        } else if (label == "VmHWM:") {
            words >> peak;
        }
    }
    return {rss, peak};
}

} // namespace bench
