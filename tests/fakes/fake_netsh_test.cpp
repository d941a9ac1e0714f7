// What the tests of the library and the window take on trust from the fake netsh world: that it
// answers like Windows' netsh, in its report layouts, its refusals, its changes to an interface
// and its answers through the event loop. Its test knobs (failing runs, dropped addresses, ...)
// are checked by the tests that use them, whose expectations fail when a knob does nothing.

#include "fake_netsh.h"
#include "test_printers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using namespace netconfig;
using namespace netconfig::fakes;

const FakeAddress A{"192.168.1.5", "255.255.255.0"};
const FakeAddress B{"10.0.0.5", "255.0.0.0"};

FakeInterface wifi() {
    return {.name = "Wi-Fi",
            .ipv4 = {A, B},
            .otherRecords = {{AddressFamily::IPv6, "fe80::5", "ffff:ffff:ffff:ffff::"}}};
}

/// Runs what the event loop has queued so far; the first call creates the application.
void runQueued() {
    static int argc = 1;
    static char name[] = "fake_netsh_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(FakeNetsh, StartedCommandIsRecordedAtOnceAndAnsweredThroughTheEventLoop) {
    runQueued();
    FakeNetsh world({wifi()});
    QObject context;
    std::optional<hostshell::CommandResult> answer;

    world.host().startCommand(deleteAddressCommand("Wi-Fi", B.address), &context,
                              [&](hostshell::CommandResult result) { answer = result; });

    EXPECT_EQ(world.commands(), (QList<QStringList>{deleteAddressCommand("Wi-Fi", B.address)}));
    EXPECT_EQ(world.addresses("Wi-Fi"), QStringList{A.address});
    EXPECT_FALSE(answer.has_value()) << "answered before the event loop ran";
    runQueued();
    EXPECT_EQ(answer, (hostshell::CommandResult{hostshell::CommandResult::Kind::Ok, "\r\n"}));
}

TEST(FakeNetsh, AnnouncedChangeReachesTheWatchesThroughTheEventLoopWhileTheirContextsLast) {
    runQueued();
    FakeNetsh world({wifi()});
    QObject staying;
    auto leaving = std::make_unique<QObject>();
    int stayingCalls = 0;
    int leavingCalls = 0;
    world.host().watchInterfaces(&staying, [&] { ++stayingCalls; });
    world.host().watchInterfaces(leaving.get(), [&] { ++leavingCalls; });
    EXPECT_EQ(world.watchCount(), 2);

    world.announceChange();
    EXPECT_EQ(stayingCalls, 0) << "told before the event loop ran";
    runQueued();
    EXPECT_EQ(stayingCalls, 1);
    EXPECT_EQ(leavingCalls, 1);

    world.announceChange();
    leaving.reset();
    runQueued();
    EXPECT_EQ(stayingCalls, 2);
    EXPECT_EQ(leavingCalls, 1) << "told after its context was gone";
    EXPECT_EQ(world.watchCount(), 1);
}

TEST(FakeNetsh, StaticReportHasNetshLayout) {
    FakeNetsh world({wifi()});

    const hostshell::CommandResult result = world.runCommand(showConfigCommand("Wi-Fi"));

    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.output, "\r\n"
                             "Configuration for interface \"Wi-Fi\"\r\n"
                             "    DHCP enabled:                         No\r\n"
                             "    IP Address:                           192.168.1.5\r\n"
                             "    Subnet Prefix:                        192.168.1.0/24 (mask "
                             "255.255.255.0)\r\n"
                             "    IP Address:                           10.0.0.5\r\n"
                             "    Subnet Prefix:                        10.0.0.0/8 (mask "
                             "255.0.0.0)\r\n"
                             "    InterfaceMetric:                      25\r\n"
                             "    Statically Configured DNS Servers:    None\r\n"
                             "    Register with which suffix:           Primary only\r\n"
                             "    Statically Configured WINS Servers:   None\r\n"
                             "\r\n");
}

TEST(FakeNetsh, DhcpReportHasNetshLayout) {
    FakeNetsh world({{.name = "Ethernet 2", .ipv4 = {{"10.1.2.3", "255.255.0.0"}}, .dhcp = true}});

    const hostshell::CommandResult result = world.runCommand(showConfigCommand("Ethernet 2"));

    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.output, "\r\n"
                             "Configuration for interface \"Ethernet 2\"\r\n"
                             "    DHCP enabled:                         Yes\r\n"
                             "    IP Address:                           10.1.2.3\r\n"
                             "    Subnet Prefix:                        10.1.0.0/16 (mask "
                             "255.255.0.0)\r\n"
                             "    InterfaceMetric:                      25\r\n"
                             "    DNS servers configured through DHCP:  None\r\n"
                             "    Register with which suffix:           Primary only\r\n"
                             "    WINS servers configured through DHCP: None\r\n"
                             "\r\n");
}

TEST(FakeNetsh, AddAppendsAndTakesTheInterfaceOutOfDhcp) {
    FakeInterface row = wifi();
    row.dhcp = true;
    FakeNetsh world({row});

    const hostshell::CommandResult result =
        world.runCommand(addAddressCommand("Wi-Fi", "192.168.188.250", "255.255.255.0"));

    EXPECT_TRUE(result.ok);
    EXPECT_EQ(world.find("Wi-Fi")->ipv4,
              (QList<FakeAddress>{A, B, {"192.168.188.250", "255.255.255.0"}}));
    EXPECT_FALSE(world.find("Wi-Fi")->dhcp);
}

struct RefusalCase {
    const char *name;
    QStringList command;
    QByteArray output;
};

void PrintTo(const RefusalCase &c, std::ostream *os) {
    *os << c.name;
}

class Refusal : public testing::TestWithParam<RefusalCase> {};

const RefusalCase REFUSAL_CASES[] = {
    {"AddToUnknownInterface", addAddressCommand("Nope", "1.2.3.4", "255.0.0.0"),
     "There is no interface named \"Nope\".\r\n"},
    {"AddPresentAddress", addAddressCommand("Wi-Fi", B.address, "255.255.0.0"),
     "The object already exists.\r\n"},
    {"DeleteAbsentAddress", deleteAddressCommand("Wi-Fi", "1.2.3.4"),
     "The address 1.2.3.4 is not on interface \"Wi-Fi\".\r\n"},
    {"DeleteOnUnknownInterface", deleteAddressCommand("Nope", A.address),
     "There is no interface named \"Nope\".\r\n"},
    {"DhcpOnUnknownInterface", setDhcpCommand("Nope"), "There is no interface named \"Nope\".\r\n"},
    {"DhcpTwice", setDhcpCommand("Lease"), "DHCP is already enabled on this interface.\r\n"},
    {"ShowUnknownInterface", showConfigCommand("Nope"),
     "There is no interface named \"Nope\".\r\n"},
    {"UnknownCommand",
     {"netsh", "interface", "ip", "reset"},
     "The following command was not found: interface ip reset.\r\n"},
    {"ExtraArgument",
     {"netsh", "interface", "ip", "set", "address", "Wi-Fi", "dhcp", "now"},
     "The following command was not found: interface ip set address Wi-Fi dhcp now.\r\n"},
    {"OtherProgram", {"ip", "addr"}, "The system cannot find the file specified."},
};

INSTANTIATE_TEST_SUITE_P(Commands, Refusal, testing::ValuesIn(REFUSAL_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(Refusal, FailsWithOneLineAndLeavesTheTableAlone) {
    const RefusalCase &c = GetParam();
    FakeNetsh world(
        {wifi(), {.name = "Lease", .ipv4 = {{"10.9.0.2", "255.255.0.0"}}, .dhcp = true}});
    const QList<FakeInterface> before = world.interfaces();

    const hostshell::CommandResult result = world.runCommand(c.command);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(world.commands(), (QList<QStringList>{c.command}));
    ASSERT_EQ(world.interfaces().size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        EXPECT_EQ(world.interfaces()[i].ipv4, before[i].ipv4);
        EXPECT_EQ(world.interfaces()[i].dhcp, before[i].dhcp);
    }
}

TEST(FakeNetsh, SetDhcpReplacesStaticAddressesWithTheLease) {
    FakeInterface row = wifi();
    row.lease = FakeAddress{"192.168.1.77", "255.255.255.0"};
    FakeNetsh world({row, {.name = "Other", .ipv4 = {{"10.3.0.1", "255.255.0.0"}}}});

    EXPECT_TRUE(world.runCommand(setDhcpCommand("Wi-Fi")).ok);

    EXPECT_EQ(world.find("Wi-Fi")->ipv4, (QList<FakeAddress>{*row.lease}));
    EXPECT_EQ(world.find("Wi-Fi")->otherRecords.size(), 1);
    EXPECT_TRUE(world.find("Wi-Fi")->dhcp);
    EXPECT_EQ(world.addresses("Other"), (QStringList{"10.3.0.1"}));
}

TEST(FakeNetsh, SetDhcpWithoutLeaseLeavesNoIpv4Address) {
    FakeNetsh world({wifi()});

    EXPECT_TRUE(world.runCommand(setDhcpCommand("Wi-Fi")).ok);

    EXPECT_TRUE(world.addresses("Wi-Fi").isEmpty());
}

} // namespace
