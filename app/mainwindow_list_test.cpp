#include "mainwindow_test.h"

// The list of interfaces: the selection at start, the refresh and the list that follows
// the system.

namespace {

using namespace window_test;

// --- Selection rules at start ---------------------------------------------------------------

struct Selection {
    const char *name;
    QList<bool> up;
    int var;
};

void PrintTo(const Selection &c, std::ostream *os) {
    *os << c.name;
}

const Selection SELECTIONS[] = {
    {"SecondWhenFirstIsDown", {false, true, true}, 2},
    {"FirstWhenAllAreUp", {true, true, true}, 1},
    {"FirstDisabledWhenNoneIsUp", {false, false}, 1},
    {"NothingWhenNoInterfaceQualifies", {}, 0},
};

class SelectionRules : public WindowTest, public testing::WithParamInterface<Selection> {};

TEST_P(SelectionRules, PickTheFirstUpInterface) {
    const Selection &c = GetParam();
    QList<FakeInterface> interfaces;
    QStringList texts;
    for (qsizetype i = 0; i < c.up.size(); ++i) {
        const QString name = QStringLiteral("if%1").arg(i + 1);
        const QString address = QStringLiteral("10.0.0.%1").arg(i + 1);
        interfaces.append({.name = name, .up = c.up.at(i), .ipv4 = {{address, "255.0.0.0"}}});
        texts.append(name + " ( " + address + " ) ");
    }
    open(interfaces);

    EXPECT_EQ(window->var(), c.var);
    EXPECT_EQ(entryTexts(), texts);
    EXPECT_EQ(entryStates(), c.up);
    for (qsizetype i = 0; i < entries().size(); ++i) {
        EXPECT_EQ(entries().at(i)->isChecked(), i + 1 == c.var) << "entry " << i + 1;
    }
    if (c.up.isEmpty()) {
        // The heading is followed directly by the panels.
        EXPECT_EQ(find<QWidget>("interfaceSelector")->height(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Start, SelectionRules, testing::ValuesIn(SELECTIONS),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Refresh --------------------------------------------------------------------------------

struct Refresh {
    const char *name;
    std::function<void(FakeNetsh &)> change;
    QStringList entries;
    QList<bool> enabled;
    QString told = {}; ///< what the refresh itself has to say, beside its report
};

void PrintTo(const Refresh &c, std::ostream *os) {
    *os << c.name;
}

const Refresh REFRESHES[] = {
    {"SelectedInterfaceGoesDown",
     [](FakeNetsh &world) { world.find("eth0")->up = false; },
     {"eth0 ( 10.1.2.3 ) ", "wlan0 ( 192.168.1.20 ) ", "usb0 ( 172.16.0.2 ) "},
     {false, true, false}},
    {"DownInterfaceComesUp",
     [](FakeNetsh &world) { world.find("usb0")->up = true; },
     {"eth0 ( 10.1.2.3 ) ", "wlan0 ( 192.168.1.20 ) ", "usb0 ( 172.16.0.2 ) "},
     {true, true, true}},
    {"InterfaceGainsAnAddress",
     [](FakeNetsh &world) {
         world.find("eth0")->ipv4.append(FakeAddress{"10.9.9.9", "255.0.0.0"});
     },
     {"eth0 ( 10.1.2.3 10.9.9.9 ) ", "wlan0 ( 192.168.1.20 ) ", "usb0 ( 172.16.0.2 ) "},
     {true, true, false}},
    {"NewAdapterAheadOfTheOthersGetsNoEntry",
     [](FakeNetsh &world) {
         world.interfaces().prepend({.name = "eth1", .ipv4 = {{"10.5.5.5", "255.0.0.0"}}});
     },
     {"eth0 ( 10.1.2.3 ) ", "wlan0 ( 192.168.1.20 ) ", "usb0 ( 172.16.0.2 ) "},
     {true, true, false},
     "A new interface, eth1, is there: start the program again to pick it."},
    {"TwoNewAdaptersAreNamedTogether",
     [](FakeNetsh &world) {
         world.interfaces().append({.name = "eth1", .ipv4 = {{"10.5.5.5", "255.0.0.0"}}});
         world.interfaces().append(
             {.name = "eth2", .up = false, .ipv4 = {{"10.6.6.6", "255.0.0.0"}}});
     },
     {"eth0 ( 10.1.2.3 ) ", "wlan0 ( 192.168.1.20 ) ", "usb0 ( 172.16.0.2 ) "},
     {true, true, false},
     "New interfaces, eth1, eth2, are there: start the program again to pick one."},
    {"UnpluggedAdapterShowsNoAddresses",
     [](FakeNetsh &world) { world.removeInterface("eth0"); },
     {"eth0 ( no IPv4 address yet ) ", "wlan0 ( 192.168.1.20 ) ", "usb0 ( 172.16.0.2 ) "},
     {true, true, false}},
    {"InterfaceLosingItsAddressShiftsNoOtherEntry",
     [](FakeNetsh &world) {
         world.find("wlan0")->ipv4.clear();
         world.find("wlan0")->up = false;
     },
     {"eth0 ( 10.1.2.3 ) ", "wlan0 ( no IPv4 address yet ) ", "usb0 ( 172.16.0.2 ) "},
     {true, true, false}},
    // Up with a link, it stays listed and can be picked, for Add IP.
    {"InterfaceLosingItsOnlyAddressKeepsItsEntry",
     [](FakeNetsh &world) { world.find("wlan0")->ipv4.clear(); },
     {"eth0 ( 10.1.2.3 ) ", "wlan0 ( no IPv4 address yet ) ", "usb0 ( 172.16.0.2 ) "},
     {true, true, false}},
};

class Refreshes : public WindowTest, public testing::WithParamInterface<Refresh> {};

TEST_P(Refreshes, RewriteEachEntryForItsOwnInterface) {
    const Refresh &c = GetParam();
    open(REFRESH_WORLD);
    ASSERT_EQ(window->var(), 1);
    c.change(world);

    click("refreshButton");

    EXPECT_EQ(entryTexts(), c.entries);
    EXPECT_EQ(entryStates(), c.enabled);
    EXPECT_EQ(window->var(), 1);
    EXPECT_TRUE(entries().at(0)->isChecked());
    EXPECT_EQ(world.queryCount(), 1) << "one reading of the interfaces";
    EXPECT_EQ(status(), c.told.isEmpty() ? "Refreshed the list of network interfaces." : c.told);
}

// The same changes, told by the system's notification instead of a click: the same refresh,
// once, and silent but for what the reading itself has to tell.
TEST_P(Refreshes, FollowTheSystemWithoutAClick) {
    const Refresh &c = GetParam();
    open(REFRESH_WORLD);
    c.change(world);

    world.announceChange();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !world.commands().isEmpty(); }, EVENT_BOUND))
        << "no refresh after the change";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return entryTexts() == c.entries && entryStates() == c.enabled; }, EVENT_BOUND));
    QTest::qWait(SETTLE);

    EXPECT_EQ(world.commands(), withProbes({}, qualifyingNames()));
    EXPECT_EQ(world.queryCount(), 1) << "one reading of the interfaces";
    EXPECT_EQ(status(), c.told);
    EXPECT_EQ(window->var(), 1);
    EXPECT_FALSE(window->isBusy());
}

INSTANTIATE_TEST_SUITE_P(Clicks, Refreshes, testing::ValuesIn(REFRESHES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WindowTest, BurstOfChangesGivesOneRefresh) {
    open(REFRESH_WORLD);
    // Told before the window handles any of them: all of them within one burst, however slow
    // the machine.
    for (int i = 1; i <= 5; ++i) {
        world.find("eth0")->ipv4.append(
            FakeAddress{QStringLiteral("10.9.9.%1").arg(i), "255.0.0.0"});
        world.announceChange();
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return entryTexts().at(0) ==
                   "eth0 ( 10.1.2.3 10.9.9.1 10.9.9.2 10.9.9.3 10.9.9.4 10.9.9.5 ) ";
        },
        EVENT_BOUND));
    // Time for a second refresh, were there one.
    QTest::qWait(3 * SETTLE);

    EXPECT_EQ(world.commands(), withProbes({}, qualifyingNames()));
    EXPECT_EQ(world.queryCount(), 1) << "one reading of the interfaces";
}

TEST_F(WindowTest, QuietSystemCostsNoReadingAndNoProbe) {
    open(REFRESH_WORLD);
    QTest::qWait(4 * SETTLE);
    EXPECT_EQ(world.queryCount(), 0);
    EXPECT_TRUE(world.commands().isEmpty());

    // A notification of something the list does not show is read once and probed never.
    world.find("eth0")->otherRecords.append({netconfig::AddressFamily::IPv6, "fe80::1", "ffff::"});
    world.announceChange();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.queryCount() == 1; }, EVENT_BOUND));
    // Time for a probe, were there one.
    QTest::qWait(2 * SETTLE);
    EXPECT_EQ(world.queryCount(), 1);
    EXPECT_TRUE(world.commands().isEmpty());
}

TEST_F(WindowTest, NewInterfaceIsNamedOnce) {
    const QString told = "A new interface, eth1, is there: start the program again to pick it.";
    open(REFRESH_WORLD);
    world.interfaces().append({.name = "eth1", .ipv4 = {{"10.5.5.5", "255.0.0.0"}}});
    world.announceChange();
    ASSERT_TRUE(statusBecomes(told));

    click("refreshButton");
    EXPECT_EQ(status(), "Refreshed the list of network interfaces.");
    world.find("eth1")->ipv4.append(FakeAddress{"10.6.6.6", "255.0.0.0"});
    world.find("eth0")->up = false;
    world.announceChange();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !entryStates().at(0); }, EVENT_BOUND));
    EXPECT_EQ(status(), "Refreshed the list of network interfaces.");
    EXPECT_EQ(entries().size(), REFRESH_WORLD.size());
}

} // namespace
