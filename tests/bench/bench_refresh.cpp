// Measures the window's refresh on a real kernel: MainWindow::updateInterfacesInfo, from the
// click to the rewritten entries, with 1, 8 and 32 interfaces, against one DHCP probe alone
// (hasDHCP on pc0, one netsh run) at the same size. The two alternate as pairs: probe,
// refresh, refresh, probe, probe, refresh, ... The window is built inside the rig's pc namespace
// under the offscreen platform, anew for each size, as it only has entries for the interfaces
// present when it was built. Prints medians and the ratio of each pair. Needs root; changes nothing
// outside the rig.

#include "bench_support.h"
#include "bench_window.h"
#include "browser.h"
#include "mainwindow.h"
#include "netconfig.h"
#include "rig.h"

#include <QRadioButton>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Keeps the event loop going until the window has finished what it runs.
void waitUntilIdle(const maro::MainWindow &window) {
    while (window.isBusy()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

int benchmark() {
    const std::unique_ptr<rig::Rig> rig = bench::addressedRig(NETSH_DIR);
    if (!rig) {
        return 1;
    }
    const rig::ScopedNamespace inside(rig->pcNamespace());
    const netconfig::Host host = netconfig::systemHost();
    const QString probed = QString::fromLatin1(rig::Rig::pcInterface);
    constexpr int pairs = 41;

    std::printf("updateInterfacesInfo to the rewritten entries (B) against one hasDHCP probe "
                "(A), %d pairs, alternating\n",
                pairs);
    bench::printPairsHeading("interfaces", "probe (A)", "refresh (B)");
    int interfaces = 1;
    for (const int wanted : {1, 8, 32}) {
        if (wanted > interfaces) {
            rig->addExtraInterfaces(wanted - interfaces);
            interfaces = wanted;
        }
        maro::MainWindow window(host, maro::openInBrowser);
        window.show();
        waitUntilIdle(window);
        const auto entries = window.findChildren<QRadioButton *>().size();
        if (entries != wanted) {
            throw std::runtime_error("the window has " + std::to_string(entries) +
                                     " entries, expected " + std::to_string(wanted));
        }
        // The texts are the same on every run, so the refresh leaves nothing to repaint.
        const bench::Pairs times = bench::alternate(
            pairs, [&] { netconfig::hasDHCP(host, probed); },
            [&] {
                window.updateInterfacesInfo();
                waitUntilIdle(window);
            });
        bench::printPairs(std::to_string(wanted), times, "ms");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    return bench::runOffscreen(argc, argv, "bench_refresh", benchmark);
}
