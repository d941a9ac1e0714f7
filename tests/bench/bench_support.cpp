#include "bench_support.h"

#include "rig.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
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

std::vector<std::string> childEnvironment(const std::string &platform, const std::string &display) {
    std::vector<std::string> environment;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (!text.starts_with("QT_QPA_PLATFORM=") && !text.starts_with("DISPLAY=") &&
            !text.starts_with("WAYLAND_DISPLAY=")) {
            environment.emplace_back(text);
        }
    }
    environment.push_back("QT_QPA_PLATFORM=" + platform);
    if (!display.empty()) {
        environment.push_back("DISPLAY=" + display);
    }
    return environment;
}

VirtualDisplay::VirtualDisplay() {
    auto [reading, writing] = childproc::makePipe();
    // Xvfb writes the display number it took to this descriptor once it accepts clients.
    child_ = childproc::spawn(
        {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
        {.out = childproc::Sink::DevNull,
         .err = childproc::Sink::DevNull,
         .passAs3 = writing.get()});
    writing.reset();
    std::string number;
    pollfd source{reading.get(), POLLIN, 0};
    char digit = 0;
    while (::poll(&source, 1, 10'000) > 0 && ::read(reading.get(), &digit, 1) == 1 &&
           digit != '\n') {
        number += digit;
    }
    if (digit != '\n' || number.empty()) {
        stop();
        throw std::runtime_error("Xvfb did not come up");
    }
    name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    stop();
}

void VirtualDisplay::stop() {
    ::kill(child_.pid, SIGTERM);
    childproc::waitFor(child_.pid);
}

std::unique_ptr<rig::Rig> addressedRig(const std::string &netshDir) {
    if (const std::string reason = rig::unavailableReason(); !reason.empty()) {
        std::fprintf(stderr, "cannot benchmark here: %s\n", reason.c_str());
        return nullptr;
    }
    const char *path = std::getenv("PATH");
    ::setenv("PATH", (netshDir + ':' + (path != nullptr ? path : "")).c_str(), 1);

    auto rig = std::make_unique<rig::Rig>();
    if (rig->runInPc({"ip", "addr", "add", "192.168.188.250/24", "dev", rig::Rig::pcInterface})
            .status != 0) {
        throw std::runtime_error("cannot give pc0 its address");
    }
    return rig;
}

int compareOnPlatforms(const std::string &netshDir, const std::string &heading,
                       const PlatformComparison &compare) {
    const std::unique_ptr<rig::Rig> rig = addressedRig(netshDir);
    if (!rig) {
        return 1;
    }
    std::printf("%s\n", heading.c_str());
    {
        const rig::ScopedNamespace inside(rig->pcNamespace());
        compare("offscreen", childEnvironment("offscreen", ""));
    }

    std::optional<VirtualDisplay> display;
    std::string why;
    try {
        display.emplace();
    } catch (const std::exception &error) {
        why = error.what();
    }
    if (!display) {
        std::printf("  xcb on Xvfb: skipped, %s\n", why.c_str());
        return 0;
    }
    const rig::ScopedNamespace inside(rig->pcNamespace());
    compare("xcb on Xvfb " + display->name(), childEnvironment("xcb", display->name()));
    return 0;
}

void measureIdle(int seconds) {
    struct Usage {
        double cpuMilliseconds;
        long wakeups;
    };
    const auto usage = [] {
        rusage self{};
        ::getrusage(RUSAGE_SELF, &self);
        const auto ms = [](const timeval &time) {
            return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
        };
        return Usage{ms(self.ru_utime) + ms(self.ru_stime), self.ru_nvcsw};
    };
    QTimer::singleShot(std::chrono::seconds(IDLE_SETTLE_SECONDS), [seconds, usage] {
        const Usage start = usage();
        QTimer::singleShot(std::chrono::seconds(seconds), [start, usage] {
            const Usage end = usage();
            std::printf("idle %.3f %ld\n", end.cpuMilliseconds - start.cpuMilliseconds,
                        end.wakeups - start.wakeups);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    });
}

} // namespace bench
