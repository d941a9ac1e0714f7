// Measures the configurator's start-up on a real kernel: the time from process start to the
// first paint event of its window, against a bare Qt window with one label (bench_bare_window),
// and the resident memory of both at that moment. Each side runs as its own process, as pairs
// (bare, configurator, bare, configurator, ...), under the offscreen platform and, when Xvfb is
// installed, under xcb on an Xvfb server of this run's own. Prints medians and the ratio of
// each pair. Needs root; changes nothing outside the rig.
//
// The configurator's side is this program again, started as `bench_startup --configurator`: it
// goes through the program's own start-up (the elevation check, then runWindow with the real
// interface query, runner and browser launcher), so it names the application, loads the icon
// and logo and probes every interface through the Linux netsh as the installed program does.
// It runs inside the rig's pc namespace, where pc0 carries one address, so the window lists
// exactly one interface.

#include "bench_support.h"
#include "browser.h"
#include "netconfig.h"
#include "rig.h"
#include "startup.h"

#include <QApplication>
#include <QEvent>
#include <QRadioButton>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

namespace {

// Process start is the moment the driver spawns a child: it reads CLOCK_MONOTONIC right before
// posix_spawn and passes the reading as the child's last argument, and the child reads the same
// clock at its first paint. CLOCK_MONOTONIC is one clock for every process of the machine (no
// time namespace is involved), so the difference covers exec, loading the shared libraries,
// static initialisation and everything up to the paint. The start time in /proc/self/stat
// (field 22) would need no parent, but it counts in clock ticks of 10 ms, too coarse for
// start-ups of some tens of milliseconds.
using Nanoseconds = std::int64_t;
using bench::monotonicNanoseconds;
using bench::residentKilobytes;

// Catches the first paint event of a top-level window, prints
// "first-paint MS RSS_KB PEAK_KB ENTRIES" and ends the event loop.
class FirstPaintReporter : public QObject {
public:
    explicit FirstPaintReporter(Nanoseconds spawned) : spawned_(spawned) {}

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!reported_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow()) {
            const Nanoseconds painted = monotonicNanoseconds();
            reported_ = true;
            const auto [rss, peak] = residentKilobytes();
            const auto entries = watched->findChildren<QRadioButton *>().size();
            std::printf("first-paint %.3f %ld %ld %lld\n",
                        static_cast<double>(painted - spawned_) / 1e6, rss, peak,
                        static_cast<long long>(entries));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Nanoseconds spawned_;
    bool reported_ = false;
};

// The configurator's side, started as main.cpp starts the program; Qt sees the program name
// alone, as in a start without arguments. Without root it asks for no elevated instance and
// says why instead.
int runConfigurator(char *program, Nanoseconds spawned) {
    maro::Elevation elevation = maro::systemElevation();
    elevation.relaunchElevated = [] { std::fprintf(stderr, "the configurator needs root\n"); };
    return maro::startUp(elevation, [program, spawned] {
        int qtArgc = 1;
        char *qtArgv[] = {program, nullptr};
        QApplication application(qtArgc, qtArgv);
        FirstPaintReporter reporter(spawned);
        application.installEventFilter(&reporter);
        return maro::runWindow(netconfig::systemHost(), maro::openInBrowser);
    });
}

struct FirstPaint {
    double milliseconds = 0;
    long rssKilobytes = 0;
    long peakKilobytes = 0;
    long long entries = -1; ///< the window's interface entries; -1 for the bare window
};

constexpr int childTimeoutMs = 30'000;

std::vector<char *> pointers(std::vector<std::string> &texts) {
    std::vector<char *> result;
    for (std::string &text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

// Starts argv plus the spawn time, in the calling thread's network namespace, and waits for its
// report. Throws with the child's output when it reports nothing or fails.
FirstPaint startAndWait(std::vector<std::string> argv, std::vector<std::string> environment) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    std::vector<char *> envp = pointers(environment);

    argv.push_back(std::to_string(monotonicNanoseconds()));
    std::vector<char *> args = pointers(argv);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (error != 0) {
        ::close(ends[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }

    std::string output;
    const Nanoseconds deadline = monotonicNanoseconds() + Nanoseconds{childTimeoutMs} * 1'000'000;
    bool timedOut = false;
    for (;;) {
        const auto left = static_cast<int>((deadline - monotonicNanoseconds()) / 1'000'000);
        pollfd source{ends[0], POLLIN, 0};
        const int ready = ::poll(&source, 1, std::max(left, 0));
        if (ready == 0) {
            timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        char buffer[4096];
        const ssize_t count = ready > 0 ? ::read(ends[0], buffer, sizeof buffer) : -1;
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        output.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    std::istringstream lines(output);
    std::string line;
    std::optional<FirstPaint> result;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string marker;
        FirstPaint paint;
        if (words >> marker >> paint.milliseconds >> paint.rssKilobytes >> paint.peakKilobytes &&
            marker == "first-paint") {
            words >> paint.entries;
            result = paint;
        }
    }
    if (timedOut || !result || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(argv[0] + (timedOut ? " did not paint in time" : " failed") +
                                 ", its output:\n" + output);
    }
    return *result;
}

// This process's environment with the platform (and display) for the children.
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

// An Xvfb server on a free display, reachable through local sockets only, for the xcb runs.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int ends[2];
        if (::pipe(ends) != 0) {
            throw std::runtime_error("pipe failed");
        }
        ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
        // Xvfb writes the display number it took to this descriptor once it accepts clients.
        std::vector<std::string> argv{"Xvfb",      "-displayfd", std::to_string(ends[1]),
                                      "-screen",   "0",          "1280x1024x24",
                                      "-nolisten", "tcp"};
        std::vector<char *> args = pointers(argv);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int error = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (error != 0) {
            ::close(ends[0]);
            throw std::runtime_error("no Xvfb on PATH");
        }
        std::string number;
        pollfd source{ends[0], POLLIN, 0};
        char digit = 0;
        while (::poll(&source, 1, 10'000) > 0 && ::read(ends[0], &digit, 1) == 1 && digit != '\n') {
            number += digit;
        }
        ::close(ends[0]);
        if (digit != '\n' || number.empty()) {
            stop();
            throw std::runtime_error("Xvfb did not come up");
        }
        name_ = ":" + number;
    }
    ~VirtualDisplay() { stop(); }
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    const std::string &name() const { return name_; }

private:
    void stop() {
        ::kill(pid_, SIGTERM);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }

    pid_t pid_ = 0;
    std::string name_;
};

void compare(const char *platformLabel, const std::vector<std::string> &environment, int pairs) {
    const std::vector<std::string> configurator{
        std::filesystem::read_symlink("/proc/self/exe").string(), "--configurator"};
    const std::vector<std::string> bare{BARE_WINDOW_PATH};
    // One pair unmeasured, so neither side pays for loading its libraries from disk.
    startAndWait(bare, environment);
    startAndWait(configurator, environment);
    // A is the bare window, B the configurator: bare, configurator, bare, configurator, ...
    bench::Pairs times;
    bench::Pairs resident;
    bench::Pairs peak;
    constexpr double kib = 1024.0;
    for (int i = 0; i < pairs; ++i) {
        const FirstPaint bareRun = startAndWait(bare, environment);
        const FirstPaint configuratorRun = startAndWait(configurator, environment);
        if (configuratorRun.entries != 1) {
            throw std::runtime_error("the window listed " +
                                     std::to_string(configuratorRun.entries) +
                                     " interfaces instead of pc0 alone");
        }
        times.a.push_back(bareRun.milliseconds);
        times.b.push_back(configuratorRun.milliseconds);
        resident.a.push_back(static_cast<double>(bareRun.rssKilobytes) / kib);
        resident.b.push_back(static_cast<double>(configuratorRun.rssKilobytes) / kib);
        peak.a.push_back(static_cast<double>(bareRun.peakKilobytes) / kib);
        peak.b.push_back(static_cast<double>(configuratorRun.peakKilobytes) / kib);
    }
    std::printf("  %s\n", platformLabel);
    bench::printPairsHeading("", "bare (A)", "configurator (B)");
    bench::printPairs("first paint", times, "ms");
    bench::printPairs("VmRSS at first paint", resident, "MiB");
    bench::printPairs("VmHWM (peak)", peak, "MiB");
}

int runDriver() {
    if (const std::string reason = rig::unavailableReason(); !reason.empty()) {
        std::fprintf(stderr, "cannot benchmark here: %s\n", reason.c_str());
        return 1;
    }
    const char *path = std::getenv("PATH");
    ::setenv("PATH", (std::string(NETSH_DIR) + ':' + (path != nullptr ? path : "")).c_str(), 1);

    rig::Rig rig;
    if (rig.runInPc({"ip", "addr", "add", "192.168.188.250/24", "dev", rig::Rig::pcInterface})
            .status != 0) {
        throw std::runtime_error("cannot give pc0 its address");
    }
    constexpr int runs = 21;
    std::printf("process start to first paint, bare Qt window (A) against the configurator (B), "
                "%d pairs, alternating\n",
                runs);
    {
        const rig::ScopedNamespace inside(rig.pcNamespace());
        compare("offscreen", childEnvironment("offscreen", ""), runs);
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
    const rig::ScopedNamespace inside(rig.pcNamespace());
    compare(("xcb on Xvfb " + display->name()).c_str(), childEnvironment("xcb", display->name()),
            runs);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--configurator") {
        return runConfigurator(argv[0], std::stoll(argv[2]));
    }
    try {
        return runDriver();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_startup: %s\n", error.what());
        return 1;
    }
}
