// The inventory and the probe against a real kernel: the rig's pc namespace, the real
// interface query and the Linux netsh.

#include "access_point.h"
#include "netconfig.h"
#include "rig_fixture.h"
#include "unique_fd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <arpa/inet.h>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <string>
#include <sys/socket.h>
#include <thread>

namespace {

class RealInventory : public rig::OnRig {
protected:
    static void SetUpTestSuite() {
        // The probe runs "netsh" by name, as the window does; ours is the one just built.
        qputenv("PATH", QByteArray(NETSH_DIR) + ':' + qgetenv("PATH"));
    }
    void inPc(const std::vector<std::string> &argv) {
        ASSERT_EQ(rig_->runInPc(argv).status, 0) << argv[0] << ' ' << argv[1];
    }

    const netconfig::Host host_ = netconfig::systemHost();
};

TEST_F(RealInventory, StaticAddressesAreListedWithMasksAndLoopbackIsLeftOut) {
    inPc({"ip", "addr", "add", "192.168.188.250/24", "dev", "pc0"});
    inPc({"ip", "addr", "add", "10.9.8.7/16", "dev", "pc0"});
    const rig::ScopedNamespace inside(rig_->pcNamespace());

    const netconfig::InterfaceLists lists = netconfig::getNetInterfaces(host_);
    EXPECT_EQ(lists.interfacesNames, QStringList{"pc0"});
    EXPECT_EQ(lists.interfacesInfos, QStringList{"( 192.168.188.250 10.9.8.7 ) "});
    EXPECT_EQ(lists.interfacesState, QList<bool>{true});

    const auto [addresses, masks] = netconfig::getIpAddresses(host_, "pc0");
    EXPECT_EQ(addresses, (QStringList{"192.168.188.250", "10.9.8.7"}));
    EXPECT_EQ(masks, (QStringList{"255.255.255.0", "255.255.0.0"}));
    EXPECT_FALSE(netconfig::hasDHCP(host_, "pc0"));
}

TEST_F(RealInventory, InterfaceThatIsDownIsListedWithAFalseFlag) {
    inPc({"ip", "addr", "add", "192.168.188.250/24", "dev", "pc0"});
    inPc({"ip", "link", "set", "pc0", "down"});
    const rig::ScopedNamespace inside(rig_->pcNamespace());

    const netconfig::InterfaceLists lists = netconfig::getNetInterfaces(host_);
    EXPECT_EQ(lists.interfacesNames, QStringList{"pc0"});
    EXPECT_EQ(lists.interfacesState, QList<bool>{false});
}

TEST_F(RealInventory, InterfaceWhoseNameIsNotUtf8CanBeGivenAnAddress) {
    const std::string name = "e\xe9";
    inPc({"ip", "link", "add", "name", name, "type", "veth", "peer", "name", "f\xe9"});
    inPc({"ip", "addr", "add", "10.66.0.1/24", "dev", name});
    const QString shown = hostshell::os_text(QByteArray::fromStdString(name));
    {
        const rig::ScopedNamespace inside(rig_->pcNamespace());
        ASSERT_TRUE(netconfig::getNetInterfacesNames(host_).contains(shown));
        const hostshell::CommandResult added =
            netconfig::addIpAddress(host_, shown, "192.168.188.250", "255.255.255.0").result;
        EXPECT_TRUE(added.ok) << added.output.toStdString();
        EXPECT_EQ(netconfig::getIpAddresses(host_, shown).first,
                  (QStringList{"10.66.0.1", "192.168.188.250"}));
    }
    EXPECT_EQ(rig_->pcAddresses(name),
              (std::vector<std::string>{"10.66.0.1/24", "192.168.188.250/24"}));
}

TEST_F(RealInventory, InterfaceThatDhcpBringsNoLeaseStaysListedWithTheDhcpMark) {
    rig_->serveDhcp({"--mask", "255.255.255.0"}); // a server that never answers
    inPc({"ip", "addr", "add", "192.168.188.250/24", "dev", "pc0"});
    const rig::ScopedNamespace inside(rig_->pcNamespace());
    ASSERT_TRUE(netconfig::enableDHCP(host_, "pc0").ok);

    const netconfig::InterfaceLists lists = netconfig::getNetInterfaces(host_);
    ASSERT_EQ(lists.interfacesNames, QStringList{"pc0"});
    const QRegularExpression linkLocal(R"(^\( 169\.254\.[0-9]+\.[0-9]+ \)  \[DHCP\] $)");
    EXPECT_TRUE(linkLocal.match(lists.interfacesInfos[0]).hasMatch())
        << lists.interfacesInfos[0].toStdString();
    // So that the user can still give it a static address from the window.
    EXPECT_TRUE(
        netconfig::addIpAddress(host_, "pc0", "192.168.188.250", "255.255.255.0").result.ok);
    EXPECT_TRUE(netconfig::getIpAddresses(host_, "pc0").first.contains("192.168.188.250"));
}

TEST_F(RealInventory, LeaseFromTheDhcpServerIsListedWithTheDhcpMark) {
    const rig::ScopedNamespace inside(rig_->pcNamespace());
    ASSERT_TRUE(netconfig::enableDHCP(host_, "pc0").ok);

    // Until the lease comes, pc0 has its link-local address only.
    const auto hasLease = [&] {
        const QStringList addresses = netconfig::getIpAddresses(host_, "pc0").first;
        return !addresses.isEmpty() && !addresses.front().startsWith("169.254.");
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!hasLease() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    const netconfig::InterfaceLists lists = netconfig::getNetInterfaces(host_);
    ASSERT_EQ(lists.interfacesNames, QStringList{"pc0"});
    const QRegularExpression leased(R"(^\( 192\.168\.188\.1([0-4][0-9]|50) \)  \[DHCP\] $)");
    EXPECT_TRUE(leased.match(lists.interfacesInfos[0]).hasMatch())
        << lists.interfacesInfos[0].toStdString();
    EXPECT_EQ(netconfig::getIpAddresses(host_, "pc0").second, QStringList{"255.255.255.0"});
    EXPECT_TRUE(netconfig::hasDHCP(host_, "pc0"));
}

// --- The watch on the interfaces -------------------------------------------------------------

/// The event loop the watch tells through; one for the whole test program.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "netconfig_system_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

/// Runs the event loop until done() holds or limit has passed; whether done() holds.
bool runUntil(const std::function<bool()> &done, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit.count()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return done();
}

TEST_F(RealInventory, WatchTellsOfAddressAndLinkChangesMadeFromOutside) {
    ensureApplication();
    // The kernel tells of pc0's link as up only once it has judged its carrier, a moment after
    // the rig's start; the watch starts after that, so that nothing of the start is left to come.
    const auto linkUp = [&] {
        return rig_->runInPc({"ip", "-o", "link", "show", "dev", "pc0"}).output.find("state UP") !=
               std::string::npos;
    };
    ASSERT_TRUE(runUntil(linkUp, std::chrono::seconds(60))) << "pc0 never came up";
    QObject context;
    int calls = 0;
    {
        // The watch listens in the namespace it was started in.
        const rig::ScopedNamespace inside(rig_->pcNamespace());
        host_.watchInterfaces(&context, [&] { ++calls; });
    }
    EXPECT_FALSE(runUntil([&] { return calls != 0; }, std::chrono::milliseconds(500)))
        << "told of a change while nothing changed";

    const std::vector<std::vector<std::string>> changes = {
        {"ip", "addr", "add", "10.9.8.7/16", "dev", "pc0"},
        {"ip", "link", "set", "pc0", "down"},
        {"ip", "link", "set", "pc0", "up"},
        {"ip", "addr", "del", "10.9.8.7/16", "dev", "pc0"},
    };
    for (const std::vector<std::string> &change : changes) {
        const int before = calls;
        inPc(change);
        EXPECT_TRUE(runUntil([&] { return calls > before; }, std::chrono::seconds(20)))
            << change[1] << ' ' << change[3];
    }
}

// --- The way to the access point ---------------------------------------------------------

struct ReachScene {
    const char *name;
    std::function<void(rig::Rig &)> arrange;
    netconfig::ApCheck expected;
};

void PrintTo(const ReachScene &scene, std::ostream *os) {
    *os << scene.name;
}

void inPc(const rig::Rig &net, const std::vector<std::string> &argv) {
    ASSERT_EQ(net.runInPc(argv).status, 0) << argv.back();
}

void addressPc0(rig::Rig &net) {
    inPc(net, {"ip", "addr", "add", "192.168.188.250/24", "dev", "pc0"});
}

const QString SUBNET = QStringLiteral("192.168.188.0/24");

const ReachScene REACH_SCENES[] = {
    {"Reachable", addressPc0, {netconfig::ApReach::Reachable, SUBNET, {}}},
    {"WebServerStopped",
     [](rig::Rig &net) {
         addressPc0(net);
         net.stopWebServer();
     },
     {netconfig::ApReach::NoWebServer, SUBNET, {}}},
    {"WebPortSilent",
     [](rig::Rig &net) {
         addressPc0(net);
         // The AP's replies to pc0 go nowhere, while its ARP answers still reach pc0: the
         // neighbour table has to tell this from silence.
         ASSERT_EQ(net.runInAp({"ip", "route", "add", "blackhole", "192.168.188.250/32"}).status,
                   0);
     },
     {netconfig::ApReach::NoWebServer, SUBNET, {}}},
    {"ApAddressRemoved",
     [](rig::Rig &net) {
         addressPc0(net);
         net.moveApAddress("");
     },
     {netconfig::ApReach::NoAnswer, SUBNET, {}}},
    {"ApGoneRightAfterItAnswered",
     [](rig::Rig &net) {
         addressPc0(net);
         // The page loads, so the kernel holds a reachable entry for the access point, which
         // then vanishes; a moment later, as a user would press again, that old answer must
         // not count.
         inPc(net, {"curl", "-sf", "--noproxy", "*", "--max-time", "5", "http://192.168.188.253/"});
         net.moveApAddress("");
         std::this_thread::sleep_for(std::chrono::seconds(1));
     },
     {netconfig::ApReach::NoAnswer, SUBNET, {}}},
    {"NoAddressInTheSubnet",
     [](rig::Rig &net) {
         inPc(net, {"ip", "addr", "add", "192.168.189.250/24", "dev", "pc0"});
     },
     {netconfig::ApReach::NoAddressInSubnet, SUBNET, {}}},
    {"PeerDown",
     [](rig::Rig &net) {
         addressPc0(net);
         ASSERT_EQ(net.runInAp({"ip", "link", "set", "ap0", "down"}).status, 0);
         // The kernel takes the lost carrier into pc0's operational state a moment later.
         const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         while (net.runInPc({"ip", "-o", "link", "show", "pc0"}).output.find("state UP") !=
                    std::string::npos &&
                std::chrono::steady_clock::now() < deadline) {
             std::this_thread::sleep_for(std::chrono::milliseconds(50));
         }
     },
     {netconfig::ApReach::NoLink, SUBNET, {}}},
    {"AnswersOnASecondInterface",
     [](rig::Rig &net) {
         net.addExtraInterfaces(2);
         addressPc0(net);
         inPc(net, {"ip", "addr", "add", "192.168.188.251/24", "dev", "pc1"});
         inPc(net, {"ip", "addr", "add", "192.168.188.252/24", "dev", "pc2"});
         net.moveApAddress("ap2");
     },
     {netconfig::ApReach::NoAnswer, SUBNET, "pc2"}},
    {"ReachableBesideASilentSecondInterface",
     [](rig::Rig &net) {
         net.addExtraInterfaces(1);
         addressPc0(net);
         inPc(net, {"ip", "addr", "add", "192.168.188.251/24", "dev", "pc1"});
     },
     {netconfig::ApReach::Reachable, SUBNET, {}}},
};

class RealReach : public RealInventory, public testing::WithParamInterface<ReachScene> {};

TEST_P(RealReach, CheckTellsWhereTheWayEnds) {
    const ReachScene &scene = GetParam();
    ASSERT_NO_FATAL_FAILURE(scene.arrange(*rig_));
    const rig::ScopedNamespace inside(rig_->pcNamespace());

    const netconfig::ApCheck check =
        netconfig::checkAccessPoint(host_, "pc0", QString::fromLatin1(rig::Rig::apAddress),
                                    "255.255.255.0", std::chrono::milliseconds(1500));
    EXPECT_EQ(check.reach, scene.expected.reach);
    EXPECT_EQ(check.subnet, scene.expected.subnet);
    EXPECT_EQ(check.answeringInterface, scene.expected.answeringInterface);
}

INSTANTIATE_TEST_SUITE_P(Rig, RealReach, testing::ValuesIn(REACH_SCENES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

// --- Looking for the access point where nothing answers at its address ---------------------

const std::chrono::milliseconds SEARCH_BUDGET(2000);

struct SearchScene {
    const char *name;
    std::function<void(rig::Rig &)> arrange;
    QList<netconfig::ApCandidate> expected;
    /// The address and mask at which the check finds the access point afterwards, with the
    /// local address that the search offered added to pc0; none when nothing was found.
    const char *reachableAt = nullptr;
};

void PrintTo(const SearchScene &scene, std::ostream *os) {
    *os << scene.name;
}

const SearchScene SEARCH_SCENES[] = {
    {"MovedWithinTheSubnet",
     [](rig::Rig &net) {
         addressPc0(net);
         net.moveAccessPoint("192.168.188.1/24");
     },
     {{"192.168.188.1", true}},
     "192.168.188.1"},
    {"InAnotherSubnet",
     [](rig::Rig &net) {
         addressPc0(net);
         net.moveAccessPoint("192.168.1.1/24");
     },
     {{"192.168.1.1", false, "192.168.1.250"}},
     "192.168.1.1"},
    {"NoAccessPointOnTheLink",
     [](rig::Rig &net) {
         addressPc0(net);
         net.moveApAddress("");
     },
     {}},
    {"InASubnetAnotherInterfaceHas",
     [](rig::Rig &net) {
         addressPc0(net);
         net.addExtraInterfaces(1);
         inPc(net, {"ip", "addr", "add", "10.0.0.5/24", "dev", "pc1"});
         net.moveAccessPoint("10.0.0.138/24");
     },
     {{"10.0.0.138", false, {}, "pc1"}}},
};

class RealSearch : public RealInventory, public testing::WithParamInterface<SearchScene> {
protected:
    QList<netconfig::ApCandidate> search() {
        return host_.findAccessPoint("pc0", QString::fromLatin1(rig::Rig::apAddress), SEARCH_BUDGET,
                                     {});
    }
};

TEST_P(RealSearch, FindsTheAccessPointOnTheLink) {
    const SearchScene &scene = GetParam();
    ASSERT_NO_FATAL_FAILURE(scene.arrange(*rig_));
    const rig::ScopedNamespace inside(rig_->pcNamespace());

    const auto start = std::chrono::steady_clock::now();
    const QList<netconfig::ApCandidate> found = search();
    EXPECT_LE(std::chrono::steady_clock::now() - start, SEARCH_BUDGET + std::chrono::seconds(1));
    EXPECT_EQ(found, scene.expected);
    if (scene.reachableAt == nullptr || found.isEmpty()) {
        return;
    }
    if (!found.first().localAddress.isEmpty()) {
        inPc({"ip", "addr", "add", found.first().localAddress.toStdString() + "/24", "dev", "pc0"});
    }
    EXPECT_EQ(netconfig::checkAccessPoint(host_, "pc0", scene.reachableAt, "255.255.255.0",
                                          std::chrono::milliseconds(1500))
                  .reach,
              netconfig::ApReach::Reachable);
}

INSTANTIATE_TEST_SUITE_P(Rig, RealSearch, testing::ValuesIn(SEARCH_SCENES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RealSearch, HearsADeviceThatAnnouncesItselfFromAnAddressNotOnTheList) {
    addressPc0(*rig_);
    rig_->moveApAddress("");
    const rig::ScopedNamespace inside(rig_->pcNamespace());
    // The device starts while the search listens.
    std::thread device([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        rig_->announce("172.31.7.1/24");
    });
    const QList<netconfig::ApCandidate> found = search();
    device.join();
    EXPECT_EQ(found, (QList<netconfig::ApCandidate>{{"172.31.7.1", false, "172.31.7.250"}}));
}

/// Sends gratuitous ARP on the access point's side of the link, from a sender in a new /24
/// each time, until stopped or at most packets sent: in bursts of 50 a millisecond, or at line
/// rate.
class ArpFlood {
public:
    ArpFlood(const rig::Rig &net, int packets, bool lineRate = false)
        : lineRate_(lineRate),
          thread_([this, &net, packets](std::stop_token stop) { run(net, packets, stop); }) {}

    int sent() {
        thread_.request_stop();
        thread_.join();
        return sent_;
    }

private:
    void run(const rig::Rig &net, int packets, const std::stop_token &stop) {
        const rig::ScopedNamespace inside(net.apNamespace());
        const netsh::unique_fd socket(::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_ll broadcast{};
        broadcast.sll_family = AF_PACKET;
        broadcast.sll_protocol = htons(ETH_P_ARP);
        broadcast.sll_ifindex = static_cast<int>(::if_nametoindex("ap0"));
        broadcast.sll_halen = ETH_ALEN;
        std::memset(broadcast.sll_addr, 0xff, ETH_ALEN);
        // An ARP request for IPv4 over Ethernet whose sender and target are the same address.
        std::array<unsigned char, 28> packet{0, 1, 8, 0, 6, 4, 0, 1, 2, 0, 0, 0, 0, 1};
        constexpr int burst = 50;
        while (socket.valid() && sent_ < packets && !stop.stop_requested()) {
            for (int i = 0; i < burst; ++i, ++sent_) {
                // 10.1.0.1 on: clear of the factory defaults in 10.0.0.0/24.
                const std::uint32_t sender = htonl(0x0a010001 + (std::uint32_t(sent_) << 8));
                std::memcpy(&packet[14], &sender, 4);
                std::memcpy(&packet[24], &sender, 4);
                ::sendto(socket.get(), packet.data(), packet.size(), 0,
                         reinterpret_cast<const sockaddr *>(&broadcast), sizeof broadcast);
            }
            if (!lineRate_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    const bool lineRate_;
    int sent_ = 0;
    std::jthread thread_;
};

TEST_F(RealSearch, AFloodOfSendersNeitherHidesTheWebPageInTheSubnetNorHoldsTheSearchUp) {
    addressPc0(*rig_);
    rig_->moveAccessPoint("192.168.188.200/24");
    const rig::ScopedNamespace inside(rig_->pcNamespace());
    ArpFlood flood(*rig_, 500000);

    const auto start = std::chrono::steady_clock::now();
    const QList<netconfig::ApCandidate> found = search();
    EXPECT_LE(std::chrono::steady_clock::now() - start, SEARCH_BUDGET + std::chrono::seconds(2));
    EXPECT_GT(flood.sent(), 1000) << "the link was flooded meanwhile";
    EXPECT_EQ(found, (QList<netconfig::ApCandidate>{{"192.168.188.200", true}}));
}

TEST_F(RealSearch, ALineRateFloodOfSendersEndsWithTheBudgetAndOffersNone) {
    addressPc0(*rig_);
    rig_->moveApAddress("");
    const rig::ScopedNamespace inside(rig_->pcNamespace());
    ArpFlood flood(*rig_, 20000000, true);

    const auto start = std::chrono::steady_clock::now();
    const QList<netconfig::ApCandidate> found = search();
    EXPECT_LE(std::chrono::steady_clock::now() - start, SEARCH_BUDGET + std::chrono::seconds(2));
    EXPECT_GT(flood.sent(), 100000) << "the link was flooded meanwhile";
    EXPECT_TRUE(found.isEmpty());
}

std::uint64_t sentPackets(const rig::Rig &net, const std::string &interfaceName) {
    const rig::RunResult read =
        net.runInPc({"cat", "/sys/class/net/" + interfaceName + "/statistics/tx_packets"});
    return read.status == 0 ? std::stoull(read.output) : 0;
}

TEST_F(RealSearch, SendsNothingThroughAnotherInterface) {
    rig_->addExtraInterfaces(1);
    addressPc0(*rig_);
    inPc({"ip", "addr", "add", "192.168.1.250/24", "dev", "pc1"});
    // IPv6 would speak up on its own (router solicitations) and blur the count.
    inPc({"sysctl", "-qw", "net.ipv6.conf.pc1.disable_ipv6=1"});
    rig_->moveApAddress("");
    const std::uint64_t before = sentPackets(*rig_, "pc1");
    {
        const rig::ScopedNamespace inside(rig_->pcNamespace());
        EXPECT_TRUE(search().isEmpty());
    }
    EXPECT_GT(sentPackets(*rig_, "pc0"), 250u) << "the search swept pc0's subnet";
    EXPECT_EQ(sentPackets(*rig_, "pc1"), before);
}
