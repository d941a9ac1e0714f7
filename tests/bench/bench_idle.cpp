// Measures what the configurator costs while nothing changes: the CPU time (user and system,
// every thread) and the wake-ups (voluntary context switches) of its window idle for 30 s,
// against a bare Qt window with one label (bench_bare_window) idle as long; the goal is a ratio
// of at most 1.1. Both count from IDLE_SETTLE_SECONDS after their start, once the window's
// start-up and its DHCP probes are over, and a pair's two sides idle side by side, so that both
// see the same machine. Under the offscreen platform and, when Xvfb is installed, under xcb on
// an Xvfb server of this run's own. Needs root; changes nothing outside the rig.
//
// Neither side has anything to wake for between its two readings: the configurator empties Qt's
// pixmap cache, which the style fills when it draws a button and which would trim itself on a
// 30-s timer, before its event loop waits. What each side costs is then the wake-up that ends
// its own measurement, one each; a wake-up in B beyond that one is the configurator's.
//
// The configurator's side is this program again, `bench_idle --configurator SECONDS`, through
// the program's own start-up (see bench_startup), with the real interface query, runner and
// watch on the interfaces, inside the rig's pc namespace, where pc0 carries one address.
//
//   bench_idle [SECONDS]   SECONDS defaults to 30

#include "bench_support.h"
#include "browser.h"
#include "child_process.h"
#include "netconfig.h"
#include "startup.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int PAIRS = 5;

int runConfigurator(char *program, int seconds) {
    maro::Elevation elevation = maro::systemElevation();
    elevation.relaunchElevated = [] { std::fprintf(stderr, "the configurator needs root\n"); };
    return maro::startUp(elevation, [program, seconds] {
        int qtArgc = 1;
        char *qtArgv[] = {program, nullptr};
        QApplication application(qtArgc, qtArgv);
        bench::measureIdle(seconds);
        return maro::runWindow(netconfig::systemHost(), maro::openInBrowser);
    });
}

struct Idle {
    double cpuMilliseconds = 0;
    double wakeups = 0;
};

Idle readIdle(childproc::Child &child, const std::string &name, int seconds) {
    const childproc::Finished finished =
        childproc::finish(child, std::chrono::seconds(bench::IDLE_SETTLE_SECONDS + seconds + 30));
    std::istringstream lines(finished.out);
    std::optional<Idle> result;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string marker;
        Idle idle;
        if (words >> marker >> idle.cpuMilliseconds >> idle.wakeups && marker == "idle") {
            result = idle;
        }
    }
    if (finished.timedOut || !result || finished.status != 0) {
        throw std::runtime_error(name + (finished.timedOut ? " did not end in time" : " failed") +
                                 ", its output:\n" + finished.out);
    }
    return *result;
}

void compare(const std::string &platformLabel, const std::vector<std::string> &environment,
             int seconds) {
    const std::string duration = std::to_string(seconds);
    const std::vector<std::string> configurator{
        std::filesystem::read_symlink("/proc/self/exe").string(), "--configurator", duration};
    const std::vector<std::string> bare{BARE_WINDOW_PATH, "--idle", duration};
    const childproc::SpawnOptions options{.err = childproc::Sink::IntoOut,
                                          .environment = environment};
    bench::Pairs cpu;
    bench::Pairs wakeups;
    for (int i = 0; i < PAIRS; ++i) {
        childproc::Child bareChild = childproc::spawn(bare, options);
        childproc::Child configuratorChild = childproc::spawn(configurator, options);
        const Idle bareRun = readIdle(bareChild, "the bare window", seconds);
        const Idle configuratorRun = readIdle(configuratorChild, "the configurator", seconds);
        cpu.a.push_back(bareRun.cpuMilliseconds);
        cpu.b.push_back(configuratorRun.cpuMilliseconds);
        wakeups.a.push_back(bareRun.wakeups);
        wakeups.b.push_back(configuratorRun.wakeups);
    }
    std::printf("  %s\n", platformLabel.c_str());
    bench::printPairsHeading("", "bare (A)", "configurator (B)");
    bench::printPairs("CPU time", cpu, "ms");
    bench::printPairs("wake-ups", wakeups, "");
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--configurator") {
        return runConfigurator(argv[0], std::stoi(argv[2]));
    }
    try {
        const int seconds = argc == 2 ? std::stoi(argv[1]) : 30;
        return bench::compareOnPlatforms(
            NETSH_DIR,
            std::to_string(seconds) + " s idle, bare Qt window (A) against the configurator (B), " +
                std::to_string(PAIRS) + " pairs side by side",
            [seconds](const std::string &label, const std::vector<std::string> &environment) {
                compare(label, environment, seconds);
            });
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_idle: %s\n", error.what());
        return 1;
    }
}
