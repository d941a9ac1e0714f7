#include "bench_support.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace bench {

namespace {

double milliseconds(const std::function<void()> &work) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

double medianMilliseconds(int runs, const std::function<void()> &work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        times.push_back(milliseconds(work));
    }
    return median(std::move(times));
}

double median(std::vector<double> values) {
    if (values.empty()) {
        throw std::invalid_argument("the median of nothing");
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

std::vector<double> Pairs::ratios() const {
    std::vector<double> result;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        result.push_back(b[i] / a[i]);
    }
    return result;
}

Pairs alternate(int pairs, const std::function<void()> &a, const std::function<void()> &b) {
    Pairs result;
    for (int i = 0; i < pairs; ++i) {
        result.a.push_back(milliseconds(a));
        result.b.push_back(milliseconds(b));
    }
    return result;
}

void printPairsHeading(const std::string &labelHeading, const char *a, const char *b) {
    std::printf("  %-22s %14s %14s %10s   B/A of each pair\n", labelHeading.c_str(), a, b,
                "B/A median");
}

void printPairs(const std::string &label, const Pairs &pairs, const char *unit) {
    const std::vector<double> ratios = pairs.ratios();
    std::printf("  %-22s %10.2f %-3s %10.2f %-3s %10.2f  ", label.c_str(), median(pairs.a), unit,
                median(pairs.b), unit, median(ratios));
    for (const double ratio : ratios) {
        std::printf(" %.2f", ratio);
    }
    std::printf("\n");
    std::fflush(stdout);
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

long peakKilobytesOfRun(const std::vector<std::string> &argv) {
    std::vector<std::string> texts = argv;
    std::vector<char *> args;
    for (std::string &text : texts) {
        args.push_back(text.data());
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("cannot start " + argv[0]);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(argv[0] + " failed");
    }
    return usage.ru_maxrss; // kB on Linux
}

} // namespace bench
