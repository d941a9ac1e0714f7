#include "mainwindow_test.h"

// Connect to AP: the browser, the check of the way to the access point and the search
// after it.

namespace {

using namespace window_test;

// --- The way to the access point, checked after Connect to AP --------------------------------

const QString AP = DEFAULT_AP_IP;
const FakeInterface PC0{.name = "pc0", .ipv4 = {{DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK}}};
const FakeInterface PC1{.name = "pc1", .ipv4 = {{"192.168.188.251", "255.255.255.0"}}};
const FakeInterface OUTSIDE_PC0{.name = "pc0", .ipv4 = {{"10.1.2.3", "255.255.255.0"}}};

struct ReachView {
    const char *name;
    QList<FakeInterface> interfaces;
    FakeAccessPoint accessPoint = {};
    QList<std::pair<QString, QString>> typed = {};
    QStringList clicks = {"launchButton"}; ///< "radioButton_2" picks the second entry
    bool browserStarts = true;
    QString status = {};
    qsizetype probes = 1;                     ///< link probes the check makes
    QList<netconfig::ApCandidate> found = {}; ///< what a search of the link would find
    qsizetype searches = 0;                   ///< searches of the link made
    /// The fields afterwards: Access Point IP, Local IP, Local Mask.
    std::array<QString, 3> fields = {AP, DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK};
};

void PrintTo(const ReachView &c, std::ostream *os) {
    *os << c.name;
}

const ReachView REACH_VIEWS[] = {
    {.name = "NoAddressInTheSubnet",
     .interfaces = {OUTSIDE_PC0},
     .accessPoint = {.address = AP, .answersOn = {"pc0"}},
     .status = "pc0 has no address in 192.168.188.0/24: press Add IP first.",
     .probes = 0},
    {.name = "TheLocalMaskDrawsTheSubnet",
     .interfaces = {OUTSIDE_PC0},
     .typed = {{"localMaskEntry_3", "0"}},
     .status = "pc0 has no address in 192.168.0.0/16: press Add IP first.",
     .probes = 0,
     .fields = {AP, DEFAULT_LOCAL_IP, "255.255.0.0"}},
    {.name = "AnInvalidLocalMaskGivesWayToTheDefault",
     .interfaces = {OUTSIDE_PC0},
     .typed = {{"localMaskEntry_2", "0"}},
     .status = "pc0 has no address in 192.168.188.0/24: press Add IP first.",
     .probes = 0,
     .fields = {AP, DEFAULT_LOCAL_IP, "255.0.255.0"}},
    {.name = "NoLink",
     .interfaces = {{.name = "pc0", .up = false, .ipv4 = PC0.ipv4}},
     .accessPoint = {.address = AP, .answersOn = {"pc0"}},
     .status = "pc0 has no link: check the cable.",
     .probes = 0},
    {.name = "NothingAnswersAndTheSearchFindsNothing",
     .interfaces = {PC0},
     .accessPoint = {.address = AP},
     .status =
         withDefaults("Nothing answers at {ap} on pc0: is the access point on and plugged in?"),
     .searches = 1},
    {.name = "TheSearchFindsAWebPageInTheSubnet",
     .interfaces = {PC0},
     .accessPoint = {.address = AP},
     .status = withDefaults("Nothing at {ap}, but a web page at 192.168.188.1, now in Access "
                            "Point IP: press Connect to AP."),
     .found = {{"192.168.188.1", true}},
     .searches = 1,
     .fields = {"192.168.188.1", DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK}},
    {.name = "TheSearchFindsSomethingWithoutAWebPage",
     .interfaces = {PC0},
     .accessPoint = {.address = AP},
     .status = withDefaults("Nothing at {ap}, but 192.168.188.7 answers (no web page yet), now in "
                            "Access Point IP: press Connect to AP."),
     .found = {{"192.168.188.7", false}},
     .searches = 1,
     .fields = {"192.168.188.7", DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK}},
    {.name = "TheSearchFindsItInAnotherSubnetAndOffersAFreeLocalAddress",
     .interfaces = {PC0},
     .accessPoint = {.address = AP},
     .typed = {{"localMaskEntry_3", "0"}},
     .status =
         withDefaults("Nothing at {ap}, but 192.168.1.1 answers in another subnet: press Add IP "
                      "for 192.168.1.250, then Connect to AP."),
     .found = {{"192.168.1.1", false, "192.168.1.250", 24}},
     .searches = 1,
     .fields = {"192.168.1.1", "192.168.1.250", "255.255.255.0"}},
    {.name = "TheLocalMaskIsTheOneOfTheSubnetTheSearchOfferedTheAddressIn",
     .interfaces = {PC0},
     .accessPoint = {.address = AP},
     .status =
         withDefaults("Nothing at {ap}, but 192.168.1.200 answers in another subnet: press Add IP "
                      "for 192.168.1.250, then Connect to AP."),
     .found = {{"192.168.1.200", false, "192.168.1.250", 25}},
     .searches = 1,
     .fields = {"192.168.1.200", "192.168.1.250", "255.255.255.128"}},
    {.name = "TheSearchFindsItInASubnetAnotherInterfaceHasAndFillsNothingIn",
     .interfaces = {PC0},
     .accessPoint = {.address = AP},
     .status = withDefaults(
         "Nothing at {ap}, but 10.0.0.138 answers in a subnet that pc1 already "
         "has, so nothing was filled in: unplug or disable pc1, then press Connect to AP "
         "again. 1 more found."),
     .found = {{"10.0.0.138", false, {}, 0, "pc1"}, {"192.168.1.1", false, "192.168.1.250", 24}},
     .searches = 1},
    {.name = "TheSearchNamesHowManyMoreItFound",
     .interfaces = {PC0},
     .accessPoint = {.address = AP},
     .status = withDefaults("Nothing at {ap}, but a web page at 192.168.188.20, now in Access "
                            "Point IP: press Connect to AP. 2 more found."),
     .found = {{"192.168.188.20", true},
               {"192.168.188.30", false},
               {"192.168.1.1", false, "192.168.1.250", 24}},
     .searches = 1,
     .fields = {"192.168.188.20", DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK}},
    {.name = "AnswersOnAnotherInterfaceWithoutASearch",
     .interfaces = {PC0, PC1},
     .accessPoint = {.address = AP, .answersOn = {"pc1"}},
     .status = withDefaults("Nothing answers at {ap} on pc0, but it answers on pc1: select pc1 and "
                            "press Connect to AP again."),
     .found = {{"192.168.188.1", true}}},
    {.name = "AnswersOnThePickedInterface",
     .interfaces = {PC0, PC1},
     .accessPoint = {.address = AP, .answersOn = {"pc1"}},
     .clicks = {"radioButton_2", "launchButton"},
     .status = withDefaults("{ap} answers on pc1.")},
    {.name = "AnswersWithoutAWebServer",
     .interfaces = {PC0},
     .accessPoint = {.address = AP, .answersOn = {"pc0"}, .webServer = false},
     .status =
         withDefaults("Something answers at {ap} on pc0, but serves no web page: wait for the "
                      "access point to start up.")},
    {.name = "ReachableWithoutASearch",
     .interfaces = {PC0},
     .accessPoint = {.address = AP, .answersOn = {"pc0"}},
     .status = withDefaults("{ap} answers on pc0."),
     .found = {{"192.168.188.1", true}}},
    {.name = "ReachableRightAfterAddIpOnceTheAddressIsUsable",
     .interfaces = {OUTSIDE_PC0},
     .accessPoint = {.address = AP, .answersOn = {"pc0"}, .notReadyProbes = 2},
     .clicks = {"addButton", "launchButton"},
     .status = withDefaults("{ap} answers on pc0."),
     .probes = 3},
    {.name = "TheBrowserFailsAndTheCheckStillTells",
     .interfaces = {PC0},
     .accessPoint = {.address = AP, .answersOn = {"pc0"}},
     .browserStarts = false,
     .status = withDefaults("Could not open a web browser for {ap}. {ap} answers on pc0.")},
    {.name = "AnIpv6AccessPointIsOpenedUnchecked",
     .interfaces = {PC0},
     .accessPoint = {.address = AP, .answersOn = {"pc0"}},
     .typed = {{"apIpEntry_1", "::ffff:192"}},
     .status = "Opened ::ffff:192.168.188.253 in the web browser.",
     .probes = 0,
     .fields = {"::ffff:192.168.188.253", DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK}},
};

class Reach : public WindowTest, public testing::WithParamInterface<ReachView> {};

TEST_P(Reach, TheBrowserOpensAndTheStatusLineTellsTheWay) {
    const ReachView &c = GetParam();
    open(c.interfaces);
    world.accessPoint() = c.accessPoint;
    world.searchResult() = c.found;
    browserStarts = c.browserStarts;
    for (const auto &[field, text] : c.typed) {
        type(field, text);
    }
    for (const QString &button : c.clicks) {
        click(button);
    }
    const QString apAddress = find<QLineEdit>("apIpEntry_1")->text() + ".168.188.253";
    EXPECT_EQ(launched, QStringList{apAddress}) << "opened at once, before the check ends";

    EXPECT_TRUE(statusBecomes(c.status)) << status().toStdString();
    // Nothing further arrives later.
    QTest::qWait(50);
    EXPECT_EQ(status(), c.status);
    EXPECT_EQ(world.probeCalls().size(), c.probes);
    EXPECT_EQ(colour("apIpLabel"), untouched);
    EXPECT_EQ(world.searchCalls(),
              QList<FakeSearch>(c.searches, {"pc0", AP, std::chrono::milliseconds(2000)}));
    EXPECT_EQ((std::array<QString, 3>{dottedFields("apIpEntry_"), dottedFields("localIpEntry_"),
                                      dottedFields("localMaskEntry_")}),
              c.fields);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, Reach, testing::ValuesIn(REACH_VIEWS),
                         [](const auto &info) { return std::string(info.param.name); });

/// A probe that stays inside until released or until its deadline, as a silent link does.
struct SlowProbe {
    std::atomic<bool> inside = false;
    std::atomic<int> ended = 0;
    QSemaphore release;

    netconfig::AddressProbe probe() {
        return [this](const QList<netconfig::LinkProbe> &probes, const QString &,
                      std::chrono::steady_clock::time_point deadline) {
            inside = true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            const bool released = release.tryAcquire(1, static_cast<int>(left.count()));
            inside = false;
            ++ended;
            return QList<netconfig::LinkAnswer>(probes.size(),
                                                released ? netconfig::LinkAnswer::WebServer
                                                         : netconfig::LinkAnswer::Silent);
        };
    }
};

/// The window on pc0 with a check of the way to the access point held inside its probe.
class SlowCheck : public WindowTest {
protected:
    void startSlowCheck() {
        netconfig::Host host = world.host();
        host.probeAddress = slow.probe();
        open({PC0}, host);
        click("launchButton");
        ASSERT_TRUE(QTest::qWaitFor([&] { return slow.inside.load(); }, EVENT_BOUND));
    }

    SlowProbe slow;
};

TEST_F(SlowCheck, TheWindowKeepsWorkingWhileItRuns) {
    ASSERT_NO_FATAL_FAILURE(startSlowCheck());
    EXPECT_EQ(launched, QStringList{AP});
    EXPECT_EQ(status(), withDefaults("Opened {ap} in the web browser."));

    // The click has returned with the check still inside its probe: the window takes input.
    type("localIpEntry_4", "251");
    EXPECT_EQ(find<QLineEdit>("localIpEntry_4")->text(), "251");
    click("refreshButton");
    EXPECT_EQ(status(), "Refreshed the list of network interfaces.");
    EXPECT_TRUE(slow.inside) << "the check ended before the window was used";

    // The late outcome does not overwrite what was reported after it started.
    slow.release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow.ended == 1; }, EVENT_BOUND));
    QTest::qWait(100);
    EXPECT_EQ(status(), "Refreshed the list of network interfaces.");

    slow.release.release();
    click("launchButton");
    EXPECT_TRUE(statusBecomes(withDefaults("{ap} answers on pc0."))) << status().toStdString();
}

TEST_F(SlowCheck, ClosingTheWindowWaitsForIt) {
    ASSERT_NO_FATAL_FAILURE(startSlowCheck());
    window.reset();
    EXPECT_EQ(slow.ended, 1);
    EXPECT_FALSE(slow.inside);
}

/// A search of the link that stays inside until released, or until the window asks it to stop.
struct SlowSearch {
    std::atomic<bool> inside = false;
    std::atomic<bool> stopped = false;
    std::atomic<bool> released = false;

    netconfig::AccessPointSearch search() {
        return [this](const QString &, const QString &, std::chrono::milliseconds,
                      std::stop_token stop) {
            inside = true;
            const QDeadlineTimer limit(30000);
            while (!released && !stop.stop_requested() && !limit.hasExpired()) {
                QThread::msleep(5);
            }
            stopped = stop.stop_requested();
            inside = false;
            return QList<netconfig::ApCandidate>{{"192.168.188.1", true}};
        };
    }
};

/// The window on pc0, where nothing answers at the access point's address, with the search
/// after the check held inside.
class HeldSearch : public WindowTest {
protected:
    void startSearch() {
        netconfig::Host host = world.host();
        host.findAccessPoint = held.search();
        open({PC0}, host);
        world.accessPoint() = {.address = AP};
        click("launchButton");
        ASSERT_TRUE(QTest::qWaitFor([&] { return held.inside.load(); }, EVENT_BOUND));
    }

    SlowSearch held;
};

TEST_F(HeldSearch, ALateFindGivesWayToANewerAction) {
    ASSERT_NO_FATAL_FAILURE(startSearch());
    EXPECT_EQ(launched, QStringList{AP}) << "opened at once, before the search ends";
    click("refreshButton");
    held.released = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held.inside; }, EVENT_BOUND));
    QTest::qWait(100);
    EXPECT_EQ(status(), "Refreshed the list of network interfaces.");
    EXPECT_EQ(dottedFields("apIpEntry_"), AP) << "the late find fills nothing in";
}

TEST_F(HeldSearch, ClosingTheWindowEndsItAtOnce) {
    ASSERT_NO_FATAL_FAILURE(startSearch());
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !held.inside; }, EVENT_BOUND));
    EXPECT_TRUE(held.stopped);
    window.reset();
}

} // namespace
