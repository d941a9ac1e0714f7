// Measures, inside a throw-away rig, what the configurator pays on a real kernel:
//   - one add plus delete of an address through the Linux netsh, against the same through
//     `ip addr add` / `ip addr del`, as a ratio;
//   - getNetInterfacesInfos with 1, 8 and 32 interfaces (one netsh probe each).
// Prints medians over repeated runs. Needs root; changes nothing outside the rig.

#include "bench_support.h"
#include "netconfig.h"
#include "rig.h"

#include <QCoreApplication>
#include <cstdio>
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

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The runner logs every command; a benchmark wants its own lines only.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    if (const std::string reason = rig::unavailableReason(); !reason.empty()) {
        std::fprintf(stderr, "cannot benchmark here: %s\n", reason.c_str());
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
    return 0;
}
