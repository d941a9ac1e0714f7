// Measures Connect to AP where the access point has moved within the interface's subnet: from
// MainWindow::launchWebBrowser to the status line naming the find (B), against the report that
// nothing answers as it comes without a search of the link (A), on a real kernel. The access
// point answers at 192.168.188.1 of the rig, so nothing answers at 192.168.188.253 in both. The
// two alternate as pairs; prints medians and the ratio of each pair. Needs root; changes nothing
// outside the rig.

#include "bench_support.h"
#include "bench_window.h"
#include "mainwindow.h"
#include "netconfig.h"
#include "rig.h"

#include <QLabel>
#include <QLineEdit>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

const QString NOTHING = QStringLiteral(
    "Nothing answers at 192.168.188.253 on pc0: is the access point on and plugged in?");
const QString FOUND = QStringLiteral("Nothing at 192.168.188.253, but a web page at 192.168.188.1, "
                                     "now in Access Point IP: press Connect to AP.");

/// The window, its browser a stand-in that opens nothing.
std::unique_ptr<maro::MainWindow> openWindow(const netconfig::Host &host) {
    auto window = std::make_unique<maro::MainWindow>(host, [](const QString &) { return true; });
    window->show();
    while (window->isBusy()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return window;
}

/// Connect to AP at 192.168.188.253, as pressed the first time, until the status line says
/// expected. The kernel forgets its neighbours first: an address it is still failing to resolve
/// from the run before would fail the new attempt early.
void connect(maro::MainWindow &window, const QString &expected) {
    if (rig::run({"ip", "neigh", "flush", "dev", rig::Rig::pcInterface}).status != 0) {
        throw std::runtime_error("cannot flush pc0's neighbours");
    }
    window.findChild<QLineEdit *>(QStringLiteral("apIpEntry_4"))->setText(QStringLiteral("253"));
    const QLabel *status = window.findChild<QLabel *>(QStringLiteral("statusLabel"));
    window.launchWebBrowser();
    while (status->text() != expected) {
        if (status->text() != QStringLiteral("Opened 192.168.188.253 in the web browser.") &&
            !status->text().isEmpty()) {
            throw std::runtime_error("the status line says " + status->text().toStdString());
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

int benchmark() {
    // The window's DHCP probes at start-up run the netsh just built.
    const std::unique_ptr<rig::Rig> rig = bench::addressedRig(NETSH_DIR);
    if (!rig) {
        return 1;
    }
    rig->moveAccessPoint("192.168.188.1/24");
    const rig::ScopedNamespace inside(rig->pcNamespace());
    const netconfig::Host searching = netconfig::systemHost();
    netconfig::Host checkOnly = searching;
    checkOnly.findAccessPoint = [](const QString &, const QString &, std::chrono::milliseconds,
                                   std::stop_token) { return QList<netconfig::ApCandidate>(); };
    const auto withoutSearch = openWindow(checkOnly);
    const auto withSearch = openWindow(searching);
    constexpr int pairs = 21;

    std::printf("Connect to AP to the status line, the access point moved to 192.168.188.1: the "
                "find (B) against nothing answers without a search (A), %d pairs, alternating\n",
                pairs);
    bench::printPairsHeading("case", "no search (A)", "search (B)");
    const bench::Pairs times = bench::alternate(
        pairs, [&] { connect(*withoutSearch, NOTHING); }, [&] { connect(*withSearch, FOUND); });
    bench::printPairs("moved within the subnet", times, "ms");
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    return bench::runOffscreen(argc, argv, "bench_ap_search", benchmark);
}
