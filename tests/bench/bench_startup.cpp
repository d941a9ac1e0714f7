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
#include "child_process.h"
#include "netconfig.h"
#include "startup.h"

#include <QApplication>
#include <QEvent>
#include <QRadioButton>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Process start is the moment the driver spawns a child: it reads CLOCK_MONOTONIC right before
// posix_spawn and passes the reading as the child's last argument, and the child reads the same
// clock at its first paint. CLOCK_MONOTONIC is one clock for every process of the machine (no
// time namespace is involved), so the difference covers exec, loading the shared libraries,
// static initialisation and everything up to the paint. The start time in /proc/self/stat
// (field 22) would need no parent, but it counts in clock ticks of 10 ms, too coarse for
// start-ups of some tens of milliseconds.
using Nanoseconds = std::int64_t;
using bench::childEnvironment;
using bench::monotonicNanoseconds;
using bench::residentKilobytes;
using bench::VirtualDisplay;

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

// Starts argv plus the spawn time, in the calling thread's network namespace, and waits for its
// report. Throws with the child's output when it reports nothing or fails.
FirstPaint startAndWait(std::vector<std::string> argv, std::vector<std::string> environment) {
    argv.push_back(std::to_string(monotonicNanoseconds()));
    childproc::Child child = childproc::spawn(
        argv, {.err = childproc::Sink::IntoOut, .environment = std::move(environment)});
    const childproc::Finished finished =
        childproc::finish(child, std::chrono::milliseconds(childTimeoutMs));
    const std::string &output = finished.out;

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
    if (finished.timedOut || !result || finished.status != 0) {
        throw std::runtime_error(argv[0] +
                                 (finished.timedOut ? " did not paint in time" : " failed") +
                                 ", its output:\n" + output);
    }
    return *result;
}

void compare(const std::string &platformLabel, const std::vector<std::string> &environment,
             int pairs) {
    const std::vector<std::string> configurator{
        std::filesystem::read_symlink("/proc/self/exe").string(), "--configurator"};
    const std::vector<std::string> bare{BARE_WINDOW_PATH};
    // One pair unmeasured, so neither side pays for loading its libraries from disk.
    startAndWait(bare, environment);
    startAndWait(configurator, environment);
    // A is the bare window, B the configurator, the first of a pair changing as
    // bench::alternate has it: bare, configurator, configurator, bare, bare, ...
    bench::Pairs times;
    bench::Pairs resident;
    bench::Pairs peak;
    constexpr double kib = 1024.0;
    for (int i = 0; i < pairs; ++i) {
        const bool bareFirst = i % 2 == 0;
        const FirstPaint first = startAndWait(bareFirst ? bare : configurator, environment);
        const FirstPaint second = startAndWait(bareFirst ? configurator : bare, environment);
        const FirstPaint &bareRun = bareFirst ? first : second;
        const FirstPaint &configuratorRun = bareFirst ? second : first;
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
    std::printf("  %s\n", platformLabel.c_str());
    bench::printPairsHeading("", "bare (A)", "configurator (B)");
    bench::printPairs("first paint", times, "ms");
    bench::printPairs("VmRSS at first paint", resident, "MiB");
    bench::printPairs("VmHWM (peak)", peak, "MiB");
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--configurator") {
        return runConfigurator(argv[0], std::stoll(argv[2]));
    }
    try {
        constexpr int runs = 41;
        return bench::compareOnPlatforms(
            NETSH_DIR,
            "process start to first paint, bare Qt window (A) against the configurator (B), " +
                std::to_string(runs) + " pairs, alternating",
            [](const std::string &label, const std::vector<std::string> &environment) {
                compare(label, environment, runs);
            });
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_startup: %s\n", error.what());
        return 1;
    }
}
