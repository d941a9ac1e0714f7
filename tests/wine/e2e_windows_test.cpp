// The whole job by the Windows build under Wine, inside the rig's pc namespace: e2e.sh builds
// the rig, gives this program a Wine prefix of its own there with netsh.exe relaying to the
// Linux netsh, and checks the host before and after. QNetworkInterface reads the namespace
// through the Windows API, QProcess starts netsh.exe with a Windows command line and a hidden
// console, its output is decoded from the console code page, and Connect to AP goes through
// QDesktopServices, ShellExecute and Wine's browser hand-off.

#include "e2e_flow.h"
#include "netconfig.h"

#include <QApplication>
#include <QDir>
#include <algorithm>
#include <bit>
#include <gtest/gtest.h>

namespace {

// The rig's access point serves this text (tests/system/rig.sh).
constexpr const char *AP_PAGE_MARKER = "Maro test access point";

// What the Windows API lists, in the kernel's "ADDR/PREFIX" form.
std::vector<std::string> windowsAddresses(const QString &name) {
    const auto [addresses, masks] = netconfig::getIpAddresses(netconfig::systemHost(), name);
    std::vector<std::string> listed;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        quint32 bits = 0;
        for (const QString &octet : masks[i].split(u'.')) {
            bits = bits << 8 | octet.toUInt();
        }
        listed.push_back(addresses[i].toStdString() + "/" + std::to_string(std::popcount(bits)));
    }
    std::sort(listed.begin(), listed.end());
    return listed;
}

e2e::World world() {
    // No desktop network manager under Wine, and no way to see netsh's own client from here.
    return {"pc0",
            windowsAddresses,
            QDir::fromNativeSeparators(qEnvironmentVariable("MARO_E2E_BROWSER_HOME")),
            AP_PAGE_MARKER,
            false,
            {}};
}

// e2e.sh runs each test on its own, the second once it has taken the access point's address
// away.
TEST(WindowsEndToEnd, TheWholeJobOnTheRigsInterfacesOnly) {
    ASSERT_FALSE(world().browserHome.isEmpty()) << "MARO_E2E_BROWSER_HOME is not set";
    e2e::runTypicalRequest(world());

    // Wine answered from the namespace this runs in, not from the host's.
    QStringList names = netconfig::getNetInterfacesNames(netconfig::systemHost());
    names.sort();
    EXPECT_EQ(names, (QStringList{"pc0", "pé1"}));

    e2e::addThroughNetsh(world(), "pé1", "10.78.0.2", "255.255.255.0", "10.78.0.2/24");
}

TEST(WindowsEndToEnd, AccessPointGone) {
    e2e::connectWhereNothingAnswers(world());
}

} // namespace

int main(int argc, char *argv[]) {
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
