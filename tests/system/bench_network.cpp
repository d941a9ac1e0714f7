// Measures, inside a throw-away rig, what the configurator pays on a real kernel:
//   - one add plus delete of an address through the Linux netsh, against the same through
//     `ip addr add` / `ip addr del`, as a ratio;
//   - getNetInterfacesInfos with 1, 8 and 32 interfaces (one netsh probe each);
//   - with --baseline NETSH, the same add plus delete through this netsh and through another
//     build of it (an earlier commit's), in turns: the path without NetworkManager, before and
//     after;
//   - beside a real NetworkManager that manages the interface: add plus delete through netsh
//     against the same change through nmcli, in turns, and show config through NM.
// Prints medians over repeated runs. Needs root; changes nothing outside the rigs.

#include "bench_support.h"
#include "netconfig.h"
#include "rig.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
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

void printComparison(const char *first, const char *second, const bench::Comparison &c) {
    std::printf("  %-34s %8.2f ms\n", first, c.first);
    std::printf("  %-34s %8.2f ms\n", second, c.second);
    std::printf("  %-34s %8.2f\n\n", "ratio, median of turns", c.ratio);
}

std::function<void()> addAndDelete(const std::string &netsh, const std::string &ifname) {
    return [=] {
        runOrThrow({netsh, "interface", "ip", "add", "address", ifname, "192.168.188.250",
                    "255.255.255.0"});
        runOrThrow({netsh, "interface", "ip", "delete", "address", ifname, "192.168.188.250"});
    };
}

// What a user (or script) types for the same change: nmcli changes the profile in memory and
// has NM apply it, but does not wait for the kernel to show the result.
void nmcliAddAndDelete() {
    for (const char *change : {"+ipv4.addresses", "-ipv4.addresses"}) {
        runOrThrow({"nmcli", "connection", "modify", "--temporary", "Wired pc0", change,
                    "192.168.188.250/24"});
        runOrThrow({"nmcli", "device", "reapply", "pc0"});
    }
}

void benchBesideNetworkManager(const std::string &netsh, int runs) {
    if (const std::string reason = rig::networkManagerUnavailableReason(); !reason.empty()) {
        std::printf("beside NetworkManager: skipped, %s\n", reason.c_str());
        return;
    }
    const rig::Rig desktop({.networkManager = true});
    const rig::ScopedNamespace inside(desktop.pcNamespace());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", QByteArray::fromStdString(desktop.busAddress()));
    const std::string ifname = rig::Rig::pcInterface;

    std::printf("beside NetworkManager managing %s: add + delete, median of %d\n", ifname.c_str(),
                runs);
    printComparison("netsh through NM (waits for NM)", "nmcli modify + reapply",
                    bench::compareInTurns(runs, addAndDelete(netsh, ifname), nmcliAddAndDelete));
    const double shown = bench::medianMilliseconds(runs, [&] {
        runOrThrow({netsh, "interface", "ip", "show", "config", ifname});
    });
    std::printf("  %-34s %8.2f ms\n", "netsh show config through NM", shown);
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The runner logs every command; a benchmark wants its own lines only.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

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
    qputenv("PATH", QByteArray(NETSH_DIR) + ':' + qgetenv("PATH"));

    rig::Rig rig;
    const rig::ScopedNamespace inside(rig.pcNamespace());
    const std::string ifname = rig::Rig::pcInterface;
    constexpr int runs = 41;

    const double throughNetsh = bench::medianMilliseconds(runs, [&] {
        runOrThrow({netsh, "interface", "ip", "add", "address", ifname, "192.168.188.250",
                    "255.255.255.0"});
        runOrThrow({netsh, "interface", "ip", "delete", "address", ifname, "192.168.188.250"});
    });
    const double throughIp = bench::medianMilliseconds(runs, [&] {
        runOrThrow({"ip", "addr", "add", "192.168.188.250/24", "dev", ifname});
        runOrThrow({"ip", "addr", "del", "192.168.188.250/24", "dev", ifname});
    });
    std::printf("add + delete, median of %d\n", runs);
    std::printf("  netsh              %8.2f ms\n", throughNetsh);
    std::printf("  ip addr add/del    %8.2f ms\n", throughIp);
    std::printf("  ratio netsh / ip   %8.2f\n\n", throughNetsh / throughIp);

    if (!baseline.empty()) {
        std::printf("without NetworkManager: add + delete, median of %d\n", runs);
        printComparison("this netsh", "baseline netsh",
                        bench::compareInTurns(runs, addAndDelete(netsh, ifname),
                                              addAndDelete(baseline, ifname)));
    }

    runOrThrow({"ip", "addr", "add", "192.168.188.250/24", "dev", ifname});
    const netconfig::Host host = netconfig::systemHost();
    std::printf("getNetInterfacesInfos, median of %d\n", runs);
    int interfaces = 1;
    for (const int wanted : {1, 8, 32}) {
        if (wanted > interfaces) {
            rig.addExtraInterfaces(wanted - interfaces);
            interfaces = wanted;
        }
        const auto infos = netconfig::getNetInterfacesInfos(host).first;
        if (infos.size() != wanted) {
            std::fprintf(stderr, "expected %d interfaces, listed %lld\n", wanted,
                         static_cast<long long>(infos.size()));
            return 1;
        }
        const double ms =
            bench::medianMilliseconds(runs, [&] { netconfig::getNetInterfacesInfos(host); });
        std::printf("  %2d interfaces      %8.2f ms  (%.2f ms each)\n", wanted, ms, ms / wanted);
    }
    std::printf("\n");
    benchBesideNetworkManager(netsh, runs);
    return 0;
}
