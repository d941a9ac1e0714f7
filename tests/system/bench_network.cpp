// Measures, inside a throw-away rig, what the Linux netsh costs on a real kernel against
// iproute2's ip doing the same, as pairs (ip, netsh, ip, netsh, ...):
//   - one add plus delete of an address: `netsh interface ip add/delete address` against
//     `ip addr add` / `ip addr del`;
//   - the DHCP probe: `netsh interface ip show config pc0` against `ip -4 addr show dev pc0`;
//   - the peak resident memory of each of those runs.
// Prints medians and the ratio of each pair. Needs root; changes nothing outside the rig.

#include "bench_support.h"
#include "rig.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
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

int benchmark() {
    if (const std::string reason = rig::unavailableReason(); !reason.empty()) {
        std::fprintf(stderr, "cannot benchmark here: %s\n", reason.c_str());
        return 1;
    }
    const std::string netsh = NETSH_PATH;
    rig::Rig rig;
    const rig::ScopedNamespace inside(rig.pcNamespace());
    const std::string ifname = rig::Rig::pcInterface;
    constexpr int pairs = 41;

    const std::vector<std::vector<std::string>> netshAddDelete{
        {netsh, "interface", "ip", "add", "address", ifname, "192.168.188.250", "255.255.255.0"},
        {netsh, "interface", "ip", "delete", "address", ifname, "192.168.188.250"}};
    const std::vector<std::vector<std::string>> ipAddDelete{
        {"ip", "addr", "add", "192.168.188.250/24", "dev", ifname},
        {"ip", "addr", "del", "192.168.188.250/24", "dev", ifname}};
    const auto runAll = [](const std::vector<std::vector<std::string>> &commands) {
        return [&commands] {
            for (const std::vector<std::string> &command : commands) {
                runOrThrow(command);
            }
        };
    };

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
    return 0;
}

} // namespace

int main() {
    try {
        return benchmark();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_network: %s\n", error.what());
        return 1;
    }
}
