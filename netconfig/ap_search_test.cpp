#include "ap_search.h"
#include "ipv4_text.h"
#include "test_printers.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace netconfig;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace netconfig {

void PrintTo(const ApCandidate &candidate, std::ostream *os) {
    *os << candidate.address.toStdString() << (candidate.webPage ? " web page" : "")
        << (candidate.localAddress.isEmpty() ? "" : " local ")
        << candidate.localAddress.toStdString()
        << (candidate.localPrefix == 0 ? "" : "/" + std::to_string(candidate.localPrefix))
        << (candidate.subnetInterface.isEmpty() ? "" : " subnet of ")
        << candidate.subnetInterface.toStdString();
}

void PrintTo(const SweptSubnet &subnet, std::ostream *os) {
    *os << ipv4Text(subnet.network).toStdString() << '/' << subnet.prefix << " from "
        << ipv4Text(subnet.source).toStdString();
}

} // namespace netconfig

namespace {

quint32 ip(const char *text) {
    return ipv4Value(QString::fromLatin1(text)).value();
}

AddressRecord v4(const char *address, const char *mask) {
    return {AddressFamily::IPv4, address, mask};
}

// --- The rules a search follows --------------------------------------------------------------

TEST(SearchRules, OnlySubnetsOfSlash24OrLongerAreSweptEachOnce) {
    const InterfaceAddresses iface{"pc0",
                                   {v4("192.168.188.250", "255.255.255.0"),
                                    v4("10.0.0.5", "255.0.0.0"),
                                    v4("172.16.4.9", "255.255.254.0"),
                                    {AddressFamily::IPv6, "fe80::1", {}},
                                    v4("192.168.7.130", "255.255.255.128"),
                                    v4("192.168.188.9", "255.255.255.0"),
                                    v4("10.9.9.9", "255.255.255.255")}};
    EXPECT_EQ(sweptSubnets(iface), (QList<SweptSubnet>{
                                       {ip("192.168.188.250"), ip("192.168.188.0"), 24},
                                       {ip("192.168.7.130"), ip("192.168.7.128"), 25},
                                       {ip("10.9.9.9"), ip("10.9.9.9"), 32},
                                   }));
}

struct HostsCase {
    const char *network;
    int prefix;
    qsizetype count;
    const char *first;
    const char *last;
};

TEST(SearchRules, ASubnetsHostsLeaveOutItsNetworkAndBroadcastAddresses) {
    const HostsCase cases[] = {
        {"192.168.188.0", 24, 254, "192.168.188.1", "192.168.188.254"},
        {"192.168.7.128", 25, 126, "192.168.7.129", "192.168.7.254"},
        {"10.0.0.4", 30, 2, "10.0.0.5", "10.0.0.6"},
        {"10.0.0.4", 31, 2, "10.0.0.4", "10.0.0.5"},
        {"10.0.0.4", 32, 1, "10.0.0.4", "10.0.0.4"},
    };
    for (const HostsCase &c : cases) {
        const QList<quint32> hosts = subnetHosts({ip(c.network), ip(c.network), c.prefix});
        ASSERT_EQ(hosts.size(), c.count) << c.network << '/' << c.prefix;
        EXPECT_EQ(hosts.first(), ip(c.first)) << c.network << '/' << c.prefix;
        EXPECT_EQ(hosts.last(), ip(c.last)) << c.network << '/' << c.prefix;
    }
}

TEST(SearchRules, AWebPageRanksFirstThenTheLowerAddress) {
    QList<ApCandidate> candidates = {
        {"192.168.188.20", false}, {"192.168.1.1", false, "192.168.1.250", 24},
        {"192.168.188.100", true}, {"192.168.188.3", false},
        {"192.168.188.9", true},   {"10.0.0.138", false, "10.0.0.250", 24},
    };
    std::sort(candidates.begin(), candidates.end(), ranksBefore);
    EXPECT_EQ(candidates, (QList<ApCandidate>{
                              {"192.168.188.9", true},
                              {"192.168.188.100", true},
                              {"10.0.0.138", false, "10.0.0.250", 24},
                              {"192.168.1.1", false, "192.168.1.250", 24},
                              {"192.168.188.3", false},
                              {"192.168.188.20", false},
                          }));
}

struct FreeCase {
    const char *name;
    const char *candidate;
    QList<const char *> taken;
    const char *expected; ///< nullptr for none
};

TEST(SearchRules, TheFreeLocalAddressIsTheFirstChoiceNothingAnsweredFor) {
    const FreeCase cases[] = {
        {"NothingTaken", "192.168.1.1", {}, "192.168.1.250"},
        {"FirstTaken", "192.168.1.1", {"192.168.1.250"}, "192.168.1.249"},
        {"TheCandidateItselfIsNoChoice", "192.168.1.250", {}, "192.168.1.249"},
        {"TakenElsewhereDoesNotCount", "192.168.1.1", {"192.168.2.250"}, "192.168.1.250"},
        {"AllTaken",
         "10.0.0.1",
         {"10.0.0.250", "10.0.0.249", "10.0.0.248", "10.0.0.247", "10.0.0.246"},
         nullptr},
    };
    for (const FreeCase &c : cases) {
        QSet<quint32> taken;
        for (const char *address : c.taken) {
            taken.insert(ip(address));
        }
        const std::optional<quint32> free = freeLocalAddress(ip(c.candidate), taken);
        if (c.expected == nullptr) {
            EXPECT_FALSE(free.has_value()) << c.name;
        } else {
            EXPECT_EQ(free, ip(c.expected)) << c.name;
        }
    }
}

// --- The search on a scripted link -----------------------------------------------------------

/// Something on the fake link.
struct FakeDevice {
    const char *address;
    bool webServer = false;
    /// Answers asks at the link layer only, its port 80 silent: the neighbour table tells.
    bool silentPort = false;
    /// Announces itself this long after the search starts, instead of answering.
    std::optional<milliseconds> announcesAfter = {};
};

/// The nth of a flood's senders, each in a /24 of its own, outside every subnet of the scenes.
quint32 flooder(int n) {
    return ip("10.200.0.1") + quint32(n) * 256;
}

/// How many of a flood's senders one wait hears: a lot, ahead of anything else.
constexpr int FLOOD_BATCH = 50;

/// A link on which devices answer at once, as they are scripted; records what it is asked.
/// Where it floods, each wait hears the next FLOOD_BATCH senders of the flood first, without
/// waiting, until all of them have been heard. Its clock moves only as the search waits, by as
/// long as the search asks to wait, so that the search sees the same times on any machine.
class ScriptedLink : public SearchLink {
public:
    ScriptedLink(QList<FakeDevice> devices, bool probes, int flood = 0)
        : devices_(std::move(devices)), probes_(probes), floodLeft_(flood) {}

    void ask(quint32, quint32 address) override {
        asked.append(address);
        requests.append(now_);
        if (const FakeDevice *device = find(address); device && !device->silentPort) {
            events_.append(
                {device->webServer ? LinkEvent::Kind::WebServer : LinkEvent::Kind::NoWebServer,
                 address});
        }
    }
    bool canProbe() const override { return probes_; }
    void probe(quint32 address) override {
        probed.append(address);
        requests.append(now_);
        if (find(address) != nullptr) {
            events_.append({LinkEvent::Kind::Heard, address});
        }
    }
    QList<LinkEvent> wait(Clock::time_point until) override {
        if (!firstWait) {
            firstWait = now_;
        }
        waits.append(until);
        if (whileWaiting) {
            whileWaiting();
        }
        for (int i = 0; i < FLOOD_BATCH && floodLeft_ > 0; ++i) {
            events_.append({LinkEvent::Kind::Heard, flooder(floodHeard_++)});
            --floodLeft_;
        }
        if (events_.isEmpty()) {
            now_ = std::max(now_, until);
        }
        // Only raw ARP hears an announcement.
        for (FakeDevice &device : devices_) {
            if (probes_ && device.announcesAfter && now_ >= *firstWait + *device.announcesAfter) {
                events_.append({LinkEvent::Kind::Heard, ip(device.address)});
                device.announcesAfter.reset();
            }
        }
        return std::exchange(events_, {});
    }
    QSet<quint32> answeredOnLink(const QList<quint32> &addresses) override {
        QSet<quint32> answered;
        for (const quint32 address : addresses) {
            if (const FakeDevice *device = find(address); device && device->silentPort) {
                answered.insert(address);
            }
        }
        return answered;
    }
    Clock::time_point now() const override { return now_; }

    QList<quint32> asked;
    QList<quint32> probed;
    QList<Clock::time_point> requests;
    QList<Clock::time_point> waits;
    std::optional<Clock::time_point> firstWait;
    /// Called at every wait, before the link answers.
    std::function<void()> whileWaiting;

private:
    const FakeDevice *find(quint32 address) const {
        for (const FakeDevice &device : devices_) {
            if (ip(device.address) == address && !device.announcesAfter) {
                return &device;
            }
        }
        return nullptr;
    }

    QList<FakeDevice> devices_;
    bool probes_;
    int floodLeft_;
    int floodHeard_ = 0;
    QList<LinkEvent> events_;
    Clock::time_point now_;
};

const QString AP = QStringLiteral("192.168.188.253");

/// pc0 in a small subnet of its own, so that the sweep is over quickly, and lan beside it.
InterfaceSnapshot smallSubnet(QList<AddressRecord> more = {}) {
    QList<AddressRecord> records{v4("10.1.1.2", "255.255.255.240")};
    records.append(more);
    return {{{"lan", {v4("10.1.1.3", "255.255.255.0"), v4("10.2.2.2", "255.255.255.0")}},
             {"pc0", records}},
            {{"lan", true}, {"pc0", true}}};
}

const InterfaceSnapshot SLASH_24{{{"pc0", {v4("192.168.188.250", "255.255.255.0")}}},
                                 {{"pc0", true}}};

struct SearchScene {
    const char *name;
    InterfaceSnapshot snapshot;
    QList<FakeDevice> devices;
    QList<ApCandidate> expected;
    bool probes = true; ///< whether the platform sends raw ARP
    int flood = 0;      ///< how many senders of new /24s flood the link
};

/// What the scenes expect of the first count flooders: each offered the .250 of its /24.
QList<ApCandidate> flooders(int count) {
    QList<ApCandidate> offered;
    for (int n = 0; n < count; ++n) {
        offered.append(
            {ipv4Text(flooder(n)), false, ipv4Text((flooder(n) & 0xffffff00) | 250), 24});
    }
    return offered;
}

void PrintTo(const SearchScene &scene, std::ostream *os) {
    *os << scene.name;
}

const SearchScene SEARCH_SCENES[] = {
    {"NothingOnTheLink", smallSubnet(), {}, {}},
    {"TheSweepRanksWhatAnswers",
     smallSubnet(),
     {{"10.1.1.5", true}, {"10.1.1.9", true}, {"10.1.1.7"}, {"10.1.1.12", false, true}},
     {{"10.1.1.5", true}, {"10.1.1.9", true}, {"10.1.1.7", false}, {"10.1.1.12", false}}},
    {"AFactoryDefaultOutsideTheSubnetsGetsAFreeLocalAddress",
     smallSubnet(),
     {{"192.168.1.1"}},
     {{"192.168.1.1", false, "192.168.1.250", 24}}},
    {"AnAnsweredChoiceIsNotFree",
     smallSubnet(),
     {{"192.168.0.1"}, {"192.168.0.250"}},
     {{"192.168.0.1", false, "192.168.0.249", 24}, {"192.168.0.250", false, "192.168.0.249", 24}}},
    {"AnAnnouncementFromAnAddressNotOnTheList",
     smallSubnet(),
     {{"172.20.0.9", false, false, milliseconds(30)}},
     {{"172.20.0.9", false, "172.20.0.250", 24}}},
    {"AnAnnouncementInsideALargerSubnetOfTheInterfaceNeedsNoLocalAddress",
     smallSubnet({v4("172.16.0.5", "255.255.0.0")}),
     {{"172.16.9.9", false, false, milliseconds(30)}},
     {{"172.16.9.9", false}}},
    {"AnAnnouncementTooLateForAFreeAddressIsLeftOut",
     smallSubnet(),
     {{"172.20.0.9", false, false, milliseconds(320)}},
     {}},
    {"WithoutRawArpOnlyTheSweepRuns",
     smallSubnet(),
     {{"192.168.1.1"}, {"10.1.1.8", true}, {"172.20.0.9", false, false, milliseconds(30)}},
     {{"10.1.1.8", true}},
     false},
    {"TheAccessPointsOwnAddressIsNoCandidate", smallSubnet(), {{"10.1.1.4", true}}, {}},
    {"AFewSendersHeardElsewhereAreAllOffered",
     smallSubnet(),
     {},
     flooders(int(MOST_HEARD_ELSEWHERE)),
     true,
     int(MOST_HEARD_ELSEWHERE)},
    {"OneSenderMoreIsAFloodOfWhichNoneIsOffered",
     smallSubnet(),
     {},
     {},
     true,
     int(MOST_HEARD_ELSEWHERE) + 1},
    {"AFloodNeitherHidesNorOutranksAWebPageInTheSubnet",
     smallSubnet(),
     {{"10.1.1.14", true}},
     {{"10.1.1.14", true}},
     true,
     2000},
    {"AFloodLeavesAFactoryDefaultThatAnswersItsProbe",
     smallSubnet(),
     {{"192.168.1.1"}},
     {{"192.168.1.1", false, "192.168.1.250", 24}},
     true,
     2000},
    {"AnAnnouncementInAnotherInterfacesSubnetGetsNoLocalAddress",
     smallSubnet(),
     {{"10.2.2.9", false, false, milliseconds(30)}},
     {{"10.2.2.9", false, {}, 0, "lan"}}},
};

class Search : public testing::TestWithParam<SearchScene> {};

TEST_P(Search, FindsWhatTheLinkSays) {
    const SearchScene &scene = GetParam();
    ScriptedLink link(scene.devices, scene.probes, scene.flood);
    const milliseconds budget(400);
    const QList<ApCandidate> found =
        searchAccessPoint(scene.snapshot, "pc0", "10.1.1.4", link, budget, std::stop_token());
    EXPECT_EQ(found, scene.expected);
    if (!scene.probes) {
        EXPECT_TRUE(link.probed.isEmpty());
    }
    // However many are heard, a few of them are asked about: the factory defaults, and the
    // free local addresses for the first few senders elsewhere and the defaults that answer.
    const qsizetype choices = localAddressChoices(0).size();
    EXPECT_LE(link.probed.size(), qsizetype(FACTORY_DEFAULT_ADDRESSES.size()) * (1 + choices) +
                                      MOST_HEARD_ELSEWHERE * choices);
    ASSERT_TRUE(link.firstWait);
    EXPECT_LE(*std::max_element(link.waits.begin(), link.waits.end()), *link.firstWait + budget);
}

INSTANTIATE_TEST_SUITE_P(Scenes, Search, testing::ValuesIn(SEARCH_SCENES),
                         [](const auto &info) { return std::string(info.param.name); });

struct HeldSubnetCase {
    const char *name;
    AddressRecord lan;
    bool lanUp;
    QList<ApCandidate> expected;
};

void PrintTo(const HeldSubnetCase &c, std::ostream *os) {
    *os << c.name;
}

const HeldSubnetCase HELD_SUBNET_CASES[] = {
    {"TheSameSubnet", v4("10.0.0.5", "255.255.255.0"), true, {{"10.0.0.138", false, {}, 0, "lan"}}},
    {"ALargerSubnet", v4("10.9.9.9", "255.0.0.0"), true, {{"10.0.0.138", false, {}, 0, "lan"}}},
    {"ASmallerSubnetInsideTheFindsSlash24",
     v4("10.0.0.5", "255.255.255.128"),
     true,
     {{"10.0.0.138", false, {}, 0, "lan"}}},
    {"TheNeighbouringSubnet",
     v4("10.0.1.5", "255.255.255.0"),
     true,
     {{"10.0.0.138", false, "10.0.0.250", 24}}},
    {"TheSameSubnetOnAnInterfaceThatIsDown",
     v4("10.0.0.5", "255.255.255.0"),
     false,
     {{"10.0.0.138", false, "10.0.0.250", 24}}},
};

class HeldSubnet : public testing::TestWithParam<HeldSubnetCase> {};

// Another interface with the find's subnet would carry the traffic meant for it.
TEST_P(HeldSubnet, NoLocalAddressIsOfferedInAnotherInterfacesSubnet) {
    const HeldSubnetCase &c = GetParam();
    const InterfaceSnapshot snapshot{
        {{"lan", {c.lan}}, {"pc0", {v4("10.1.1.2", "255.255.255.240")}}},
        {{"lan", c.lanUp}, {"pc0", true}}};
    ScriptedLink link({{"10.0.0.138"}}, true);
    EXPECT_EQ(searchAccessPoint(snapshot, "pc0", "10.1.1.4", link, milliseconds(400), {}),
              c.expected);
    if (!c.expected.first().subnetInterface.isEmpty()) {
        for (const quint32 choice : localAddressChoices(ip("10.0.0.138"))) {
            EXPECT_FALSE(link.probed.contains(choice)) << "no free address is asked for";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldSubnet, testing::ValuesIn(HELD_SUBNET_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SearchAsks, EveryOtherAddressOfTheInterfacesSubnetsAndTheDefaultsOutsideThem) {
    ScriptedLink link({}, true);
    searchAccessPoint(smallSubnet(), "pc0", "10.1.1.4", link, milliseconds(300), {});

    // Not pc0's own address, not lan's, not the access point's, nothing of lan's subnets.
    QList<quint32> expectedAsks;
    for (quint32 host = ip("10.1.1.1"); host <= ip("10.1.1.14"); ++host) {
        if (host != ip("10.1.1.2") && host != ip("10.1.1.3") && host != ip("10.1.1.4")) {
            expectedAsks.append(host);
        }
    }
    EXPECT_EQ(link.asked, expectedAsks);
    QList<quint32> defaults;
    for (const char *address : FACTORY_DEFAULT_ADDRESSES) {
        defaults.append(ip(address));
    }
    EXPECT_EQ(link.probed, defaults);
}

TEST(SearchAsks, NoDefaultThatTheSweepAsksAlready) {
    ScriptedLink link({}, true);
    searchAccessPoint(SLASH_24, "pc0", AP, link, milliseconds(100), {});
    EXPECT_FALSE(link.probed.contains(ip("192.168.188.1")));
    EXPECT_FALSE(link.probed.contains(ip("192.168.188.253")));
    EXPECT_EQ(link.probed.size(), FACTORY_DEFAULT_ADDRESSES.size() - 2);
}

TEST(SearchAsks, NothingForAnInterfaceThatIsGone) {
    ScriptedLink link({{"192.168.1.1"}}, true);
    EXPECT_TRUE(searchAccessPoint(SLASH_24, "pc9", AP, link, milliseconds(100), {}).isEmpty());
    EXPECT_TRUE(link.asked.isEmpty());
}

TEST(SearchBudget, ASilentLinkIsAskedUntilTheBudgetEndsAndNoLonger) {
    ScriptedLink link({}, true);
    const milliseconds budget(300);
    const Clock::time_point before = link.now();
    EXPECT_TRUE(searchAccessPoint(SLASH_24, "pc0", AP, link, budget, {}).isEmpty());
    const Clock::time_point after = link.now();

    ASSERT_FALSE(link.waits.isEmpty());
    EXPECT_LE(*std::max_element(link.waits.begin(), link.waits.end()), *link.firstWait + budget)
        << "no wait beyond the budget";
    EXPECT_GE(after - before, budget) << "it listened to the end of its budget";
    // Gently: one request per interval at most, so not all of the /24 fits into the budget.
    EXPECT_LE(link.requests.size(), budget / SEARCH_REQUEST_INTERVAL + 1);
    EXPECT_LT(link.asked.size(), 253);
}

TEST(SearchBudget, AWebPageThatNothingCanOutrankEndsTheSearchEarly) {
    ScriptedLink link({{"192.168.188.1", true}, {"192.168.188.2", true}}, true);
    const milliseconds budget(60000);
    const Clock::time_point before = link.now();
    EXPECT_EQ(searchAccessPoint(SLASH_24, "pc0", AP, link, budget, {}),
              (QList<ApCandidate>{{"192.168.188.1", true}}));
    EXPECT_LT(link.now() - before, budget / 2);
    EXPECT_EQ(link.asked.size(), 1) << "the rest of the sweep could not outrank it";
}

TEST(SearchBudget, NothingToSweepAndNoRawArpEndsItAtOnce) {
    const InterfaceSnapshot wide{{{"pc0", {v4("172.16.0.5", "255.255.0.0")}}}, {{"pc0", true}}};
    ScriptedLink link({}, false);
    const milliseconds budget(60000);
    const Clock::time_point before = link.now();
    EXPECT_TRUE(searchAccessPoint(wide, "pc0", "172.16.0.1", link, budget, {}).isEmpty());
    EXPECT_LT(link.now() - before, budget / 2);
    EXPECT_TRUE(link.asked.isEmpty());
    EXPECT_TRUE(link.waits.isEmpty());
}

TEST(SearchBudget, AStopRequestEndsItAtOnceWithNothingFound) {
    ScriptedLink link({{"192.168.188.7"}}, true);
    std::stop_source stop;
    qsizetype requestsWhenStopped = 0;
    link.whileWaiting = [&] {
        if (link.waits.size() == 10) {
            stop.request_stop();
            requestsWhenStopped = link.requests.size();
        }
    };
    const milliseconds budget(60000);
    EXPECT_TRUE(searchAccessPoint(SLASH_24, "pc0", AP, link, budget, stop.get_token()).isEmpty());
    ASSERT_TRUE(stop.stop_requested());
    EXPECT_EQ(link.requests.size(), requestsWhenStopped) << "nothing asked after the stop";
    EXPECT_EQ(link.waits.size(), 10) << "no wait after the stop";
}

} // namespace
