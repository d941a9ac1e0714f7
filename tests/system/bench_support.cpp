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

namespace {

double millisecondsOf(const std::function<void()> &work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

} // namespace

Comparison compareInTurns(int runs, const std::function<void()> &first,
                          const std::function<void()> &second) {
    std::vector<double> firsts;
    std::vector<double> seconds;
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        firsts.push_back(millisecondsOf(first));
        seconds.push_back(millisecondsOf(second));
        ratios.push_back(firsts.back() / seconds.back());
    }
    return {median(firsts), median(seconds), median(ratios)};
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
