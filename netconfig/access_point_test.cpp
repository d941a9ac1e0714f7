#include "access_point.h"
#include "fake_netsh.h"
#include "test_printers.h"

#include <gtest/gtest.h>

using namespace netconfig;
using namespace netconfig::fakes;

namespace netconfig {

void PrintTo(const ApOutcome &outcome, std::ostream *os) {
    *os << "kind " << static_cast<int>(outcome.kind) << " subnet " << outcome.subnet.toStdString()
        << " elsewhere \"" << outcome.answeringInterface.toStdString() << "\" found "
        << outcome.found.size();
}

void PrintTo(const LinkProbe &probe, std::ostream *os) {
    *os << probe.interfaceName.toStdString() << " from " << probe.sourceAddress.toStdString();
}

} // namespace netconfig

namespace netconfig::fakes {

void PrintTo(const FakeProbe &call, std::ostream *os) {
    *os << call.address.toStdString() << " through " << testing::PrintToString(call.probes);
}

} // namespace netconfig::fakes

namespace {

constexpr std::chrono::milliseconds LIMIT(1500);
const QString AP = QStringLiteral("192.168.188.253");
const QString MASK = QStringLiteral("255.255.255.0");
const QString SUBNET = QStringLiteral("192.168.188.0/24");

// pc0 is the selected interface in every case; the others sit around it in adapter order.
const FakeInterface OUTSIDE{.name = "lan", .ipv4 = {{"10.1.2.3", "255.255.255.0"}}};
const FakeInterface PC0{.name = "pc0",
                        .ipv4 = {{"10.9.9.9", "255.0.0.0"}, {"192.168.188.250", MASK}}};
const FakeInterface PC1{.name = "pc1", .ipv4 = {{"192.168.188.251", "255.255.0.0"}}};
const FakeInterface PC2_DOWN{.name = "pc2", .up = false, .ipv4 = {{"192.168.188.252", MASK}}};

struct ReachCase {
    const char *name;
    QList<FakeInterface> interfaces;
    FakeAccessPoint accessPoint = {};
    QString mask = MASK;
    ApOutcome expected = {};
    QList<FakeProbe> probes = {}; ///< every probe the check makes
};

void PrintTo(const ReachCase &c, std::ostream *os) {
    *os << c.name;
}

const FakeProbe ON_PC0{{{"pc0", "192.168.188.250"}}, AP};

const ReachCase REACH_CASES[] = {
    {.name = "WebServerAnswersThroughTheInterface",
     .interfaces = {OUTSIDE, PC0},
     .accessPoint = {.address = AP, .answersOn = {"pc0"}},
     .expected = {ApOutcomeKind::Reachable, SUBNET},
     .probes = {ON_PC0}},
    {.name = "SomethingAnswersWithoutAWebServer",
     .interfaces = {PC0},
     .accessPoint = {.address = AP, .answersOn = {"pc0"}, .webServer = false},
     .expected = {ApOutcomeKind::NoWebServer, SUBNET},
     .probes = {ON_PC0}},
    {.name = "NothingAnswers",
     .interfaces = {OUTSIDE, PC0},
     .accessPoint = {.address = AP},
     .expected = {ApOutcomeKind::NoAnswer, SUBNET},
     .probes = {ON_PC0}},
    {.name = "NoAddressInTheSubnetAsksNothing",
     .interfaces = {OUTSIDE, {.name = "pc0", .ipv4 = {{"192.168.189.250", MASK}}}, PC1},
     .accessPoint = {.address = AP, .answersOn = {"pc0", "pc1"}},
     .expected = {ApOutcomeKind::NoAddressInSubnet, SUBNET}},
    {.name = "TheGivenMaskDrawsTheSubnet",
     .interfaces = {{.name = "pc0", .ipv4 = {{"192.168.7.1", MASK}}}},
     .accessPoint = {.address = AP, .answersOn = {"pc0"}},
     .mask = "255.255.0.0",
     .expected = {ApOutcomeKind::Reachable, "192.168.0.0/16"},
     .probes = {{{{"pc0", "192.168.7.1"}}, AP}}},
    {.name = "NoLinkAsksNothing",
     .interfaces = {{.name = "pc0", .up = false, .ipv4 = {{"192.168.188.250", MASK}}}},
     .accessPoint = {.address = AP, .answersOn = {"pc0"}},
     .expected = {ApOutcomeKind::NoLink, SUBNET}},
    {.name = "VanishedInterface",
     .interfaces = {OUTSIDE, PC1},
     .accessPoint = {.address = AP, .answersOn = {"pc1"}},
     .expected = {ApOutcomeKind::NoAddressInSubnet, SUBNET}},
    {.name = "AnswersThroughAnotherInterface",
     .interfaces = {PC1, OUTSIDE, PC2_DOWN, PC0},
     .accessPoint = {.address = AP, .answersOn = {"pc1", "pc2"}},
     .expected = {ApOutcomeKind::AnswersElsewhere, SUBNET, "pc1"},
     .probes = {{{{"pc0", "192.168.188.250"}, {"pc1", "192.168.188.251"}}, AP}}},
    {.name = "AnswersThroughTheInterfaceAndAnother",
     .interfaces = {PC0, PC1},
     .accessPoint = {.address = AP, .answersOn = {"pc0", "pc1"}, .webServer = false},
     .expected = {ApOutcomeKind::NoWebServer, SUBNET},
     .probes = {{{{"pc0", "192.168.188.250"}, {"pc1", "192.168.188.251"}}, AP}}},
    {.name = "AFreshAddressIsAskedAgainUntilUsable",
     .interfaces = {PC0},
     .accessPoint = {.address = AP, .answersOn = {"pc0"}, .notReadyProbes = 3},
     .expected = {ApOutcomeKind::Reachable, SUBNET},
     .probes = {ON_PC0, ON_PC0, ON_PC0, ON_PC0}},
};

class Reach : public testing::TestWithParam<ReachCase> {};

TEST_P(Reach, ChecksInOrderAndAsksTheLinkOnlyWhenItCan) {
    const ReachCase &c = GetParam();
    FakeNetsh world(c.interfaces);
    world.accessPoint() = c.accessPoint;

    EXPECT_EQ(checkAccessPoint(world.host(), "pc0", AP, c.mask, LIMIT), c.expected);
    EXPECT_EQ(world.probeCalls(), c.probes);
    EXPECT_EQ(world.queryCount(), 1);
    EXPECT_TRUE(world.commands().isEmpty()) << "the check runs no netsh";
}

INSTANTIATE_TEST_SUITE_P(Outcomes, Reach, testing::ValuesIn(REACH_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Reach, AnAddressThatNeverBecomesUsableEndsAsNoAnswerWithinTheLimit) {
    FakeNetsh world({PC0});
    world.accessPoint() = {.address = AP, .answersOn = {"pc0"}, .notReadyProbes = 1000};
    QList<std::chrono::steady_clock::time_point> deadlines;
    Host host = world.host();
    host.probeAddress = [&, probe = host.probeAddress](const QList<LinkProbe> &probes,
                                                       const QString &address,
                                                       std::chrono::steady_clock::time_point d) {
        deadlines.append(d);
        return probe(probes, address, d);
    };
    const std::chrono::milliseconds limit(350);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(checkAccessPoint(host, "pc0", AP, MASK, limit).kind, ApOutcomeKind::NoAnswer);
    const auto end = std::chrono::steady_clock::now();

    // Asked again and again, each time with the one deadline of the whole check, and done
    // before it.
    ASSERT_GE(deadlines.size(), 2);
    EXPECT_EQ(deadlines, decltype(deadlines)(deadlines.size(), deadlines.first()));
    EXPECT_GE(deadlines.first(), start + limit);
    EXPECT_LE(end, deadlines.first());
}

constexpr std::chrono::milliseconds BUDGET(2000);
const ApCandidate WEB_PAGE{"192.168.188.1", true};
const ApCandidate NO_WEB_PAGE{"192.168.188.7", false};
const ApCandidate OTHER_SUBNET{"192.168.1.1", false, "192.168.1.250", 24};
const ApCandidate OTHER_INTERFACES_SUBNET{"10.0.0.138", false, {}, 0, "pc1"};

struct ConnectCase {
    const char *name;
    QList<FakeInterface> interfaces;
    FakeAccessPoint accessPoint;
    QList<ApCandidate> found; ///< what a search would find
    ApOutcome expected;
    bool searched = false;
};

void PrintTo(const ConnectCase &c, std::ostream *os) {
    *os << c.name;
}

const ConnectCase CONNECT_CASES[] = {
    {"NoAddressInTheSubnet",
     {OUTSIDE},
     {.address = AP},
     {WEB_PAGE},
     {ApOutcomeKind::NoAddressInSubnet, SUBNET}},
    {"NoLink",
     {{.name = "pc0", .up = false, .ipv4 = {{"192.168.188.250", MASK}}}},
     {.address = AP},
     {WEB_PAGE},
     {ApOutcomeKind::NoLink, SUBNET}},
    {"NoWebServer",
     {PC0},
     {.address = AP, .answersOn = {"pc0"}, .webServer = false},
     {WEB_PAGE},
     {ApOutcomeKind::NoWebServer, SUBNET}},
    {"Reachable",
     {PC0},
     {.address = AP, .answersOn = {"pc0"}},
     {WEB_PAGE},
     {ApOutcomeKind::Reachable, SUBNET}},
    {"AnswersElsewhere",
     {PC0, PC1},
     {.address = AP, .answersOn = {"pc1"}},
     {WEB_PAGE},
     {ApOutcomeKind::AnswersElsewhere, SUBNET, "pc1"}},
    {"NothingAnswersAndTheSearchFindsNothing",
     {PC0},
     {.address = AP},
     {},
     {ApOutcomeKind::NoAnswer, SUBNET},
     true},
    {"FoundAWebPage",
     {PC0},
     {.address = AP},
     {WEB_PAGE, OTHER_SUBNET},
     {ApOutcomeKind::FoundWebPage, SUBNET, {}, {WEB_PAGE, OTHER_SUBNET}},
     true},
    {"FoundSomethingWithoutAWebPage",
     {PC0},
     {.address = AP},
     {NO_WEB_PAGE},
     {ApOutcomeKind::FoundNoWebPage, SUBNET, {}, {NO_WEB_PAGE}},
     true},
    {"FoundInAnotherSubnet",
     {PC0},
     {.address = AP},
     {OTHER_SUBNET, WEB_PAGE},
     {ApOutcomeKind::FoundInAnotherSubnet, SUBNET, {}, {OTHER_SUBNET, WEB_PAGE}},
     true},
    {"FoundInAnotherInterfacesSubnet",
     {PC0},
     {.address = AP},
     {OTHER_INTERFACES_SUBNET, OTHER_SUBNET},
     {ApOutcomeKind::FoundInAnotherInterfacesSubnet,
      SUBNET,
      {},
      {OTHER_INTERFACES_SUBNET, OTHER_SUBNET}},
     true},
};

class Connect : public testing::TestWithParam<ConnectCase> {};

TEST_P(Connect, SearchesOnlyWhereNothingAnswersOnAnyInterface) {
    const ConnectCase &c = GetParam();
    FakeNetsh world(c.interfaces);
    world.accessPoint() = c.accessPoint;
    world.searchResult() = c.found;

    EXPECT_EQ(connectOutcome(world.host(), "pc0", AP, MASK, LIMIT, BUDGET, {}), c.expected);
    EXPECT_EQ(world.searchCalls(), QList<FakeSearch>(c.searched ? 1 : 0, {"pc0", AP, BUDGET}));
    EXPECT_TRUE(world.commands().isEmpty()) << "neither runs netsh";
}

INSTANTIATE_TEST_SUITE_P(Outcomes, Connect, testing::ValuesIn(CONNECT_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
