#include "fake_netsh.h"
#include "interface_watch.h"
#include "netconfig.h"
#include "test_printers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>

using namespace netconfig;
using netconfig::fakes::FakeAddress;
using netconfig::fakes::FakeNetsh;
using Kind = hostshell::CommandResult::Kind;

namespace {

AddressRecord v4(const QString &address, const QString &mask = "255.255.255.0") {
    return {AddressFamily::IPv4, address, mask};
}
AddressRecord v6(const QString &address) {
    return {AddressFamily::IPv6, address, "ffff:ffff:ffff:ffff::"};
}

const QByteArray DHCP_REPORT = "\r\nConfiguration for interface \"x\"\r\n"
                               "    DHCP enabled:                         Yes\r\n"
                               "    DNS servers configured through DHCP:  10.0.0.1\r\n";
const QByteArray STATIC_REPORT = "\r\nConfiguration for interface \"x\"\r\n"
                                 "    DHCP enabled:                         No\r\n"
                                 "    Statically Configured DNS Servers:    10.0.0.1\r\n";

/// deleteIpAddress on an interface this program added nothing to while it had no address.
std::optional<hostshell::CommandResult> deleteFound(const Host &host, const QString &name,
                                                    const QString &address) {
    QStringList ontoBare;
    return deleteIpAddress(host, name, address, ontoBare);
}

QStringList showConfig(const QString &name) {
    return {"netsh", "interface", "ip", "show", "config", name};
}

/// The event loop asynchronous answers come through; one for the whole test program.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "netconfig_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

/// Runs the event loop until done() holds, for at most ten seconds.
void runUntil(const std::function<bool()> &done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start(1);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
}

/// A Host over fixed snapshots (one per query, the last one repeated) whose netsh answers
/// "show config" with a DHCP report for the names in dhcp and a static one otherwise.
struct ScriptedHost {
    QList<InterfaceSnapshot> snapshots;
    QSet<QString> dhcp{};
    int queries = 0;
    QList<QStringList> commands{};

    /// Answers given so far by the asynchronous runner.
    int answered = 0;

    hostshell::CommandResult run(const QStringList &command) {
        commands.append(command);
        return {Kind::Ok, dhcp.contains(command.last()) ? DHCP_REPORT : STATIC_REPORT};
    }

    Host host() {
        return Host{
            [this] { return snapshots.at(std::min<qsizetype>(queries++, snapshots.size() - 1)); },
            [this](const QStringList &command) { return run(command); },
            [this](const QStringList &command, QObject *context, CommandCallback done) {
                QMetaObject::invokeMethod(
                    context,
                    [this, done, result = run(command)] {
                        ++answered;
                        done(result);
                    },
                    Qt::QueuedConnection);
            },
        };
    }
};

// ---------------------------------------------------------------------------------------
// Inventory: which interfaces qualify and what the lists hold.

struct InventoryCase {
    const char *name;
    InterfaceSnapshot snapshot;
    QSet<QString> dhcp;
    QStringList names;
    QStringList infos;
    QList<bool> state;
};

void PrintTo(const InventoryCase &c, std::ostream *os) {
    *os << c.name;
}

class Inventory : public testing::TestWithParam<InventoryCase> {};

const InventoryCase INVENTORY_CASES[] = {
    {"OnlyLoopbackGivesThreeEmptyLists",
     {{{"lo", {v4("127.0.0.1", "255.0.0.0"), v6("::1")}}}, {{"lo", true}}, {"lo"}},
     {},
     {},
     {},
     {}},
    {"Ipv6OnlyInterfaceWithoutLinkIsLeftOut",
     {{{"lo", {v4("127.0.0.1", "255.0.0.0")}},
       {"eth0", {v6("fe80::1"), v6("2001:db8::1")}},
       {"eth1", {v4("10.0.0.5", "255.0.0.0")}}},
      {{"lo", true}, {"eth0", false}, {"eth1", true}},
      {"lo"}},
     {},
     {"eth1"},
     {"( 10.0.0.5 ) "},
     {true}},
    // The rule for an interface without an IPv4 address: it qualifies while it is up with a
    // link, as one whose DHCP finds no server, and stays out without a link.
    {"LinkAndNoAddressQualifies",
     {{{"lo", {v4("127.0.0.1", "255.0.0.0")}}, {"eth0", {v6("fe80::1")}}, {"eth1", {}}},
      {{"lo", true}, {"eth0", true}, {"eth1", true}},
      {"lo"}},
     {},
     {"eth0", "eth1"},
     {"( ) ", "( ) "},
     {true, true}},
    {"LinkAndNoAddressKeepsItsDhcpMark",
     {{{"eth0", {v6("fe80::1")}}}, {{"eth0", true}}},
     {"eth0"},
     {"eth0"},
     {"( )  [DHCP] "},
     {true}},
    {"NoLinkAndNoAddressIsLeftOut",
     {{{"cable-pulled", {v6("fe80::1")}},
       {"disabled", {}},
       {"vpn", {}},
       {"eth0", {v4("10.0.0.5")}}},
      {{"cable-pulled", false}, {"disabled", false}, {"eth0", true}}},
     {"cable-pulled", "disabled", "vpn"},
     {"eth0"},
     {"( 10.0.0.5 ) "},
     {true}},
    {"LoopbackOnlyIsLeftOutUpOrDown",
     {{{"lo", {v4("127.0.0.1", "255.0.0.0"), v6("::1")}}, {"lo2", {}}},
      {{"lo", true}, {"lo2", false}},
      {"lo", "lo2"}},
     {},
     {},
     {},
     {}},
    {"AddressAndNoLinkQualifiesDown",
     {{{"eth0", {v4("10.0.0.5")}}, {"eth1", {v4("10.0.0.6")}}}, {{"eth0", false}, {"eth1", true}}},
     {"eth0"},
     {"eth0", "eth1"},
     {"( 10.0.0.5 )  [DHCP] ", "( 10.0.0.6 ) "},
     {false, true}},
    {"BothFamiliesShowIpv4Only",
     {{{"eth0", {v6("fe80::5"), v4("192.168.1.5"), v6("2001:db8::5")}}}, {{"eth0", true}}},
     {},
     {"eth0"},
     {"( 192.168.1.5 ) "},
     {true}},
    {"OtherLoopbackAddressQualifies",
     {{{"lo", {v4("127.0.0.1", "255.0.0.0"), v4("127.0.0.2", "255.0.0.0")}}},
      {{"lo", true}},
      {"lo"}},
     {},
     {"lo"},
     {"( 127.0.0.2 ) "},
     {true}},
    {"LinkLayerRecordsAreIgnored",
     {{{"eth0", {{AddressFamily::Other, "", ""}, v4("192.168.1.5")}}}, {{"eth0", false}}},
     {},
     {"eth0"},
     {"( 192.168.1.5 ) "},
     {false}},
    {"DownAndUnknownInterfacesAppearWithFalseFlag",
     {{{"down", {v4("10.0.0.1")}}, {"up", {v4("10.0.0.2")}}, {"unlisted", {v4("10.0.0.3")}}},
      {{"down", false}, {"up", true}}},
     {},
     {"down", "up", "unlisted"},
     {"( 10.0.0.1 ) ", "( 10.0.0.2 ) ", "( 10.0.0.3 ) "},
     {false, true, false}},
    {"OneAddressWithoutDhcp",
     {{{"Ethernet", {v4("192.168.1.5")}}}, {{"Ethernet", true}}},
     {},
     {"Ethernet"},
     {"( 192.168.1.5 ) "},
     {true}},
    {"OneAddressWithDhcp",
     {{{"Ethernet", {v4("192.168.1.5")}}}, {{"Ethernet", true}}},
     {"Ethernet"},
     {"Ethernet"},
     {"( 192.168.1.5 )  [DHCP] "},
     {true}},
    {"TwoAddressesWithoutDhcp",
     {{{"Wi-Fi", {v4("192.168.188.250"), v4("10.0.0.5", "255.0.0.0")}}}, {{"Wi-Fi", true}}},
     {},
     {"Wi-Fi"},
     {"( 192.168.188.250 10.0.0.5 ) "},
     {true}},
    {"TwoAddressesWithDhcp",
     {{{"Wi-Fi", {v4("192.168.188.250"), v4("10.0.0.5", "255.0.0.0")}}}, {{"Wi-Fi", true}}},
     {"Wi-Fi"},
     {"Wi-Fi"},
     {"( 192.168.188.250 10.0.0.5 )  [DHCP] "},
     {true}},
    {"SnapshotOrderIsKept",
     {{{"Wi-Fi", {v4("10.0.0.5")}},
       {"lo", {v4("127.0.0.1", "255.0.0.0")}},
       {"Ethernet 2", {v4("192.168.1.5")}}},
      {{"Wi-Fi", false}, {"lo", true}, {"Ethernet 2", true}},
      {"lo"}},
     {"Ethernet 2"},
     {"Wi-Fi", "Ethernet 2"},
     {"( 10.0.0.5 ) ", "( 192.168.1.5 )  [DHCP] "},
     {false, true}},
};

INSTANTIATE_TEST_SUITE_P(Snapshots, Inventory, testing::ValuesIn(INVENTORY_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

/// Each entry of lists carries its addresses and DHCP flag (none before the probes, probed
/// false), and its info text is the one infoText makes from them.
void expectValuesBehindInfos(const InterfaceLists &lists, const InventoryCase &c, bool probed) {
    ASSERT_EQ(lists.interfacesAddresses.size(), c.names.size());
    ASSERT_EQ(lists.interfacesDhcp.size(), c.names.size());
    for (qsizetype i = 0; i < c.names.size(); ++i) {
        EXPECT_EQ(lists.interfacesDhcp.at(i), probed && c.dhcp.contains(c.names.at(i))) << i;
        EXPECT_EQ(infoText(lists.interfacesAddresses.at(i), lists.interfacesDhcp.at(i)),
                  lists.interfacesInfos.at(i))
            << i;
    }
}

TEST_P(Inventory, ListsComeFromOneSnapshotWithOneProbePerInterface) {
    const InventoryCase &c = GetParam();
    ScriptedHost scripted{{c.snapshot}, c.dhcp};

    const InterfaceLists lists = getNetInterfaces(scripted.host());

    EXPECT_EQ(lists.interfacesNames, c.names);
    EXPECT_EQ(lists.interfacesInfos, c.infos);
    EXPECT_EQ(lists.interfacesState, c.state);
    expectValuesBehindInfos(lists, c, true);
    EXPECT_EQ(scripted.queries, 1);
    QList<QStringList> probes;
    for (const QString &name : c.names) {
        probes.append(showConfig(name));
    }
    EXPECT_EQ(scripted.commands, probes);
}

TEST_P(Inventory, ProbesStartedAtOnceGiveTheSameLists) {
    const InventoryCase &c = GetParam();
    ensureApplication();
    ScriptedHost scripted{{c.snapshot}, c.dhcp};
    const Host host = scripted.host();
    QObject context;
    std::optional<InterfaceLists> probed;

    const InterfaceLists unprobed = getNetInterfacesUnprobed(host);
    EXPECT_TRUE(scripted.commands.isEmpty()) << "the snapshot alone runs nothing";
    startDHCPProbes(host, unprobed, &context, [&](InterfaceLists lists) { probed = lists; });

    // Every probe is under way before the first one has answered.
    QList<QStringList> probes;
    for (const QString &name : c.names) {
        probes.append(showConfig(name));
    }
    EXPECT_EQ(scripted.commands, probes);
    EXPECT_EQ(scripted.answered, 0);
    runUntil([&] { return probed.has_value(); });
    ASSERT_TRUE(probed.has_value());
    EXPECT_EQ(probed->interfacesNames, c.names);
    EXPECT_EQ(probed->interfacesInfos, c.infos);
    EXPECT_EQ(probed->interfacesState, c.state);
    EXPECT_EQ(unprobed.interfacesNames, c.names);
    EXPECT_EQ(unprobed.interfacesState, c.state);
    expectValuesBehindInfos(*probed, c, true);
    expectValuesBehindInfos(unprobed, c, false);
    EXPECT_EQ(scripted.queries, 1);
}

TEST(Inventory, InfoTextOfAnInterfaceWithoutAddressesIsEmptyParentheses) {
    EXPECT_EQ(infoText({}, false), QStringLiteral("( ) "));
}

TEST_P(Inventory, NamesNeedNoProbe) {
    const InventoryCase &c = GetParam();
    ScriptedHost scripted{{c.snapshot}, c.dhcp};

    EXPECT_EQ(getNetInterfacesNames(scripted.host()), c.names);
    EXPECT_EQ(scripted.queries, 1);
    EXPECT_TRUE(scripted.commands.isEmpty());
}

TEST_P(Inventory, InfosAndStatesLineUp) {
    const InventoryCase &c = GetParam();
    ScriptedHost scripted{{c.snapshot}, c.dhcp};

    const auto [infos, state] = getNetInterfacesInfos(scripted.host());

    EXPECT_EQ(infos, c.infos);
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(scripted.queries, 1);
}

TEST(Inventory, NamesInfosAndStatesShareTheFirstSnapshotWhenTheSystemChanges) {
    // The second reading would list other interfaces; the lists must not mix the two.
    ScriptedHost scripted{{{{{"first", {v4("10.0.0.1")}}, {"second", {v4("10.0.0.2")}}},
                            {{"first", true}, {"second", false}}},
                           {{{"second", {v4("10.0.0.9")}}, {"third", {v4("10.0.0.3")}}},
                            {{"second", true}, {"third", true}}}},
                          {"second"}};

    const InterfaceLists lists = getNetInterfaces(scripted.host());

    EXPECT_EQ(scripted.queries, 1);
    EXPECT_EQ(lists.interfacesNames, (QStringList{"first", "second"}));
    EXPECT_EQ(lists.interfacesInfos, (QStringList{"( 10.0.0.1 ) ", "( 10.0.0.2 )  [DHCP] "}));
    EXPECT_EQ(lists.interfacesState, (QList<bool>{true, false}));
}

TEST(Inventory, IpAddressesAreTheQualifyingOnesWithTheirMasksInRecordOrder) {
    ScriptedHost scripted{
        {{{{"eth0", {v4("10.0.0.5", "255.0.0.0"), v6("fe80::5")}},
           {"lo", {v4("127.0.0.1", "255.0.0.0"), v6("::1"), v4("127.0.0.2", "255.255.255.255")}},
           {"eth1", {v4("192.168.1.5"), v4("172.16.0.1", "255.240.0.0")}}},
          {}}}};

    EXPECT_EQ(getIpAddresses(scripted.host(), "eth1"),
              (std::pair<QStringList, QStringList>{{"192.168.1.5", "172.16.0.1"},
                                                   {"255.255.255.0", "255.240.0.0"}}));
    EXPECT_EQ(getIpAddresses(scripted.host(), "lo"),
              (std::pair<QStringList, QStringList>{{"127.0.0.2"}, {"255.255.255.255"}}));
    EXPECT_EQ(getIpAddresses(scripted.host(), "gone"), (std::pair<QStringList, QStringList>{}));
    EXPECT_TRUE(scripted.commands.isEmpty());
}

// ---------------------------------------------------------------------------------------
// DHCP probe: the rule over netsh's report.

struct ProbeCase {
    const char *name;
    hostshell::CommandResult result;
    bool dhcp;
};

void PrintTo(const ProbeCase &c, std::ostream *os) {
    *os << c.name;
}

class Probe : public testing::TestWithParam<ProbeCase> {};

const ProbeCase PROBE_CASES[] = {
    {"DhcpLineWithDns", {Kind::Ok, "    DNS servers configured through DHCP:  10.0.0.1\r\n"}, true},
    {"DhcpInAnyCaseWithDns", {Kind::Ok, "DNS servers configured through dHcP: 10.0.0.1\n"}, true},
    {"DhcpLineWithoutDns", {Kind::Ok, "    DHCP enabled:                         Yes\r\n"}, false},
    {"DnsLineWithoutDhcp",
     {Kind::Ok, "    DHCP enabled:                         Yes\r\n"
                "    Statically Configured DNS Servers:    10.0.0.1\r\n"},
     false},
    {"LowerCaseDnsOnDhcpLine",
     {Kind::Ok, "    dns servers configured through DHCP:  None\r\n"},
     false},
    {"LoneCarriageReturnsEndLines",
     {Kind::Ok, "DHCP enabled: Yes\rStatically Configured DNS Servers: None\r"},
     false},
    {"EmptyReport", {Kind::Ok, ""}, false},
    {"StaticReport",
     {Kind::Ok, "    DHCP enabled:                         No\r\n"
                "    Statically Configured DNS Servers:    10.0.0.1\r\n"
                "    Statically Configured WINS Servers:   None\r\n"},
     false},
    {"DhcpWithDnsServersSetByHand",
     {Kind::Ok, "    DHCP enabled:                         Yes\r\n"
                "    Statically Configured DNS Servers:    8.8.8.8\r\n"
                "    WINS servers configured through DHCP: None\r\n"},
     true},
    {"LowerCaseWinsOnDhcpLine",
     {Kind::Ok, "    wins servers configured through DHCP: None\r\n"},
     false},
    // German, in code page 850 ("\x9a" is the capital U with umlaut).
    {"GermanDhcp",
     {Kind::Ok, "    DHCP aktiviert:                       Ja\r\n"
                "    \x9a"
                "ber DHCP konfigurierte DNS-Server:   10.0.0.1\r\n"
                "    \x9a"
                "ber DHCP konfigurierte WINS-Server:  Keine\r\n"},
     true},
    {"GermanDhcpWithDnsServersSetByHand",
     {Kind::Ok, "    DHCP aktiviert:                       Ja\r\n"
                "    Statisch konfigurierte DNS-Server:    8.8.8.8\r\n"
                "    \x9a"
                "ber DHCP konfigurierte WINS-Server:  Keine\r\n"},
     true},
    {"GermanStatic",
     {Kind::Ok, "    DHCP aktiviert:                       Nein\r\n"
                "    Statisch konfigurierte DNS-Server:    Keine\r\n"
                "    Statisch konfigurierte WINS-Server:   Keine\r\n"},
     false},
    {"FailedRunStillCounts",
     {Kind::NonZeroExit, "DNS servers configured through DHCP:  None\r\n"},
     true},
    {"CommandCannotStart", {Kind::NotStarted, "execvp: No such file or directory"}, false},
    {"CommandCannotStartWindows",
     {Kind::NotStarted, "The system cannot find the file specified."},
     false},
    {"CommandTimedOut",
     {Kind::TimedOut, "The command did not finish within 10 s and was ended."},
     false},
};

INSTANTIATE_TEST_SUITE_P(Reports, Probe, testing::ValuesIn(PROBE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(Probe, FindsDhcpExactlyWhenADhcpLineSaysDnsOrWins) {
    const ProbeCase &c = GetParam();
    ensureApplication();
    QList<QStringList> commands;
    const Host host{[] { return InterfaceSnapshot{}; },
                    [&](const QStringList &command) {
                        commands.append(command);
                        return c.result;
                    },
                    [&](const QStringList &command, QObject *context, CommandCallback done) {
                        commands.append(command);
                        QMetaObject::invokeMethod(
                            context, [done, &c] { done(c.result); }, Qt::QueuedConnection);
                    }};

    EXPECT_EQ(hasDHCP(host, "Ethernet 2"), c.dhcp);
    EXPECT_EQ(commands, (QList<QStringList>{showConfig("Ethernet 2")}));

    // The asynchronous probe runs the same command under the same rule.
    QObject context;
    std::optional<bool> started;
    startHasDHCP(host, "Ethernet 2", &context, [&](bool dhcp) { started = dhcp; });
    runUntil([&] { return started.has_value(); });
    EXPECT_EQ(started, c.dhcp);
    EXPECT_EQ(commands, (QList<QStringList>{showConfig("Ethernet 2"), showConfig("Ethernet 2")}));
}

TEST(Probe, ProbesEndedWithTheirContextAnswerNothing) {
    ensureApplication();
    FakeNetsh world({{.name = "Wi-Fi", .ipv4 = {{"192.168.1.5", "255.255.255.0"}}, .dhcp = true}});
    bool answered = false;
    {
        QObject context;
        startDHCPProbes(world.host(), getNetInterfacesUnprobed(world.host()), &context,
                        [&](const InterfaceLists &) { answered = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
    EXPECT_EQ(world.commands(), (QList<QStringList>{showConfig("Wi-Fi")}));
}

TEST(Probe, ReadsNetshReportLayoutForDhcpAndStaticInterfaces) {
    FakeNetsh world({{.name = "Wi-Fi", .ipv4 = {{"192.168.1.5", "255.255.255.0"}}, .dhcp = true},
                     {.name = "Ethernet", .ipv4 = {{"10.0.0.5", "255.0.0.0"}}}});

    EXPECT_TRUE(hasDHCP(world.host(), "Wi-Fi"));
    EXPECT_FALSE(hasDHCP(world.host(), "Ethernet"));
    EXPECT_FALSE(hasDHCP(world.host(), "Unknown"));
    EXPECT_EQ(world.commands(), (QList<QStringList>{showConfig("Wi-Fi"), showConfig("Ethernet"),
                                                    showConfig("Unknown")}));
}

TEST(Probe, InterfaceNameInTheHeadingIsNotTakenForADhcpLine) {
    // The fake writes its report as netsh does on this system: on Windows the heading's "é"
    // is in the console's code page, not in UTF-8.
    const QString beyondAscii = QStringLiteral("DNSdhcp\u00e9");
    FakeNetsh world({{.name = "DNSdhcp0", .ipv4 = {{"192.168.1.5", "255.255.255.0"}}},
                     {.name = "DNSdhcp1", .ipv4 = {{"10.0.0.5", "255.0.0.0"}}, .dhcp = true},
                     {.name = beyondAscii, .ipv4 = {{"10.0.1.5", "255.0.0.0"}}}});

    EXPECT_FALSE(hasDHCP(world.host(), "DNSdhcp0"));
    EXPECT_TRUE(hasDHCP(world.host(), "DNSdhcp1"));
    EXPECT_FALSE(hasDHCP(world.host(), beyondAscii));
    EXPECT_EQ(getNetInterfacesInfos(world.host()).first,
              (QStringList{"( 192.168.1.5 ) ", "( 10.0.0.5 )  [DHCP] ", "( 10.0.1.5 ) "}));
}

TEST(Probe, InventoryMarksDhcpInterfacesOfTheFakeWorld) {
    FakeNetsh world({{.name = "Wi-Fi", .ipv4 = {{"192.168.1.5", "255.255.255.0"}}, .dhcp = true},
                     {.name = "Ethernet", .up = false, .ipv4 = {{"10.0.0.5", "255.0.0.0"}}}});

    const InterfaceLists lists = getNetInterfaces(world.host());

    EXPECT_EQ(lists.interfacesNames, (QStringList{"Wi-Fi", "Ethernet"}));
    EXPECT_EQ(lists.interfacesInfos, (QStringList{"( 192.168.1.5 )  [DHCP] ", "( 10.0.0.5 ) "}));
    EXPECT_EQ(lists.interfacesState, (QList<bool>{true, false}));
    EXPECT_EQ(world.queryCount(), 1);
}

// ---------------------------------------------------------------------------------------
// Address commands, as scenarios on the fake netsh world.

const QString IFACE = "Wi-Fi";
const FakeAddress A{"192.168.1.5", "255.255.255.0"};
const FakeAddress B{"10.0.0.5", "255.0.0.0"};
const FakeAddress C{"192.168.188.250", "255.255.255.0"};

QStringList add(const FakeAddress &address) {
    return {"netsh", "interface", "ip", "add", "address", IFACE, address.address, address.mask};
}

/// The interface with A and B, plus an IPv6 record that must never be restored.
QList<fakes::FakeInterface> twoAddressWorld() {
    return {{.name = IFACE, .ipv4 = {A, B}, .otherRecords = {v6("fe80::5")}},
            {.name = "lo", .ipv4 = {{"127.0.0.1", "255.0.0.0"}}}};
}

struct RestoreCase {
    const char *name;
    QStringList dropped;        ///< addresses Windows drops on the first add
    std::optional<int> failing; ///< the run made to fail
    QList<QStringList> commands;
    bool ok;
    QStringList addressesAfter;
    QStringList lost = {};
    QStringList putBack = {};
};

void PrintTo(const RestoreCase &c, std::ostream *os) {
    *os << c.name;
}

class Restore : public testing::TestWithParam<RestoreCase> {};

const QByteArray REFUSED = "The requested operation requires elevation (Run as administrator).\r\n";

const RestoreCase RESTORE_CASES[] = {
    {"NothingLostNothingRestored", {}, {}, {add(C)}, true, {A.address, B.address, C.address}},
    {"BothLostAreReaddedInOldOrderWithOldMasks",
     {A.address, B.address},
     {},
     {add(C), add(A), add(B)},
     true,
     {C.address, A.address, B.address},
     {A.address, B.address},
     {A.address, B.address}},
    {"OnlyTheLostOneIsReadded",
     {A.address},
     {},
     {add(C), add(A)},
     true,
     {B.address, C.address, A.address},
     {A.address},
     {A.address}},
    {"FailedAddRestoresNothing", {A.address, B.address}, 0, {add(C)}, false, {}},
    {"FailedReaddStopsBeforeTheNext",
     {A.address, B.address},
     1,
     {add(C), add(A)},
     false,
     {C.address},
     {A.address, B.address}},
    {"FailedLastReaddIsTheResult",
     {A.address, B.address},
     2,
     {add(C), add(A), add(B)},
     false,
     {C.address, A.address},
     {A.address, B.address},
     {A.address}},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, Restore, testing::ValuesIn(RESTORE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(Restore, PutsBackWhatTheAddTookAway) {
    const RestoreCase &c = GetParam();
    FakeNetsh world(twoAddressWorld());
    if (!c.dropped.isEmpty()) {
        world.dropOnNextAdd(IFACE, c.dropped);
    }
    if (c.failing) {
        world.failRun(*c.failing, REFUSED);
    }

    const AddOutcome outcome = addIpAddress(world.host(), IFACE, C.address, C.mask);

    EXPECT_EQ(world.commands(), c.commands);
    EXPECT_EQ(outcome.result.ok, c.ok);
    // The result is the last run's: the refusal, or netsh's (empty) success output.
    EXPECT_EQ(outcome.result.output, c.ok ? QByteArray("\r\n") : REFUSED);
    EXPECT_EQ(world.addresses(IFACE), c.addressesAfter);
    EXPECT_EQ(outcome.lost, c.lost);
    EXPECT_EQ(outcome.putBack, c.putBack);
}

TEST(AddIpAddress, NetshRefusingAPresentAddressRestoresNothing) {
    FakeNetsh world(twoAddressWorld());
    world.dropOnNextAdd(IFACE, {B.address});

    const AddOutcome outcome = addIpAddress(world.host(), IFACE, A.address, A.mask);

    EXPECT_FALSE(outcome.result.ok);
    EXPECT_EQ(outcome.result.output, "The object already exists.\r\n");
    EXPECT_TRUE(outcome.lost.isEmpty());
    EXPECT_EQ(world.commands(), (QList<QStringList>{add(A)}));
    EXPECT_EQ(world.addresses(IFACE), (QStringList{A.address}));
}

TEST(AddIpAddress, PassesTheTypedTextsUnchanged) {
    FakeNetsh world(twoAddressWorld());

    addIpAddress(world.host(), IFACE, "192.168.001.010", "255.255.255.000");

    EXPECT_EQ(world.commands(),
              (QList<QStringList>{{"netsh", "interface", "ip", "add", "address", IFACE,
                                   "192.168.001.010", "255.255.255.000"}}));
}

TEST(AddIpAddress, VanishedInterfaceRestoresNothing) {
    FakeNetsh world(twoAddressWorld());
    world.removeInterface(IFACE);

    const AddOutcome outcome = addIpAddress(world.host(), IFACE, C.address, C.mask);

    EXPECT_FALSE(outcome.result.ok);
    EXPECT_EQ(world.commands(), (QList<QStringList>{add(C)}));
}

TEST(DeleteIpAddress, LastAddressIsKeptAndNothingRuns) {
    FakeNetsh world({{.name = IFACE, .ipv4 = {A}, .otherRecords = {v6("fe80::5")}}});

    EXPECT_EQ(deleteFound(world.host(), IFACE, A.address), std::nullopt);
    EXPECT_TRUE(world.commands().isEmpty());
    EXPECT_EQ(world.addresses(IFACE), (QStringList{A.address}));
}

TEST(DeleteIpAddress, LoopbackAddressDoesNotCountTowardsTheLimit) {
    FakeNetsh world(
        {{.name = "lo", .ipv4 = {{"127.0.0.1", "255.0.0.0"}, {"127.0.0.2", "255.0.0.0"}}}});

    EXPECT_EQ(deleteFound(world.host(), "lo", "127.0.0.2"), std::nullopt);
    EXPECT_TRUE(world.commands().isEmpty());
}

TEST(DeleteIpAddress, OneOfTwoRunsExactlyOneSevenArgumentCommand) {
    FakeNetsh world(twoAddressWorld());

    const std::optional<hostshell::CommandResult> result =
        deleteFound(world.host(), IFACE, A.address);

    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->ok);
    ASSERT_EQ(world.commands().size(), 1);
    EXPECT_EQ(world.commands()[0].size(), 7);
    EXPECT_EQ(world.commands()[0],
              (QStringList{"netsh", "interface", "ip", "delete", "address", IFACE, A.address}));
    EXPECT_EQ(world.addresses(IFACE), (QStringList{B.address}));
}

TEST(DeleteIpAddress, NetshJudgesAnAddressTheInterfaceDoesNotHave) {
    FakeNetsh world(twoAddressWorld());

    const std::optional<hostshell::CommandResult> result =
        deleteFound(world.host(), IFACE, C.address);

    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->output.count('\n'), 1);
    EXPECT_EQ(world.commands().size(), 1);
}

TEST(DeleteIpAddress, VanishedInterfaceRunsNothing) {
    FakeNetsh world(twoAddressWorld());
    world.removeInterface(IFACE);

    EXPECT_EQ(deleteFound(world.host(), IFACE, A.address), std::nullopt);
    EXPECT_TRUE(world.commands().isEmpty());
}

// An interface that held no IPv4 address, as one whose DHCP finds no server: what this program
// added to it may all go again, the last address too, leaving it as it was found.
struct OntoBareCase {
    const char *name;
    QList<FakeAddress> found;
    QStringList ontoBareBefore;
    bool addFails;
    QStringList ontoBareAfter;
};

void PrintTo(const OntoBareCase &c, std::ostream *os) {
    *os << c.name;
}

class OntoBare : public testing::TestWithParam<OntoBareCase> {};

const OntoBareCase ONTO_BARE_CASES[] = {
    {"AnInterfaceWithoutAddress", {}, {}, false, {C.address}},
    {"AnInterfaceHoldingOnlyWhatWasAddedSo", {A}, {A.address}, false, {A.address, C.address}},
    {"NotAnInterfaceWithAnAddressOfItsOwn", {A}, {}, false, {}},
    {"NotWhereOneAddressOfItsOwnIsBesideOurs", {A, B}, {A.address}, false, {A.address}},
    {"NotAFailedAdd", {}, {}, true, {}},
};

INSTANTIATE_TEST_SUITE_P(Adds, OntoBare, testing::ValuesIn(ONTO_BARE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(OntoBare, AnAddIsNotedWhereTheInterfaceHeldNoAddressOfItsOwn) {
    const OntoBareCase &c = GetParam();
    FakeNetsh world({{.name = IFACE, .ipv4 = c.found, .otherRecords = {v6("fe80::5")}}});
    if (c.addFails) {
        world.failRun(0, REFUSED);
    }
    QStringList ontoBare = c.ontoBareBefore;

    noteAddOntoBare(addIpAddress(world.host(), IFACE, C.address, C.mask), C.address, ontoBare);

    EXPECT_EQ(ontoBare, c.ontoBareAfter);
}

TEST(DeleteIpAddress, TheLastAddressGoesWhereItWasAddedToAnInterfaceWithout) {
    FakeNetsh world({{.name = IFACE, .otherRecords = {v6("fe80::5")}}});
    QStringList ontoBare;
    noteAddOntoBare(addIpAddress(world.host(), IFACE, C.address, C.mask), C.address, ontoBare);
    world.clearRecords();

    const std::optional<hostshell::CommandResult> result =
        deleteIpAddress(world.host(), IFACE, C.address, ontoBare);

    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->ok);
    EXPECT_EQ(world.commands(), (QList<QStringList>{{"netsh", "interface", "ip", "delete",
                                                     "address", IFACE, C.address}}));
    EXPECT_TRUE(world.addresses(IFACE).isEmpty());
    EXPECT_TRUE(ontoBare.isEmpty());
    // Another address in its place is the system's: it stays.
    world.find(IFACE)->ipv4 = {A};
    EXPECT_EQ(deleteIpAddress(world.host(), IFACE, A.address, ontoBare), std::nullopt);
}

TEST(EnableDhcp, RunsExactlyOneCommand) {
    FakeNetsh world(twoAddressWorld());
    world.find(IFACE)->lease = FakeAddress{"192.168.1.77", "255.255.255.0"};

    const hostshell::CommandResult result = enableDHCP(world.host(), IFACE);

    EXPECT_TRUE(result.ok);
    EXPECT_EQ(world.commands(),
              (QList<QStringList>{{"netsh", "interface", "ip", "set", "address", IFACE, "dhcp"}}));
    EXPECT_EQ(world.queryCount(), 0);
    EXPECT_EQ(world.addresses(IFACE), (QStringList{"192.168.1.77"}));
    EXPECT_TRUE(hasDHCP(world.host(), IFACE));
}

TEST(EnableDhcp, RefusalIsTheResult) {
    FakeNetsh world({{.name = IFACE, .ipv4 = {A}, .dhcp = true}});

    const hostshell::CommandResult result = enableDHCP(world.host(), IFACE);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.output, "DHCP is already enabled on this interface.\r\n");
    EXPECT_EQ(world.commands().size(), 1);
}

// ---------------------------------------------------------------------------------------
// An address beside the DHCP lease, and the way back to DHCP only.

// A host whose every command gives result, and which records what it was asked to run.
Host answeringEveryCommand(QList<QStringList> &ran, const hostshell::CommandResult &result) {
    return Host{.queryInterfaces = {},
                .runCommand =
                    [&ran, result](const QStringList &command) {
                        ran.append(command);
                        return result;
                    },
                .startCommand = {}};
}

struct CoexistenceReport {
    const char *name;
    hostshell::CommandResult result;
    Coexistence read;
};

void PrintTo(const CoexistenceReport &c, std::ostream *os) {
    *os << c.name;
}

const QByteArray REPORT_HEAD = "\r\nInterface Ethernet Parameters\r\n"
                               "----------------------------------------------\r\n"
                               "IfIndex                            : 12\r\n"
                               "Router Discovery                   : dhcp\r\n";

const CoexistenceReport COEXISTENCE_REPORTS[] = {
    {"Disabled",
     {Kind::Ok, REPORT_HEAD + "DHCP/Static IP coexistence         : disabled\r\n"},
     Coexistence::Off},
    {"Enabled",
     {Kind::Ok, REPORT_HEAD + "DHCP/Static IP coexistence         : enabled\r\n"},
     Coexistence::On},
    {"German", {Kind::Ok, "DHCP/Statische IP-Koexistenz       : aktiviert\r\n"}, Coexistence::On},
    {"GermanOff",
     {Kind::Ok, "DHCP/Statische IP-Koexistenz       : deaktiviert\r\n"},
     Coexistence::Off},
    {"NoSuchLine", {Kind::Ok, REPORT_HEAD}, Coexistence::Unknown},
    {"ValueNotKnown",
     {Kind::Ok, "DHCP/Static IP coexistence : sometimes\r\n"},
     Coexistence::Unknown},
    {"RunFailed",
     {Kind::NonZeroExit, "DHCP/Static IP coexistence : disabled\r\n"},
     Coexistence::Unknown},
};

class CoexistenceReports : public testing::TestWithParam<CoexistenceReport> {};

INSTANTIATE_TEST_SUITE_P(Reports, CoexistenceReports, testing::ValuesIn(COEXISTENCE_REPORTS),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(CoexistenceReports, ReadTheCoexistenceLineOnly) {
    QList<QStringList> ran;
    const Host host = answeringEveryCommand(ran, GetParam().result);

    EXPECT_EQ(readCoexistence(host, "Ethernet 2"), GetParam().read);
    EXPECT_EQ(ran, (QList<QStringList>{{"netsh", "interface", "ipv4", "show", "interface",
                                        "interface=Ethernet 2"}}));
}

const FakeAddress LEASE{"192.168.1.5", "255.255.255.0"};
const FakeAddress ADDED{"192.168.188.250", "255.255.255.0"};

QStringList coexistenceCommand(bool on) {
    return {"netsh",
            "interface",
            "ipv4",
            "set",
            "interface",
            "interface=" + IFACE,
            on ? "dhcpstaticipcoexistence=enabled" : "dhcpstaticipcoexistence=disabled"};
}

const QStringList SHOW_INTERFACE{"netsh", "interface", "ipv4",
                                 "show",  "interface", "interface=" + IFACE};
const QStringList ADD_ADDED{"netsh",   "interface", "ip",          "add",
                            "address", IFACE,       ADDED.address, ADDED.mask};
const QStringList DELETE_ADDED{"netsh",   "interface", "ip",         "delete",
                               "address", IFACE,       ADDED.address};
const QStringList SHOW_ADDRESSES{"netsh", "interface",   "ipv4",
                                 "show",  "ipaddresses", "interface=" + IFACE};

TEST(BesideLease, AnAddKeepsTheLeaseAndTheWayBackUndoesIt) {
    FakeNetsh world({{.name = IFACE, .ipv4 = {LEASE}, .dhcp = true}});
    BesideLease beside;

    const AddOutcome added =
        addIpAddressBesideLease(world.host(), IFACE, ADDED.address, ADDED.mask, beside);
    EXPECT_TRUE(added.result.ok);
    EXPECT_TRUE(added.keptDhcp);
    EXPECT_TRUE(added.lost.isEmpty());
    EXPECT_EQ(world.commands(),
              (QList<QStringList>{SHOW_INTERFACE, coexistenceCommand(true), ADD_ADDED}));
    EXPECT_TRUE(world.find(IFACE)->dhcp);
    EXPECT_EQ(beside.added, QStringList{ADDED.address});
    world.clearRecords();

    const DhcpOutcome back = returnToDhcp(world.host(), IFACE, true, beside);
    EXPECT_TRUE(back.result.ok);
    EXPECT_TRUE(back.besideLease);
    EXPECT_EQ(back.removed, QStringList{ADDED.address});
    EXPECT_EQ(world.commands(),
              (QList<QStringList>{SHOW_ADDRESSES, DELETE_ADDED, coexistenceCommand(false)}));
    EXPECT_EQ(world.addresses(IFACE), QStringList{LEASE.address});
    EXPECT_EQ(world.find(IFACE)->coexistence, false);
    EXPECT_TRUE(world.find(IFACE)->dhcp);
}

TEST(BesideLease, AWindowsThatRefusesCoexistenceGetsTheAddAndItsPutBack) {
    FakeNetsh world({{.name = IFACE, .ipv4 = {LEASE}, .dhcp = true, .coexistence = {}}});
    world.dropOnNextAdd(IFACE, {LEASE.address});
    BesideLease beside;

    const AddOutcome added =
        addIpAddressBesideLease(world.host(), IFACE, ADDED.address, ADDED.mask, beside);

    EXPECT_TRUE(added.result.ok);
    EXPECT_FALSE(added.keptDhcp);
    EXPECT_EQ(added.putBack, QStringList{LEASE.address});
    EXPECT_EQ(world.commands(), (QList<QStringList>{SHOW_INTERFACE,
                                                    coexistenceCommand(true),
                                                    ADD_ADDED,
                                                    {"netsh", "interface", "ip", "add", "address",
                                                     IFACE, LEASE.address, LEASE.mask}}));
    EXPECT_TRUE(beside.added.isEmpty());
    EXPECT_EQ(beside.coexistenceBefore, std::nullopt);
}

// Where DHCP found no server, Windows gives the adapter an autoconfiguration address; an add
// on a Windows without coexistence takes it away with DHCP, and it is not put back as static.
TEST(BesideLease, AnAutoconfigurationAddressIsNeverPutBackAsStatic) {
    const FakeAddress autoconfiguration{"169.254.7.9", "255.255.0.0"};
    const FakeAddress staticOne{"10.1.1.1", "255.255.255.0"};
    FakeNetsh world(
        {{.name = IFACE, .ipv4 = {autoconfiguration, staticOne}, .dhcp = true, .coexistence = {}}});
    world.dropOnNextAdd(IFACE, {autoconfiguration.address, staticOne.address});
    BesideLease beside;

    const AddOutcome added =
        addIpAddressBesideLease(world.host(), IFACE, ADDED.address, ADDED.mask, beside);

    EXPECT_TRUE(added.result.ok);
    EXPECT_FALSE(added.keptDhcp);
    EXPECT_EQ(added.dropped, QStringList{autoconfiguration.address});
    EXPECT_EQ(added.lost, QStringList{staticOne.address});
    EXPECT_EQ(added.putBack, QStringList{staticOne.address});
    EXPECT_EQ(world.addresses(IFACE), (QStringList{ADDED.address, staticOne.address}));
}

// Off DHCP, a 169.254 address is one somebody chose: it is put back as any other.
TEST(AddIpAddress, AStaticAddressOf169254IsPutBackOffDhcp) {
    const FakeAddress chosen{"169.254.7.9", "255.255.0.0"};
    FakeNetsh world({{.name = IFACE, .ipv4 = {chosen}}});
    world.dropOnNextAdd(IFACE, {chosen.address});

    const AddOutcome added = addIpAddress(world.host(), IFACE, ADDED.address, ADDED.mask);

    EXPECT_TRUE(added.dropped.isEmpty());
    EXPECT_EQ(added.putBack, QStringList{chosen.address});
}

TEST(BesideLease, AFailedAddTurnsCoexistenceBackOff) {
    FakeNetsh world({{.name = IFACE, .ipv4 = {LEASE, ADDED}, .dhcp = true}});
    BesideLease beside;

    const AddOutcome added =
        addIpAddressBesideLease(world.host(), IFACE, ADDED.address, ADDED.mask, beside);

    EXPECT_FALSE(added.result.ok) << "the address is there already";
    EXPECT_EQ(world.commands(), (QList<QStringList>{SHOW_INTERFACE, coexistenceCommand(true),
                                                    ADD_ADDED, coexistenceCommand(false)}));
    EXPECT_EQ(world.find(IFACE)->coexistence, false);
}

TEST(BesideLease, CoexistenceThatCannotBeReadStaysOn) {
    FakeNetsh world({{.name = IFACE, .ipv4 = {LEASE}, .dhcp = true}});
    world.failRun(0, "The following command was not found: interface ipv4 show interface.\r\n");
    BesideLease beside;
    ASSERT_TRUE(
        addIpAddressBesideLease(world.host(), IFACE, ADDED.address, ADDED.mask, beside).keptDhcp);
    world.clearRecords();

    EXPECT_TRUE(forgetBesideLease(world.host(), IFACE, ADDED.address, beside));
    EXPECT_TRUE(world.commands().isEmpty());
    EXPECT_EQ(world.find(IFACE)->coexistence, true);
}

TEST(BesideLease, TheWayBackCountsOnlyAddressesStillThere) {
    FakeNetsh world({{.name = IFACE, .ipv4 = {LEASE}, .dhcp = true}});
    BesideLease beside;
    ASSERT_TRUE(
        addIpAddressBesideLease(world.host(), IFACE, ADDED.address, ADDED.mask, beside).keptDhcp);
    // Removed meanwhile by another tool.
    world.find(IFACE)->ipv4.removeLast();
    world.clearRecords();

    const DhcpOutcome back = returnToDhcp(world.host(), IFACE, true, beside);

    EXPECT_FALSE(back.besideLease);
    EXPECT_FALSE(back.result.ok) << "DHCP is already enabled";
    EXPECT_EQ(world.commands(),
              (QList<QStringList>{SHOW_ADDRESSES,
                                  {"netsh", "interface", "ip", "set", "address", IFACE, "dhcp"},
                                  coexistenceCommand(false)}));
    EXPECT_EQ(world.find(IFACE)->coexistence, false);
}

// As after a restart of the window, or for an address another tool added: nothing in beside,
// but netsh types the address as set by hand. Coexistence, whose earlier state is unknown,
// stays on.
TEST(BesideLease, TheWayBackRemovesWhatWasSetByHandBeforeThisRun) {
    const FakeAddress other{"10.0.0.7", "255.0.0.0"};
    FakeNetsh world({{.name = IFACE,
                      .ipv4 = {LEASE, ADDED, other},
                      .dhcp = true,
                      .coexistence = true,
                      .manual = {ADDED.address, other.address}}});
    BesideLease beside;

    const DhcpOutcome back = returnToDhcp(world.host(), IFACE, true, beside);

    EXPECT_TRUE(back.result.ok);
    EXPECT_TRUE(back.besideLease);
    EXPECT_EQ(back.removed, (QStringList{ADDED.address, other.address}));
    EXPECT_EQ(world.commands(), (QList<QStringList>{SHOW_ADDRESSES,
                                                    DELETE_ADDED,
                                                    {"netsh", "interface", "ip", "delete",
                                                     "address", IFACE, other.address}}));
    EXPECT_EQ(world.addresses(IFACE), QStringList{LEASE.address});
    EXPECT_EQ(world.find(IFACE)->coexistence, true);
    EXPECT_TRUE(beside.added.isEmpty());
}

// Where netsh cannot tell the origins (an older Windows, a failed run), the way back is what it
// was: set address NAME dhcp, which Windows refuses on DHCP, so nothing is lost.
TEST(BesideLease, TheWayBackWithoutOriginsRemovesNothing) {
    FakeNetsh world({{.name = IFACE,
                      .ipv4 = {LEASE, ADDED},
                      .dhcp = true,
                      .coexistence = true,
                      .manual = {ADDED.address}}});
    world.failRun(0, "The following command was not found: interface ipv4 show ipaddresses.\r\n");
    BesideLease beside;

    const DhcpOutcome back = returnToDhcp(world.host(), IFACE, true, beside);

    EXPECT_FALSE(back.besideLease);
    EXPECT_EQ(world.addresses(IFACE), (QStringList{LEASE.address, ADDED.address}));
}

struct OriginReport {
    const char *name;
    hostshell::CommandResult result;
    std::optional<QList<TypedAddress>> read;
};

void PrintTo(const OriginReport &c, std::ostream *os) {
    *os << c.name;
}

const QByteArray ORIGINS_HEAD = "\r\nInterface 12: Ethernet 2\r\n\r\n"
                                "Addr Type  DAD State   Valid Life Pref. Life Address\r\n"
                                "---------  ----------- ---------- ---------- "
                                "------------------------\r\n";

const OriginReport ORIGIN_REPORTS[] = {
    {"English",
     {Kind::Ok, ORIGINS_HEAD + "Dhcp       Preferred    23h59m46s  23h59m46s 192.168.1.5\r\n"
                               "Manual     Preferred     infinite   infinite 192.168.188.250\r\n"
                               "Other      Preferred     infinite   infinite 169.254.7.9\r\n\r\n"},
     QList<TypedAddress>{{"192.168.1.5", AddressOrigin::Dhcp},
                         {"192.168.188.250", AddressOrigin::Manual},
                         {"169.254.7.9", AddressOrigin::Other}}},
    {"German",
     {Kind::Ok, "\r\nSchnittstelle 12: Ethernet 2\r\n\r\n"
                "Adresstyp  DAD-Status  G\x81ltig     Bevorzugt  Adresse\r\n"
                "---------  ----------- ---------- ---------- ------------------------\r\n"
                "Dhcp       Bevorzugt     23h59m46s  23h59m46s 192.168.1.5\r\n"
                "Manuell    Bevorzugt   unbegrenzt unbegrenzt 192.168.188.250\r\n"},
     QList<TypedAddress>{{"192.168.1.5", AddressOrigin::Dhcp},
                         {"192.168.188.250", AddressOrigin::Manual}}},
    {"LineEndsOfAnyKind",
     {Kind::Ok, "Manual Preferred infinite infinite 10.0.0.7\nDHCP Preferred 1s 1s 10.0.0.8\r"},
     QList<TypedAddress>{{"10.0.0.7", AddressOrigin::Manual}, {"10.0.0.8", AddressOrigin::Dhcp}}},
    // A name is the user's to choose: a heading that ends like a row is no manual address.
    {"NameEndingInAnAddress",
     {Kind::Ok, "Interface 12: Manual lan 10.0.0.9\r\n"},
     QList<TypedAddress>{{"10.0.0.9", AddressOrigin::Other}}},
    {"RowsCutShortOrWithoutAnAddress",
     {Kind::Ok, ORIGINS_HEAD + "Manual     Preferred 10.0.0.7\r\n"
                               "Manual     Preferred     infinite   infinite 10.0.0.256\r\n"
                               "Manual     Preferred     infinite   infinite fe80::1%12\r\n"},
     QList<TypedAddress>{}},
    {"RunFailed",
     {Kind::NonZeroExit, "Manual Preferred infinite infinite 10.0.0.7\r\n"},
     std::nullopt},
};

class OriginReports : public testing::TestWithParam<OriginReport> {};

INSTANTIATE_TEST_SUITE_P(Reports, OriginReports, testing::ValuesIn(ORIGIN_REPORTS),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(OriginReports, TypeEachAddressOfTheTable) {
    QList<QStringList> ran;
    const Host host = answeringEveryCommand(ran, GetParam().result);

    EXPECT_EQ(readAddressOrigins(host, "Ethernet 2"), GetParam().read);
    EXPECT_EQ(ran, (QList<QStringList>{{"netsh", "interface", "ipv4", "show", "ipaddresses",
                                        "interface=Ethernet 2"}}));
}

// ---------------------------------------------------------------------------------------
// The watch that reads the interfaces where the system tells of no change.

/// Runs the event loop until queries has grown by count, for at most a generous minute.
void runForQueries(const int &queries, int count) {
    const int until = queries + count;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (queries >= until) {
            loop.quit();
        }
    });
    poll.start(1);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_GE(queries, until) << "the watch stopped reading";
}

constexpr std::chrono::milliseconds TEST_POLL_INTERVAL{10};

struct PollCase {
    const char *name;
    InterfaceSnapshot after;
    int calls;
};

void PrintTo(const PollCase &c, std::ostream *os) {
    *os << c.name;
}

const InterfaceSnapshot POLL_START{{{"eth0", {v4("10.1.2.3"), v6("fe80::1")}}, {"eth1", {}}},
                                   {{"eth0", true}, {"eth1", true}}};

const PollCase POLL_CASES[] = {
    {"NothingChanges", POLL_START, 0},
    {"AddressAdded",
     {{{"eth0", {v4("10.1.2.3"), v4("192.168.188.250"), v6("fe80::1")}}, {"eth1", {}}},
      POLL_START.up},
     1},
    {"AddressReplaced",
     {{{"eth0", {v4("10.1.2.4"), v6("fe80::1")}}, {"eth1", {}}}, POLL_START.up},
     1},
    {"InterfaceGoesDown", {POLL_START.interfaces, {{"eth0", false}, {"eth1", true}}}, 1},
    {"InterfaceGainsItsFirstAddress",
     {{{"eth0", {v4("10.1.2.3"), v6("fe80::1")}}, {"eth1", {v4("10.9.9.9")}}}, POLL_START.up},
     1},
    // Up with a link, it is listed without an address; without a link it leaves the list.
    {"InterfaceWithoutIpv4GoesDown", {POLL_START.interfaces, {{"eth0", true}, {"eth1", false}}}, 1},
    // Nothing the list shows.
    {"OnlyAnIpv6AddressChanges",
     {{{"eth0", {v4("10.1.2.3"), v6("fe80::2")}}, {"eth1", {}}}, POLL_START.up},
     0},
};

class Polling : public testing::TestWithParam<PollCase> {};

INSTANTIATE_TEST_SUITE_P(Changes, Polling, testing::ValuesIn(POLL_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(Polling, TellsEachChangeOfTheListsOnceAndRunsNoCommand) {
    ensureApplication();
    InterfaceSnapshot current = POLL_START;
    int queries = 0;
    int calls = 0;
    QObject context;
    // The watch's host has no runner: a command would throw.
    detail::watchByPolling(
        [&] {
            ++queries;
            return current;
        },
        TEST_POLL_INTERVAL, &context, [&] { ++calls; });
    runForQueries(queries, 3);
    ASSERT_EQ(calls, 0) << "told of a change before there was one";

    current = GetParam().after;
    // The change is read at the next query at the latest; the further ones see no other.
    runForQueries(queries, 3);
    EXPECT_EQ(calls, GetParam().calls);
}

TEST(Polling, StopsWithItsContext) {
    ensureApplication();
    int queries = 0;
    auto context = std::make_unique<QObject>();
    detail::watchByPolling(
        [&] {
            ++queries;
            return POLL_START;
        },
        TEST_POLL_INTERVAL, context.get(), [] {});
    // A second watch, which runs on, shows when the first would have read again.
    int witnessQueries = 0;
    QObject witnessContext;
    detail::watchByPolling(
        [&] {
            ++witnessQueries;
            return POLL_START;
        },
        TEST_POLL_INTERVAL, &witnessContext, [] {});
    runForQueries(queries, 1);

    context.reset();
    const int before = queries;
    runForQueries(witnessQueries, 3);
    EXPECT_EQ(queries, before);
}

} // namespace
