// Measures, inside throw-away rigs, what the Linux netsh costs on a real kernel, as pairs
// (A B, B A, A B, ...):
//   - one add plus delete of an address: `netsh interface ip add/delete address` against
//     `ip addr add` / `ip addr del`;
//   - the DHCP probe: `netsh interface ip show config pc0` against `ip -4 addr show dev pc0`;
//   - the peak resident memory of each of those runs;
//   - with --baseline NETSH, add plus delete through another build of netsh (an earlier
//     commit's) against this one: the path without NetworkManager, before and after;
//   - beside a real NetworkManager that manages the interface: the same change through nmcli
//     against netsh, and show config through NM.
// Prints medians and the ratio of each pair. Needs root; changes nothing outside the rigs.

#include "bench_support.h"
#include "rig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Runs argv to its end in the calling thread's network namespace; a failure ends the run.
void runOrThrow(const std::vector<std::string> &argv) {
    if (rig::run(argv).status != 0) {
        throw std::runtime_error("failed: " + argv[0] + " " + argv[1]);
    }
}

// Peak memory of the commands, as pairs of their largest runs.
bench::Pairs peakKilobytes(int pairs, const std::vector<std::vector<std::string>> &a,
                           const std::vector<std::vector<std::string>> &b) {
    const auto largest = [](const std::vector<std::vector<std::string>> &commands) {
        long peak = 0;
        for (const std::vector<std::string> &command : commands) {
            peak = std::max(peak, bench::peakKilobytesOfRun(command));
        }
        return static_cast<double>(peak) / 1024.0;
    };
    bench::Pairs result;
    for (int i = 0; i < pairs; ++i) {
        result.a.push_back(largest(a));
        result.b.push_back(largest(b));
    }
    return result;
}

// Fresh copies of two builds of netsh, side by side in a scratch folder, each named netsh. How
// a file came to be written (a linker's writes or a copy) changes how the kernel caches its
// pages and with them what starting it costs: here a build measured 1.04 times a copy of
// itself. Copied alike, the two differ only in what they are.
class SideBySide {
public:
    SideBySide(const std::string &baseline, const std::string &current) {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-netsh.XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch folder");
        }
        folder_ = pattern;
        baseline_ = copy(baseline, "baseline");
        current_ = copy(current, "current");
    }
    ~SideBySide() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    SideBySide(const SideBySide &) = delete;
    SideBySide &operator=(const SideBySide &) = delete;

    const std::string &baseline() const { return baseline_; }
    const std::string &current() const { return current_; }

private:
    std::string copy(const std::string &program, const char *side) const {
        const std::filesystem::path target = folder_ / side / "netsh";
        std::filesystem::create_directory(target.parent_path());
        std::filesystem::copy_file(program, target);
        return target;
    }

    std::filesystem::path folder_;
    std::string baseline_;
    std::string current_;
};

// What a user (or script) types for the same change: nmcli changes the profile in memory and
// has NM apply it, but does not wait for the kernel to show the result.
void nmcliAddAndDelete() {
    for (const char *change : {"+ipv4.addresses", "-ipv4.addresses"}) {
        runOrThrow({"nmcli", "connection", "modify", "--temporary", "Wired pc0", change,
                    "192.168.188.250/24"});
        runOrThrow({"nmcli", "device", "reapply", "pc0"});
    }
}

std::vector<std::vector<std::string>> addAndDelete(const std::string &netsh,
                                                   const std::string &ifname) {
    return {
        {netsh, "interface", "ip", "add", "address", ifname, "192.168.188.250", "255.255.255.0"},
        {netsh, "interface", "ip", "delete", "address", ifname, "192.168.188.250"}};
}

std::function<void()> runAll(const std::vector<std::vector<std::string>> &commands) {
    return [commands] {
        for (const std::vector<std::string> &command : commands) {
            runOrThrow(command);
        }
    };
}

void benchBesideNetworkManager(const std::string &netsh, int pairs) {
    if (const std::string reason = rig::networkManagerUnavailableReason(); !reason.empty()) {
        std::printf("beside NetworkManager: skipped, %s\n", reason.c_str());
        return;
    }
    const rig::Rig desktop({.networkManager = true});
    const rig::ScopedNamespace inside(desktop.pcNamespace());
    // netsh asks the rig's bus, never the host's.
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", desktop.busAddress().c_str(), 1);
    const std::string ifname = rig::Rig::pcInterface;

    std::printf("\nbeside NetworkManager managing %s: netsh (B), which waits for NM, against "
                "nmcli modify + reapply (A), %d pairs\n",
                ifname.c_str(), pairs);
    bench::printPairsHeading("", "nmcli (A)", "netsh (B)");
    bench::printPairs(
        "add + delete",
        bench::alternate(pairs, nmcliAddAndDelete, runAll(addAndDelete(netsh, ifname))), "ms");
    const double shown = bench::medianMilliseconds(pairs, [&] {
        runOrThrow({netsh, "interface", "ip", "show", "config", ifname});
    });
    std::printf("netsh show config through NM: %.2f ms\n", shown);
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

int benchmark(int argc, char **argv) {
    if (const std::string reason = rig::unavailableReason(); !reason.empty()) {
        std::fprintf(stderr, "cannot benchmark here: %s\n", reason.c_str());
        return 1;
    }
    std::string baseline;
    if (argc == 3 && std::strcmp(argv[1], "--baseline") == 0) {
        baseline = argv[2];
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: bench_network [--baseline NETSH]\n");
        return 1;
    }
    const std::string netsh = NETSH_PATH;
    rig::Rig rig;
    const rig::ScopedNamespace inside(rig.pcNamespace());
    const std::string ifname = rig::Rig::pcInterface;
    constexpr int pairs = 41;

    const std::vector<std::vector<std::string>> netshAddDelete = addAndDelete(netsh, ifname);
    const std::vector<std::vector<std::string>> ipAddDelete{
        {"ip", "addr", "add", "192.168.188.250/24", "dev", ifname},
        {"ip", "addr", "del", "192.168.188.250/24", "dev", ifname}};

    std::printf("the Linux netsh (B) against ip (A), %d pairs, alternating\n", pairs);
    bench::printPairsHeading("", "ip (A)", "netsh (B)");
    bench::printPairs("add + delete",
                      bench::alternate(pairs, runAll(ipAddDelete), runAll(netshAddDelete)), "ms");
    bench::printPairs("peak, add + delete", peakKilobytes(pairs, ipAddDelete, netshAddDelete),
                      "MiB");

    // The probe reads an interface that has an address, as the window's probes do.
    runOrThrow({"ip", "addr", "add", "192.168.188.250/24", "dev", ifname});
    const std::vector<std::vector<std::string>> netshShow{
        {netsh, "interface", "ip", "show", "config", ifname}};
    const std::vector<std::vector<std::string>> ipShow{{"ip", "-4", "addr", "show", "dev", ifname}};
    bench::printPairs("show config", bench::alternate(pairs, runAll(ipShow), runAll(netshShow)),
                      "ms");
    bench::printPairs("peak, show config", peakKilobytes(pairs, ipShow, netshShow), "MiB");
    runOrThrow({"ip", "addr", "del", "192.168.188.250/24", "dev", ifname});

    if (!baseline.empty()) {
        const SideBySide copies(baseline, netsh);
        std::printf("\nthis netsh (B) against the baseline netsh (A), without NetworkManager, "
                    "both run from fresh copies\n");
        bench::printPairsHeading("", "baseline (A)", "this (B)");
        bench::printPairs("add + delete",
                          bench::alternate(pairs, runAll(addAndDelete(copies.baseline(), ifname)),
                                           runAll(addAndDelete(copies.current(), ifname))),
                          "ms");
    }
    benchBesideNetworkManager(netsh, pairs);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    try {
        return benchmark(argc, argv);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_network: %s\n", error.what());
        return 1;
    }
}
