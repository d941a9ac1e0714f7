// The whole job by the Windows build under Wine, inside the rig's pc namespace: e2e.sh builds
// the rig, gives this program a Wine prefix of its own there, and checks the host before and
// after. QNetworkInterface reads the namespace through the Windows API, QProcess starts
// netsh.exe with a Windows command line and a hidden console, its output is decoded from the
// console code page, and Connect to AP goes through QDesktopServices, ShellExecute and Wine's
// browser hand-off.
//
// WindowsEndToEnd runs with netsh.exe relaying to the Linux netsh; WindowsNetshModel with the
// netsh model, which behaves as Windows' own netsh, in the display language e2e.sh chose, which
// the window then speaks too.

#include "e2e_flow.h"
#include "netconfig.h"
#include "netsh_model_state.h"
#include "texts.h"
#include "translations.h"
#include "wine_unix.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <bit>
#include <gtest/gtest.h>
#include <sstream>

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

// iproute2 on the Linux side, in this namespace.
void linuxIp(const QStringList &ipArguments) {
    std::vector<std::string> argv = {"ip"};
    for (const QString &argument : ipArguments) {
        argv.push_back(argument.toStdString());
    }
    const auto ran = wine_unix::run(argv);
    EXPECT_TRUE(ran && ran->status == 0) << ipArguments.join(u' ').toStdString();
}

e2e::World world() {
    // No desktop network manager under Wine, and no way to see netsh's own client from here.
    return {"pc0",
            windowsAddresses,
            QDir::fromNativeSeparators(qEnvironmentVariable("MARO_E2E_BROWSER_HOME")),
            AP_PAGE_MARKER,
            false,
            {},
            linuxIp};
}

// e2e.sh runs each test on its own, the second once it has taken the access point's address
// away, the third once it has given the access point another address in its subnet.
TEST(WindowsEndToEnd, TheWholeJobOnTheRigsInterfacesOnly) {
    ASSERT_FALSE(world().browserHome.isEmpty()) << "MARO_E2E_BROWSER_HOME is not set";
    e2e::runTypicalRequest(world());

    // Wine answered from the namespace this runs in, not from the host's: pé1's peer has a link
    // and no address, which is listed too.
    QStringList names = netconfig::getNetInterfacesNames(netconfig::systemHost());
    names.sort();
    EXPECT_EQ(names, (QStringList{"pc0", "pé1", "pépeer"}));

    e2e::typeAnAddressAndEnter(world());

    e2e::addThroughNetsh(world(), "pé1", "10.78.0.2", "255.255.255.0", "10.78.0.2/24");

    // pc0 is on its lease again: the Linux side changes it behind the window's back.
    e2e::followChangesFromOutside(world());
}

TEST(WindowsEndToEnd, AccessPointGone) {
    e2e::connectWhereNothingAnswers(world());
}

// Windows sweeps the interface's subnet (it sends no raw ARP), and finds the access point there.
TEST(WindowsEndToEnd, AccessPointMovedWithinTheSubnet) {
    e2e::followTheFind(world(), "192.168.188.1", {},
                       "Nothing at 192.168.188.253, but a web page at 192.168.188.1, now in Access "
                       "Point IP: press Connect to AP.",
                       "found-web-page-in-the-subnet-windows");
}

// --- Against the netsh model ---------------------------------------------------------------

const QString PC = QStringLiteral("pc0");
const QString ADDRESS = QStringLiteral("192.168.188.250");
const QString MASK = QStringLiteral("255.255.255.0");

/// What the model answers in the display language of this run, and what the window says there
/// when the last address is kept.
struct Refusals {
    QString objectExists;
    QString dhcpAlreadyEnabled;
    QString elevation;
    QString elementNotFound;
    QString lastAddressKept;
};

const Refusals &refusals() {
    static const Refusals english{
        "The object already exists.", "DHCP is already enabled on this interface.",
        "The requested operation requires elevation (Run as administrator).", "Element not found.",
        "Did not delete 192.168.188.250: pc0 has only one address, and the last one is never "
        "deleted."};
    static const Refusals german{
        QStringLiteral("Das Objekt ist bereits vorhanden."),
        QStringLiteral("DHCP ist auf dieser Schnittstelle bereits aktiviert."),
        QStringLiteral("F\u00fcr den angeforderten Vorgang sind erh\u00f6hte Rechte erforderlich "
                       "(Als Administrator ausf\u00fchren)."),
        QStringLiteral("Element nicht gefunden."),
        QStringLiteral("192.168.188.250 wurde nicht entfernt: pc0 hat nur eine Adresse, und die "
                       "letzte Adresse wird nie entfernt.")};
    return qEnvironmentVariable("MARO_NETSH_MODEL_LOCALE") == "de_DE" ? german : english;
}

/// The interface's IPv4 addresses as the kernel has them, read from the Linux side: sorted
/// "ADDR/PREFIX", with " dynamic" after a lease's.
std::vector<std::string> kernelAddresses(const QString &name) {
    const auto ran =
        wine_unix::run({"ip", "-4", "-o", "address", "show", "dev", name.toStdString()});
    std::vector<std::string> found;
    std::istringstream lines(ran ? ran->output : std::string());
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            if (word == "inet" && words >> word) {
                found.push_back(word +
                                (line.find(" dynamic ") != std::string::npos ? " dynamic" : ""));
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

/// Waits for the lease on name and gives its address; empty when none came. An
/// autoconfiguration address is no lease.
QString leaseOn(const QString &name) {
    QString lease;
    const auto found = [&] {
        for (const std::string &entry : kernelAddresses(name)) {
            if (entry.ends_with(" dynamic") && !entry.starts_with("169.254.")) {
                lease = QString::fromStdString(entry.substr(0, entry.find('/')));
            }
        }
        return !lease.isEmpty();
    };
    return QTest::qWaitFor(found, 60'000) ? lease : QString();
}

/// Whether the window's entry for name lists exactly addresses, in any order, with the DHCP
/// mark or without.
bool listed(const e2e::Window &window, const QString &name, QStringList addresses, bool dhcp) {
    QString entry = window.entryOf(name);
    const QString end = dhcp ? QStringLiteral(") ") + netconfig::DHCP_MARK : QStringLiteral(") ");
    if (!entry.startsWith(name + " ( ") || !entry.endsWith(end)) {
        return false;
    }
    QStringList shown = entry.mid(name.size() + 3, entry.size() - name.size() - 3 - end.size())
                            .split(u' ', Qt::SkipEmptyParts);
    shown.sort();
    addresses.sort();
    return shown == addresses;
}

void setSwitch(const QString &section, const wchar_t *key, bool on) {
    netsh_model::setFlag(section.toStdWString(), key, on);
}

QString text(const char *status) {
    return maro::translated(status);
}

void setGlobalSwitch(const wchar_t *key, bool on) {
    setSwitch(QString::fromWCharArray(netsh_model::GLOBAL), key, on);
}

TEST(WindowsNetshModel, DhcpInterfaceStaysOnDhcpBesideAnAddedAddress) {
    // The window in the display language, as the program opens it.
    const maro::Translations translations;
    const netconfig::Host host = netconfig::systemHost();
    setSwitch(PC, netsh_model::COEXISTENCE, false);
    ASSERT_TRUE(netconfig::enableDHCP(host, PC).ok);
    const QString lease = leaseOn(PC);
    ASSERT_FALSE(lease.isEmpty()) << "no lease on " << PC.toStdString();
    const std::string leaseDynamic = lease.toStdString() + "/24 dynamic";
    const e2e::Window window;
    window.select(PC);
    EXPECT_TRUE(listed(window, PC, {lease}, true)) << window.entryOf(PC).toStdString();

    // Add IP with the defaults turns coexistence on first: the lease stays a lease beside the
    // new address, and nothing is put back.
    window.click("addButton");
    EXPECT_EQ(window.status(), text(maro::STATUS_ADDED_STAYS_ON_DHCP).arg(ADDRESS, MASK, PC));
    EXPECT_TRUE(listed(window, PC, {lease, ADDRESS}, true)) << window.entryOf(PC).toStdString();
    EXPECT_EQ(kernelAddresses(PC), (std::vector<std::string>{leaseDynamic, "192.168.188.250/24"}));
    EXPECT_EQ(netconfig::readCoexistence(host, PC), netconfig::Coexistence::On);
    window.click("addButton");
    EXPECT_EQ(window.status(),
              text(maro::STATUS_ADD_FAILED).arg(ADDRESS, MASK, PC, refusals().objectExists));

    // Set DHCP leaves DHCP only, with coexistence off as it was.
    window.click("dhcpButton");
    EXPECT_EQ(window.status(), text(maro::STATUS_DHCP_ONLY_AGAIN).arg(PC, ADDRESS));
    EXPECT_TRUE(listed(window, PC, {lease}, true)) << window.entryOf(PC).toStdString();
    EXPECT_EQ(kernelAddresses(PC), std::vector<std::string>{leaseDynamic});
    EXPECT_EQ(netconfig::readCoexistence(host, PC), netconfig::Coexistence::Off);

    // So does Delete IP of the one address added beside the lease.
    window.click("addButton");
    EXPECT_EQ(window.status(), text(maro::STATUS_ADDED_STAYS_ON_DHCP).arg(ADDRESS, MASK, PC));
    window.click("deleteButton");
    EXPECT_EQ(window.status(), text(maro::STATUS_DELETED_DHCP_ONLY).arg(ADDRESS, PC));
    EXPECT_TRUE(listed(window, PC, {lease}, true)) << window.entryOf(PC).toStdString();
    EXPECT_EQ(kernelAddresses(PC), std::vector<std::string>{leaseDynamic});
    EXPECT_EQ(netconfig::readCoexistence(host, PC), netconfig::Coexistence::Off);
}

// The window restarted knows nothing of the address it added before: netsh's types tell it
// from the lease. Coexistence, whose state before it cannot know, stays on.
TEST(WindowsNetshModel, SetDhcpAfterARestartRemovesTheAddressBesideTheLease) {
    const maro::Translations translations;
    const netconfig::Host host = netconfig::systemHost();
    setSwitch(PC, netsh_model::COEXISTENCE, false);
    // On DHCP already where the test before left it so.
    netconfig::enableDHCP(host, PC);
    const QString lease = leaseOn(PC);
    ASSERT_FALSE(lease.isEmpty()) << "no lease on " << PC.toStdString();
    {
        const e2e::Window window;
        window.select(PC);
        window.click("addButton");
        ASSERT_EQ(window.status(), text(maro::STATUS_ADDED_STAYS_ON_DHCP).arg(ADDRESS, MASK, PC));
    }
    EXPECT_EQ(netconfig::readAddressOrigins(host, PC),
              (QList<netconfig::TypedAddress>{{lease, netconfig::AddressOrigin::Dhcp},
                                              {ADDRESS, netconfig::AddressOrigin::Manual}}));

    const e2e::Window restarted;
    restarted.select(PC);
    restarted.click("dhcpButton");
    EXPECT_EQ(restarted.status(), text(maro::STATUS_DHCP_ONLY_AGAIN).arg(PC, ADDRESS));
    EXPECT_TRUE(listed(restarted, PC, {lease}, true)) << restarted.entryOf(PC).toStdString();
    EXPECT_EQ(kernelAddresses(PC), std::vector<std::string>{lease.toStdString() + "/24 dynamic"});
    EXPECT_EQ(netconfig::readCoexistence(host, PC), netconfig::Coexistence::On);
    setSwitch(PC, netsh_model::COEXISTENCE, false);
}

TEST(WindowsNetshModel, WindowsWithoutCoexistenceGetsTheLeaseBackAsStatic) {
    // The window in the display language, as the program opens it.
    const maro::Translations translations;
    const netconfig::Host host = netconfig::systemHost();
    const Refusals &say = refusals();
    // On DHCP already where the test before left it so.
    netconfig::enableDHCP(host, PC);
    const QString lease = leaseOn(PC);
    ASSERT_FALSE(lease.isEmpty()) << "no lease on " << PC.toStdString();
    const std::string leaseStatic = lease.toStdString() + "/24";
    setGlobalSwitch(netsh_model::COEXISTENCE_SUPPORTED, false);
    const e2e::Window window;
    window.select(PC);
    EXPECT_TRUE(listed(window, PC, {lease}, true)) << window.entryOf(PC).toStdString();

    // Add IP with the defaults: the model takes the interface off DHCP and its lease away; the
    // program puts the lease's address back with its old mask.
    window.click("addButton");
    EXPECT_TRUE(listed(window, PC, {ADDRESS, lease}, false)) << window.entryOf(PC).toStdString();
    EXPECT_EQ(kernelAddresses(PC), (std::vector<std::string>{leaseStatic, "192.168.188.250/24"}));
    EXPECT_EQ(window.status(),
              text(maro::STATUS_ADDED_PUT_BACK_OFF_DHCP).arg(ADDRESS, MASK, PC, lease));
    window.click("addButton");
    EXPECT_EQ(window.status(),
              text(maro::STATUS_ADD_FAILED).arg(ADDRESS, MASK, PC, say.objectExists));

    // Delete IP of the added address; the last one is never deleted.
    window.click("deleteButton");
    EXPECT_TRUE(listed(window, PC, {lease}, false)) << window.entryOf(PC).toStdString();
    EXPECT_EQ(kernelAddresses(PC), std::vector<std::string>{leaseStatic});
    window.click("deleteButton");
    EXPECT_EQ(window.status(), say.lastAddressKept);
    EXPECT_EQ(kernelAddresses(PC), std::vector<std::string>{leaseStatic});

    // Set DHCP: the lease comes back; a second Set DHCP is refused in netsh's words.
    window.click("dhcpButton");
    EXPECT_EQ(window.status(), text(maro::STATUS_DHCP_SET).arg(PC));
    const QString renewed = leaseOn(PC);
    ASSERT_FALSE(renewed.isEmpty()) << "no lease after Set DHCP";
    window.click("refreshButton");
    EXPECT_TRUE(listed(window, PC, {renewed}, true)) << window.entryOf(PC).toStdString();
    window.click("dhcpButton");
    EXPECT_EQ(window.status(), text(maro::STATUS_DHCP_FAILED).arg(PC, say.dhcpAlreadyEnabled));
    setGlobalSwitch(netsh_model::COEXISTENCE_SUPPORTED, true);

    // Coexistence the administrator turned on stays on after the way back.
    setSwitch(PC, netsh_model::COEXISTENCE, true);
    window.click("addButton");
    EXPECT_EQ(window.status(), text(maro::STATUS_ADDED_STAYS_ON_DHCP).arg(ADDRESS, MASK, PC));
    EXPECT_TRUE(listed(window, PC, {renewed, ADDRESS}, true)) << window.entryOf(PC).toStdString();
    EXPECT_EQ(kernelAddresses(PC), (std::vector<std::string>{renewed.toStdString() + "/24 dynamic",
                                                             "192.168.188.250/24"}));

    // Not elevated: every change is refused, and the refusal reaches the status line intact.
    setGlobalSwitch(netsh_model::ELEVATED, false);
    window.click("deleteButton");
    EXPECT_EQ(window.status(), text(maro::STATUS_DELETE_FAILED).arg(ADDRESS, PC, say.elevation));
    EXPECT_EQ(kernelAddresses(PC).size(), 2u);
    setGlobalSwitch(netsh_model::ELEVATED, true);

    // DNS servers set by hand leave a DHCP interface on DHCP.
    netsh_model::setText(PC.toStdWString(), netsh_model::DNS_SERVERS, L"192.168.188.253 1.1.1.1");
    window.click("refreshButton");
    EXPECT_TRUE(listed(window, PC, {renewed, ADDRESS}, true)) << window.entryOf(PC).toStdString();

    window.click("dhcpButton");
    EXPECT_EQ(window.status(), text(maro::STATUS_DHCP_ONLY_AGAIN).arg(PC, ADDRESS));
    EXPECT_EQ(netconfig::readCoexistence(host, PC), netconfig::Coexistence::On);

    const hostshell::CommandResult unknown = netconfig::enableDHCP(host, "missing0");
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(hostshell::console_text(unknown.output).trimmed(), say.elementNotFound);
}

TEST(WindowsNetshModel, NameBeyondAsciiListedProbedAndChanged) {
    // The report's heading carries the name in the OEM code page, with "DNS" and "dhcp" in it.
    const QString name = QStringLiteral("DNSdhcp\u00e9");
    const netconfig::Host host = netconfig::systemHost();
    const e2e::Window window;
    EXPECT_TRUE(listed(window, name, {"10.79.0.1"}, false)) << window.entryOf(name).toStdString();
    EXPECT_FALSE(netconfig::hasDHCP(host, name));

    const hostshell::CommandResult added =
        netconfig::addIpAddress(host, name, "10.79.0.2", "255.255.255.0").result;
    EXPECT_TRUE(added.ok) << hostshell::console_text(added.output).toStdString();
    EXPECT_EQ(kernelAddresses(name), (std::vector<std::string>{"10.79.0.1/24", "10.79.0.2/24"}));
}

/// What the model's "set interface" and "show interface" say in this run's display language.
struct CoexistenceTexts {
    QString ok;
    QString line; // up to the value
    QString enabled;
    QString disabled;
    QString parameterIncorrect;
};

const CoexistenceTexts &coexistenceTexts() {
    static const CoexistenceTexts english{"Ok.", "DHCP/Static IP coexistence         : ", "enabled",
                                          "disabled", "The parameter is incorrect."};
    static const CoexistenceTexts german{"OK.",
                                         "DHCP/Statische IP-Koexistenz       : ", "aktiviert",
                                         "deaktiviert", "Falscher Parameter."};
    return qEnvironmentVariable("MARO_NETSH_MODEL_LOCALE") == "de_DE" ? german : english;
}

hostshell::CommandResult netsh(const QStringList &arguments) {
    return netconfig::systemHost().runCommand(QStringList{"netsh"} + arguments);
}

QString said(const hostshell::CommandResult &result) {
    return hostshell::console_text(result.output).trimmed();
}

hostshell::CommandResult setCoexistence(const QString &value) {
    return netsh({"interface", "ipv4", "set", "interface", "interface=" + PC,
                  "dhcpstaticipcoexistence=" + value});
}

/// The value of the coexistence line of "show interface"; empty when it has none.
QString coexistenceShown() {
    const hostshell::CommandResult shown =
        netsh({"interface", "ipv4", "show", "interface", "interface=" + PC});
    EXPECT_TRUE(shown.ok) << said(shown).toStdString();
    for (const QString &line : hostshell::console_text(shown.output).split("\r\n")) {
        if (line.startsWith(coexistenceTexts().line)) {
            return line.mid(coexistenceTexts().line.size());
        }
    }
    return {};
}

TEST(WindowsNetshModel, CoexistenceSetShownAndRefusedWhereWindowsLacksIt) {
    const CoexistenceTexts &say = coexistenceTexts();
    const QString global = QString::fromWCharArray(netsh_model::GLOBAL);
    // Whatever an earlier test left, each setting shows as set.
    for (const auto &[value, shown] : {std::pair{"disabled", say.disabled},
                                       {"ENABLED", say.enabled},
                                       {"Disabled", say.disabled}}) {
        const hostshell::CommandResult set = setCoexistence(value);
        EXPECT_TRUE(set.ok) << value;
        EXPECT_EQ(said(set), say.ok);
        EXPECT_EQ(coexistenceShown(), shown);
    }
    EXPECT_TRUE(
        netsh({"interface", "ip", "set", "interface", PC, "dhcpstaticipcoexistence=enabled"}).ok);
    EXPECT_EQ(coexistenceShown(), say.enabled);

    const hostshell::CommandResult bad = setCoexistence("on");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(said(bad), say.parameterIncorrect);
    const hostshell::CommandResult unknown = netsh(
        {"interface", "ipv4", "set", "interface", "missing0", "dhcpstaticipcoexistence=enabled"});
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(said(unknown), refusals().elementNotFound);
    setSwitch(global, netsh_model::ELEVATED, false);
    const hostshell::CommandResult denied = setCoexistence("disabled");
    setSwitch(global, netsh_model::ELEVATED, true);
    EXPECT_FALSE(denied.ok);
    EXPECT_EQ(said(denied), refusals().elevation);
    EXPECT_EQ(coexistenceShown(), say.enabled);

    // An older Windows knows no such setting, and shows none.
    setSwitch(global, netsh_model::COEXISTENCE_SUPPORTED, false);
    const hostshell::CommandResult older = setCoexistence("disabled");
    const QString olderShown = coexistenceShown();
    setSwitch(global, netsh_model::COEXISTENCE_SUPPORTED, true);
    EXPECT_FALSE(older.ok);
    EXPECT_EQ(olderShown, QString());
    EXPECT_TRUE(setCoexistence("disabled").ok);
}

// --- Against the netsh model, at an access point that hands out no addresses ---------------
// e2e.sh runs these once it has ended the access point's DHCP server.

/// The label "show config" gives an autoconfiguration address in this run's display language.
QString autoconfigurationLabel() {
    return qEnvironmentVariable("MARO_NETSH_MODEL_LOCALE") == "de_DE"
               ? QStringLiteral("Autokonfigurations-IP-Adresse")
               : QStringLiteral("Autoconfiguration IP Address");
}

/// How long the model's DHCP asks for a lease before it gives pc0 an autoconfiguration
/// address. The model reads it each time DHCP gives up asking: a test holds the adapter
/// without an address by a long delay and lets the address come by a delay of 0.
void setAutoconfigurationDelay(const wchar_t *seconds) {
    netsh_model::setText(PC.toStdWString(), netsh_model::AUTOCONFIGURATION_DELAY, seconds);
}

constexpr wchar_t HOLD_OFF[] = L"3600";
constexpr wchar_t AT_ONCE[] = L"0";

/// pc0 put on DHCP afresh, with coexistence off: it holds no IPv4 address while DHCP asks.
void freshOnDhcp(const wchar_t *autoconfigurationDelay) {
    setAutoconfigurationDelay(autoconfigurationDelay);
    setGlobalSwitch(netsh_model::COEXISTENCE_SUPPORTED, true);
    setSwitch(PC, netsh_model::COEXISTENCE, false);
    if (netsh_model::flag(PC.toStdWString(), netsh_model::DHCP, false)) {
        // The add takes the adapter off DHCP, and what DHCP gave it with it.
        const hostshell::CommandResult off =
            netsh({"interface", "ipv4", "add", "address", PC, "10.99.0.1", "255.255.255.0"});
        ASSERT_TRUE(off.ok) << said(off).toStdString();
    }
    const hostshell::CommandResult on = netconfig::enableDHCP(netconfig::systemHost(), PC);
    ASSERT_TRUE(on.ok) << said(on).toStdString();
    ASSERT_EQ(kernelAddresses(PC), std::vector<std::string>());
}

/// Waits until Windows lists the autoconfiguration address on pc0 as its only one, and gives it
/// as "ADDR/16"; empty when it did not come.
std::string autoconfigurationAddress() {
    const auto only = [] {
        const std::vector<std::string> listed = windowsAddresses(PC);
        return listed.size() == 1 && listed.front().starts_with("169.254.") &&
               listed.front().ends_with("/16");
    };
    return QTest::qWaitFor(only, 60'000) ? windowsAddresses(PC).front() : std::string();
}

const QString AUTOCONFIGURED_ENTRY =
    QRegularExpression::escape(PC + " ( ") + R"(169\.254\.[0-9]+\.[0-9]+)" +
    QRegularExpression::escape(QStringLiteral(" ) ") + netconfig::DHCP_MARK);

QString noAddressEntry() {
    return PC + " ( " + text(maro::TEXT_NO_IPV4_ADDRESS) + " ) " + netconfig::DHCP_MARK;
}

/// The lines of pc0's "show config" with label.
QStringList reportLines(const QString &label) {
    const hostshell::CommandResult shown = netsh({"interface", "ipv4", "show", "config", PC});
    EXPECT_TRUE(shown.ok) << said(shown).toStdString();
    QStringList found;
    for (const QString &line : hostshell::console_text(shown.output).split("\r\n")) {
        if (line.startsWith("    " + label + ':')) {
            found.append(line.simplified());
        }
    }
    return found;
}

TEST(WindowsNetshModelWithoutServer, ListedBeforeAndAfterItsAutoconfigurationAddress) {
    // The window in the display language, as the program opens it.
    const maro::Translations translations;
    ASSERT_NO_FATAL_FAILURE(freshOnDhcp(HOLD_OFF));
    const e2e::Window window;
    EXPECT_EQ(window.entryOf(PC), noAddressEntry());
    EXPECT_TRUE(window.entryEnabled(PC));
    EXPECT_EQ(reportLines(autoconfigurationLabel()), QStringList());

    // DHCP gives up asking: Windows' address for an adapter that found no server joins the
    // entry it has had all along.
    setAutoconfigurationDelay(AT_ONCE);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return QRegularExpression(QRegularExpression::anchoredPattern(AUTOCONFIGURED_ENTRY))
                .match(window.entryOf(PC))
                .hasMatch();
        },
        60'000))
        << window.entryOf(PC).toStdString();
    const std::string address = autoconfigurationAddress();
    ASSERT_FALSE(address.empty());
    const QString bare = QString::fromStdString(address.substr(0, address.find('/')));
    EXPECT_EQ(reportLines(autoconfigurationLabel()),
              QStringList{autoconfigurationLabel() + ": " + bare});
    EXPECT_EQ(kernelAddresses(PC), std::vector<std::string>{address + " dynamic"});
    EXPECT_TRUE(netconfig::hasDHCP(netconfig::systemHost(), PC));
}

/// The whole job at an access point without a DHCP server, on an adapter Windows has on DHCP.
struct WithoutServerScene {
    const char *name;
    /// Whether the autoconfiguration address is there when the window opens.
    bool autoconfigured;
    /// Whether this Windows has "DHCP/static IP coexistence".
    bool coexistenceSupported;
};

void PrintTo(const WithoutServerScene &scene, std::ostream *os) {
    *os << scene.name;
}

class WindowsNetshModelWithoutServerJob : public testing::TestWithParam<WithoutServerScene> {};

TEST_P(WindowsNetshModelWithoutServerJob, ListedAddIpConnectToApAndSetDhcp) {
    const WithoutServerScene &scene = GetParam();
    // The window in the display language, as the program opens it.
    const maro::Translations translations;
    const netconfig::Host host = netconfig::systemHost();
    ASSERT_FALSE(world().browserHome.isEmpty()) << "MARO_E2E_BROWSER_HOME is not set";
    // What the browser stand-in wrote for an earlier Connect to AP.
    QFile::remove(QDir(world().browserHome).filePath("given"));
    QFile::remove(QDir(world().browserHome).filePath("page"));
    ASSERT_NO_FATAL_FAILURE(freshOnDhcp(scene.autoconfigured ? AT_ONCE : HOLD_OFF));
    const std::string autoconfigured = scene.autoconfigured ? autoconfigurationAddress() : "";
    ASSERT_EQ(autoconfigured.empty(), !scene.autoconfigured);
    const std::vector<std::string> found = windowsAddresses(PC);
    setGlobalSwitch(netsh_model::COEXISTENCE_SUPPORTED, scene.coexistenceSupported);

    e2e::WithoutServer expected{
        scene.autoconfigured ? AUTOCONFIGURED_ENTRY : QRegularExpression::escape(noAddressEntry()),
        text(maro::STATUS_ADDED_STAYS_ON_DHCP).arg(ADDRESS, MASK, PC),
        false,
        text(maro::STATUS_DELETED_DHCP_ONLY).arg(ADDRESS, PC),
        text(maro::STATUS_DHCP_ONLY_AGAIN).arg(PC, ADDRESS),
        [&](const std::vector<std::string> &after) { return after == found; }};
    if (!scene.coexistenceSupported) {
        // The add takes the adapter off DHCP and its autoconfiguration address away, which stays
        // away: back on DHCP, Windows makes one itself.
        const QString bare =
            QString::fromStdString(autoconfigured.substr(0, autoconfigured.find('/')));
        expected.added =
            text(maro::STATUS_ADDED_AUTOCONFIGURATION_DROPPED).arg(ADDRESS, MASK, PC, bare);
        expected.addTakesFound = true;
        expected.deleted = text(maro::STATUS_DELETE_LAST).arg(ADDRESS, PC);
        expected.backOnDhcp = text(maro::STATUS_DHCP_SET).arg(PC);
        expected.leftAsFound = [](const std::vector<std::string> &after) {
            return std::all_of(after.begin(), after.end(), [](const std::string &address) {
                return address.starts_with("169.254.");
            });
        };
    }
    e2e::runJobWithoutDhcpServer(world(), expected);
    setGlobalSwitch(netsh_model::COEXISTENCE_SUPPORTED, true);

    // On DHCP again, asking, with coexistence off and what DHCP gave it while it asks: its
    // autoconfiguration address, or none yet.
    EXPECT_TRUE(netconfig::hasDHCP(host, PC));
    EXPECT_EQ(netconfig::readCoexistence(host, PC), netconfig::Coexistence::Off);
    if (scene.autoconfigured) {
        EXPECT_EQ(autoconfigurationAddress(), autoconfigured);
    } else {
        EXPECT_EQ(kernelAddresses(PC), std::vector<std::string>());
    }
}

const WithoutServerScene WITHOUT_SERVER_SCENES[] = {
    {"no_address_yet", false, true},
    {"autoconfigured", true, true},
    {"autoconfigured_without_coexistence", true, false},
};

INSTANTIATE_TEST_SUITE_P(Model, WindowsNetshModelWithoutServerJob,
                         testing::ValuesIn(WITHOUT_SERVER_SCENES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

int main(int argc, char *argv[]) {
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
