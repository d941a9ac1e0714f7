#include "bench_support.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
        if (i % 2 == 0) {
            result.a.push_back(milliseconds(a));
            result.b.push_back(milliseconds(b));
        } else {
            result.b.push_back(milliseconds(b));
            result.a.push_back(milliseconds(a));
        }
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

namespace {

// VmRSS and VmHWM from a /proc/PID/status file, in kB.
std::pair<long, long> residentKilobytesIn(const std::string &statusFile) {
    std::ifstream status(statusFile);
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

} // namespace

std::pair<long, long> residentKilobytes() {
    return residentKilobytesIn("/proc/self/status");
}

// The child's own VmHWM, read as it exits. Its ru_maxrss would not do: the kernel counts the
// memory a child had before its exec, and a child that shares or copies this process's memory
// until then starts out as large as the benchmark itself.
long peakKilobytesOfRun(const std::vector<std::string> &argv) {
    std::vector<std::string> texts = argv;
    std::vector<char *> args;
    for (std::string &text : texts) {
        args.push_back(text.data());
    }
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("cannot fork for " + argv[0]);
    }
    if (pid == 0) {
        // Stops at its exec, before the program has touched any memory of its own.
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd) {
            ::dup2(null, fd);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    const auto waitFor = [pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    };
    int status = waitFor();
    if (!WIFSTOPPED(status)) {
        throw std::runtime_error("cannot start " + argv[0]);
    }
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
    long peak = -1;
    int signal = 0;
    for (;;) {
        ::ptrace(PTRACE_CONT, pid, nullptr, signal);
        status = waitFor();
        if (!WIFSTOPPED(status)) {
            break;
        }
        signal = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            peak = residentKilobytesIn("/proc/" + std::to_string(pid) + "/status").second;
        } else if (WSTOPSIG(status) != SIGTRAP) {
            signal = WSTOPSIG(status);
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || peak < 0) {
        throw std::runtime_error(argv[0] + " failed");
    }
    return peak;
}

} // namespace bench
