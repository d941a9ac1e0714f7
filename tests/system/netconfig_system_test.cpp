// The inventory and the probe against a real kernel: the rig's pc namespace, the real
// interface query and the Linux netsh.

#include "netconfig.h"
#include "rig.h"

#include <QRegularExpression>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

class RealInventory : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The probe runs "netsh" by name, as the window does; ours is the one just built.
        qputenv("PATH", QByteArray(NETSH_DIR) + ':' + qgetenv("PATH"));
    }
    void SetUp() override {
        if (const std::string reason = rig::unavailableReason(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        rig_ = std::make_unique<rig::Rig>();
    }

    void inPc(const std::vector<std::string> &argv) {
        ASSERT_EQ(rig_->runInPc(argv).status, 0) << argv[0] << ' ' << argv[1];
    }

    std::unique_ptr<rig::Rig> rig_;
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

TEST_F(RealInventory, LeaseFromTheDhcpServerIsListedWithTheDhcpMark) {
    const rig::ScopedNamespace inside(rig_->pcNamespace());
    ASSERT_TRUE(netconfig::enableDHCP(host_, "pc0").ok);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (netconfig::getIpAddresses(host_, "pc0").first.isEmpty() &&
           std::chrono::steady_clock::now() < deadline) {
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

} // namespace
