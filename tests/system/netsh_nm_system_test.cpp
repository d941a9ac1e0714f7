// The Linux netsh on a desktop that NetworkManager runs: a real NM in the rig's pc namespace
// manages pc0 by DHCP, and every change netsh makes there must go through NM and last through
// what NM does next (reapply, reconnect, cable pull, an access point without DHCP). Beside a
// real systemd-networkd, netsh refuses changes.

#include "rig.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>

namespace {

using Addresses = std::vector<std::string>;
using namespace std::chrono_literals;

const std::string staticAddress = "192.168.188.250/24";
const std::string profileName = "Wired pc0";

rig::RunResult netsh(const rig::Rig &network, const std::vector<std::string> &arguments) {
    std::vector<std::string> argv{NETSH_PATH, "interface", "ip"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return network.runInPc(argv);
}

rig::RunResult nmcli(const rig::Rig &network, const std::vector<std::string> &arguments) {
    std::vector<std::string> argv{"nmcli"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return network.runInPc(argv);
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

std::string deviceState(const rig::Rig &network, const std::string &device = "pc0") {
    return trimmed(nmcli(network, {"-g", "GENERAL.STATE", "device", "show", device}).output);
}

// A wait for something another process does in its own time, bounded far beyond what it takes,
// so that only a fault, never a busy machine, runs it out. A wait that spans NM's own attempts
// passes the attempts' length.
template <typename Probe>
bool eventually(Probe probe, std::chrono::steady_clock::duration bound = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!probe()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

bool isFromTheDhcpPool(const std::string &address) {
    static const std::regex pool(R"(192\.168\.188\.1([0-4][0-9]|50)/24)");
    return std::regex_match(address, pool);
}

std::string leaseOf(const Addresses &addresses) {
    for (const auto &address : addresses) {
        if (isFromTheDhcpPool(address)) {
            return address;
        }
    }
    return "";
}

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        result.push_back(line);
    }
    return result;
}

std::vector<std::string> defaultRoutes(const rig::Rig &network) {
    return lines(network.runInPc({"ip", "-4", "route", "show", "default"}).output);
}

// The process of that name running in the pc namespace; empty when none does.
std::string pidInPc(const rig::Rig &network, const std::string &program) {
    std::istringstream pids(rig::run({"ip", "netns", "pids", network.pcNamespace()}).output);
    for (std::string pid; pids >> pid;) {
        std::ifstream comm("/proc/" + pid + "/comm");
        if (std::string name; std::getline(comm, name) && name == program) {
            return pid;
        }
    }
    return "";
}

bool runs(const rig::Rig &network, const std::string &program) {
    return !pidInPc(network, program).empty();
}

std::string profileIpv4(const rig::Rig &network, const std::string &profile = profileName) {
    return nmcli(network, {"-g", "ipv4.method,ipv4.addresses,ipv4.dhcp-timeout", "connection",
                           "show", "id", profile})
        .output;
}

// The profile active on the interface: the user's, or the one netsh made in its place.
std::string activeProfile(const rig::Rig &network, const std::string &device = "pc0") {
    return trimmed(nmcli(network, {"-g", "GENERAL.CONNECTION", "device", "show", device}).output);
}

std::string activeProfileIpv4(const rig::Rig &network) {
    return profileIpv4(network, activeProfile(network));
}

// The D-Bus path of a profile, as NM numbers it now.
std::string profilePath(const rig::Rig &network, const std::string &profile = profileName) {
    const std::string uuid = trimmed(
        nmcli(network, {"-g", "connection.uuid", "connection", "show", "id", profile}).output);
    const std::string reply =
        network
            .runInPc(
                {"dbus-send", "--system", "--print-reply", "--dest=org.freedesktop.NetworkManager",
                 "/org/freedesktop/NetworkManager/Settings",
                 "org.freedesktop.NetworkManager.Settings.GetConnectionByUuid", "string:" + uuid})
            .output;
    const auto start = reply.find("object path \"");
    if (start == std::string::npos) {
        return "";
    }
    const auto from = start + std::string("object path \"").size();
    return reply.substr(from, reply.find('"', from) - from);
}

std::string dhcpReport(const Addresses &addresses) {
    std::string report = "Configuration for interface \"pc0\"\n"
                         "    DHCP enabled:                         Yes\n";
    for (const auto &address : addresses) {
        report +=
            "    IP Address:                           " + address.substr(0, address.find('/')) +
            "\n"
            "    Subnet Prefix:                        192.168.188.0/24 (mask "
            "255.255.255.0)\n";
    }
    return report + "    Default Gateway:                      192.168.188.253\n"
                    "    DNS servers configured through DHCP:  192.168.188.253\n";
}

class NetshBesideNetworkManager : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string reason = rig::networkManagerUnavailableReason(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        rig_ = std::make_unique<rig::Rig>(rig::Options{.networkManager = true});
        lease_ = leaseOf(rig_->pcAddresses());
        ASSERT_FALSE(lease_.empty()) << "NM brought no lease";
        profileBefore_ = profileIpv4(*rig_);
        savedProfile_ = savedProfile();
    }
    void TearDown() override {
        if (HasFailure() && rig_) {
            std::cerr << "NetworkManager's log:\n" << rig_->networkManagerLog();
        }
    }

    void addStatic() {
        const rig::RunResult added =
            netsh(*rig_, {"add", "address", "pc0", "192.168.188.250", "255.255.255.0"});
        ASSERT_EQ(added.status, 0) << added.output;
        ASSERT_EQ(added.output, "");
    }

    std::string savedProfile(const std::string &name = "pc0") const {
        std::ifstream file(rig_->stateFolder() + "/nm/connections/" + name + ".nmconnection");
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // Another program's save of the profile (here nmcli's modify of an unrelated value), and
    // whether the saved profile comes to be the user's own, with that value and nothing of
    // netsh's.
    bool saveKeepsNetshsChangeOff(const std::string &profile, const std::string &file,
                                  const std::string &dns) {
        const rig::RunResult saved =
            nmcli(*rig_, {"connection", "modify", profile, "ipv4.dns", dns});
        EXPECT_EQ(saved.status, 0) << saved.output;
        const auto clean = [&] {
            const std::string text = savedProfile(file);
            return text.find("dns=" + dns + ";") != std::string::npos &&
                   text.find("192.168.188.2") == std::string::npos &&
                   text.find("dhcp-timeout") == std::string::npos &&
                   text.find("[user]") == std::string::npos;
        };
        const bool cleaned = eventually(clean);
        EXPECT_TRUE(cleaned) << profile << ":\n" << savedProfile(file);
        return cleaned;
    }

    std::unique_ptr<rig::Rig> rig_;
    std::string lease_;
    std::string profileBefore_;
    std::string savedProfile_;
};

// What NM does to the interface after netsh's add, and how to tell it has done it.
struct Disturbance {
    const char *name;
    std::function<void(const rig::Rig &)> before; ///< happens before the add
    std::function<void(const rig::Rig &)> after;  ///< happens after it
    bool keepsLease;                              ///< a lease is there once NM is done
};

void PrintTo(const Disturbance &d, std::ostream *out) {
    *out << d.name;
}

class StaticAddressSurvives : public NetshBesideNetworkManager,
                              public testing::WithParamInterface<Disturbance> {};

TEST_P(StaticAddressSurvives, WhatNetworkManagerDoesNext) {
    const Disturbance &d = GetParam();
    if (d.before) {
        d.before(*rig_);
    }
    addStatic();
    const Addresses right =
        d.keepsLease ? Addresses{staticAddress, lease_} : Addresses{staticAddress};
    ASSERT_EQ(rig_->pcAddresses(), right);

    d.after(*rig_);
    EXPECT_TRUE(eventually([&] {
        const Addresses now = rig_->pcAddresses();
        return std::find(now.begin(), now.end(), staticAddress) != now.end() &&
               (!d.keepsLease || !leaseOf(now).empty());
    })) << "after it: "
        << testing::PrintToString(rig_->pcAddresses());
    const Addresses now = rig_->pcAddresses();
    EXPECT_NE(std::find(now.begin(), now.end(), staticAddress), now.end());
    const std::string state = deviceState(*rig_);
    EXPECT_TRUE(state == "100 (connected)" || state.starts_with("70 ")) << state;
    EXPECT_FALSE(runs(*rig_, "udhcpc"));
    const std::string line =
        rig_->runInPc({"ip", "-4", "-o", "addr", "show", "to", staticAddress}).output;
    EXPECT_NE(line.find("valid_lft forever"), std::string::npos) << line;
    // The saved profile on disk is the user's; the change lives in NM's memory only.
    EXPECT_EQ(savedProfile(), savedProfile_);
}

void stopDhcpServer(const rig::Rig &network) {
    std::istringstream pids(rig::run({"ip", "netns", "pids", network.apNamespace()}).output);
    for (std::string pid; pids >> pid;) {
        std::ifstream comm("/proc/" + pid + "/comm");
        if (std::string name; std::getline(comm, name) && name == "dnsmasq") {
            ASSERT_EQ(rig::run({"kill", pid}).status, 0);
            ASSERT_TRUE(eventually([&] { return !std::filesystem::exists("/proc/" + pid); }));
        }
    }
}

// NM takes every device down and connects them again by itself, as at a suspend and resume.
void reconnect(const rig::Rig &network) {
    ASSERT_EQ(nmcli(network, {"networking", "off"}).status, 0);
    ASSERT_TRUE(eventually([&] { return network.pcAddresses().empty(); }));
    ASSERT_EQ(nmcli(network, {"networking", "on"}).status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaticAddressSurvives,
    testing::Values(
        Disturbance{"reapply", nullptr,
                    [](const rig::Rig &network) {
                        ASSERT_EQ(nmcli(network, {"device", "reapply", "pc0"}).status, 0);
                    },
                    true},
        Disturbance{"reconnect", nullptr, reconnect, true},
        Disturbance{"carrier_lost_for_8_s", nullptr,
                    [](const rig::Rig &network) {
                        ASSERT_EQ(network.runInAp({"ip", "link", "set", "ap0", "down"}).status, 0);
                        std::this_thread::sleep_for(8s);
                        ASSERT_EQ(network.runInAp({"ip", "link", "set", "ap0", "up"}).status, 0);
                        ASSERT_TRUE(
                            eventually([&] { return deviceState(network) == "100 (connected)"; }));
                    },
                    true},
        // NM's own DHCP timeout (45 s) would fail the connection and flush the address.
        Disturbance{"access_point_without_dhcp_for_60_s",
                    [](const rig::Rig &network) {
                        stopDhcpServer(network);
                        // NM drops the lease and asks again, with nobody to answer.
                        nmcli(network, {"--wait", "2", "connection", "up", "id", profileName});
                        ASSERT_EQ(leaseOf(network.pcAddresses()), "");
                    },
                    [](const rig::Rig &) { std::this_thread::sleep_for(60s); }, false}),
    [](const auto &info) { return info.param.name; });

TEST_F(NetshBesideNetworkManager, ShowConfigReportsNetworkManagersDhcp) {
    const rig::RunResult shown = netsh(*rig_, {"show", "config", "pc0"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.output, dhcpReport({lease_}));
}

TEST_F(NetshBesideNetworkManager, AddedAddressShowsBesideTheLeaseAndDhcpStaysOn) {
    addStatic();
    EXPECT_EQ(netsh(*rig_, {"show", "config", "pc0"}).output, dhcpReport({staticAddress, lease_}));
    const rig::RunResult again =
        netsh(*rig_, {"add", "address", "pc0", "192.168.188.250", "255.0.0.0"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.output, "The object already exists.\n");
    EXPECT_EQ(rig_->pcAddresses(), (Addresses{staticAddress, lease_}));
}

// The setting is netsh's own record; NM's auto method carries the added address beside its lease
// whatever it says.
TEST_F(NetshBesideNetworkManager, CoexistenceIsRecordedAndTheLeaseStaysBesideAnAdd) {
    const auto coexistence = [&](const std::string &value) {
        return netsh(*rig_,
                     {"set", "interface", "interface=pc0", "dhcpstaticipcoexistence=" + value});
    };
    const auto shown = [&](const std::string &value) {
        return netsh(*rig_, {"show", "interface", "pc0"})
                   .output.find("\nDHCP/Static IP coexistence         : " + value + "\n") !=
               std::string::npos;
    };
    EXPECT_TRUE(shown("disabled"));
    const rig::RunResult enabled = coexistence("enabled");
    EXPECT_EQ(enabled.status, 0);
    EXPECT_EQ(enabled.output, "Ok.\n");
    EXPECT_TRUE(shown("enabled"));

    addStatic();
    EXPECT_EQ(rig_->pcAddresses(), (Addresses{staticAddress, lease_}));
    EXPECT_EQ(netsh(*rig_, {"show", "config", "pc0"}).output, dhcpReport({staticAddress, lease_}));
    EXPECT_FALSE(runs(*rig_, "udhcpc"));

    EXPECT_EQ(coexistence("disabled").output, "Ok.\n");
    EXPECT_TRUE(shown("disabled"));
    EXPECT_EQ(rig_->pcAddresses(), (Addresses{staticAddress, lease_}));
    EXPECT_EQ(profileIpv4(*rig_).substr(0, 5), "auto\n");
}

TEST_F(NetshBesideNetworkManager, SetDhcpStartsNoClientKeepsOneDefaultRouteAndNmsLease) {
    addStatic();
    const rig::RunResult set = netsh(*rig_, {"set", "address", "pc0", "dhcp"});
    ASSERT_EQ(set.status, 0) << set.output;
    EXPECT_EQ(rig_->pcAddresses(), Addresses{lease_});
    EXPECT_EQ(defaultRoutes(*rig_).size(), 1u) << rig_->runInPc({"ip", "route"}).output;
    EXPECT_FALSE(runs(*rig_, "udhcpc"));
    EXPECT_EQ(profileIpv4(*rig_), profileBefore_);
    EXPECT_EQ(netsh(*rig_, {"show", "config", "pc0"}).output, dhcpReport({lease_}));

    const rig::RunResult again = netsh(*rig_, {"set", "address", "pc0", "dhcp"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.output, "DHCP is already enabled on this interface.\n");
    EXPECT_FALSE(runs(*rig_, "udhcpc"));
}

// The user's own static profile, in NM's memory, put into effect.
void makeStatic(const rig::Rig &network, const std::vector<std::string> &extra = {}) {
    std::vector<std::string> arguments{"connection",     "modify",          "--temporary",
                                       profileName,      "ipv4.method",     "manual",
                                       "ipv4.addresses", "192.168.188.9/24"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    ASSERT_EQ(nmcli(network, arguments).status, 0);
    ASSERT_EQ(nmcli(network, {"device", "reapply", "pc0"}).status, 0);
    ASSERT_TRUE(eventually([&] { return network.pcAddresses() == Addresses{"192.168.188.9/24"}; }));
}

struct StaticProfile {
    const char *name;
    std::vector<std::string> settings; ///< nmcli's, beside the static address
};

void PrintTo(const StaticProfile &p, std::ostream *out) {
    *out << p.name;
}

class SetDhcpOnAStaticProfile : public NetshBesideNetworkManager,
                                public testing::WithParamInterface<StaticProfile> {};

// A profile the user set up static: Set DHCP hands it to NM's DHCP, with no client of netsh's.
// NM takes no gateway without an address, so the profile's gateway goes with its addresses.
TEST_P(SetDhcpOnAStaticProfile, TurnsItToNmsDhcp) {
    makeStatic(*rig_, GetParam().settings);
    const std::string staticShown = netsh(*rig_, {"show", "config", "pc0"}).output;
    EXPECT_NE(staticShown.find("DHCP enabled:                         No"), std::string::npos)
        << staticShown;

    const rig::RunResult set = netsh(*rig_, {"set", "address", "pc0", "dhcp"});
    ASSERT_EQ(set.status, 0) << set.output;
    EXPECT_TRUE(eventually([&] {
        const Addresses now = rig_->pcAddresses();
        return now.size() == 1 && !leaseOf(now).empty();
    })) << testing::PrintToString(rig_->pcAddresses());
    const auto field = [&](const char *name) {
        return trimmed(
            nmcli(*rig_, {"-g", name, "connection", "show", "id", activeProfile(*rig_)}).output);
    };
    EXPECT_EQ(field("ipv4.method"), "auto");
    EXPECT_EQ(field("ipv4.addresses"), "");
    EXPECT_EQ(field("ipv4.gateway"), "");
    EXPECT_FALSE(runs(*rig_, "udhcpc"));
    EXPECT_EQ(netsh(*rig_, {"show", "config", "pc0"}).output, dhcpReport(rig_->pcAddresses()));
    EXPECT_EQ(defaultRoutes(*rig_).size(), 1u) << rig_->runInPc({"ip", "route"}).output;
}

INSTANTIATE_TEST_SUITE_P(Cases, SetDhcpOnAStaticProfile,
                         testing::Values(StaticProfile{"plain", {}},
                                         StaticProfile{"with_a_gateway",
                                                       {"ipv4.gateway", "192.168.188.253"}}),
                         [](const auto &info) { return info.param.name; });

// Where no lease comes, the interface keeps a link-local address, as on netsh's own path, and
// past NM's own DHCP timeout (45 s) too.
TEST_F(NetshBesideNetworkManager, SetDhcpWithoutADhcpServerLeavesALinkLocalAddress) {
    makeStatic(*rig_);
    stopDhcpServer(*rig_);
    const rig::RunResult set = netsh(*rig_, {"set", "address", "pc0", "dhcp"});
    const auto setAt = std::chrono::steady_clock::now();
    ASSERT_EQ(set.status, 0) << set.output;
    const auto onlyLinkLocal = [&] {
        const Addresses now = rig_->pcAddresses();
        return now.size() == 1 && now.front().starts_with("169.254.");
    };
    EXPECT_TRUE(eventually(onlyLinkLocal)) << testing::PrintToString(rig_->pcAddresses());
    std::this_thread::sleep_until(setAt + 50s);
    EXPECT_TRUE(onlyLinkLocal()) << testing::PrintToString(rig_->pcAddresses());
    EXPECT_EQ(savedProfile(), savedProfile_);
}

// NM saves a profile whole, as it holds it in memory: whoever saves it next (here an unrelated
// nmcli modify) would put netsh's change on disk, for every boot to come.
TEST_F(NetshBesideNetworkManager, SaveByAnotherProgramKeepsTheChangeOffTheDisk) {
    addStatic();
    const auto savedAsTheUserHasIt = [&](const std::string &dns) {
        const std::string saved = savedProfile();
        return saved.find("dns=" + dns + ";") != std::string::npos &&
               saved.find("192.168.188.250") == std::string::npos &&
               saved.find("dhcp-timeout") == std::string::npos &&
               saved.find("[user]") == std::string::npos;
    };
    for (const char *dns : {"192.168.188.7", "192.168.188.8"}) {
        ASSERT_EQ(nmcli(*rig_, {"connection", "modify", profileName, "ipv4.dns", dns}).status, 0);
        EXPECT_TRUE(eventually([&] { return savedAsTheUserHasIt(dns); })) << savedProfile();
        EXPECT_EQ(activeProfileIpv4(*rig_), "auto\n" + staticAddress + "\n2147483647\n");
    }
    ASSERT_EQ(nmcli(*rig_, {"device", "reapply", "pc0"}).status, 0);
    EXPECT_TRUE(eventually([&] { return rig_->pcAddresses().size() == 2; }));
    EXPECT_EQ(rig_->pcAddresses(), (Addresses{staticAddress, lease_}));

    // With netsh's change gone, nothing of netsh's stays behind to watch over the profile.
    const rig::RunResult deleted = netsh(*rig_, {"delete", "address", "pc0", "192.168.188.250"});
    ASSERT_EQ(deleted.status, 0) << deleted.output;
    EXPECT_TRUE(eventually([&] { return !runs(*rig_, "netsh"); }));
    EXPECT_TRUE(savedAsTheUserHasIt("192.168.188.8")) << savedProfile();
}

// The processes of that name running in the pc namespace.
std::vector<std::string> pidsInPc(const rig::Rig &network, const std::string &program) {
    std::vector<std::string> found;
    std::istringstream pids(rig::run({"ip", "netns", "pids", network.pcNamespace()}).output);
    for (std::string pid; pids >> pid;) {
        std::ifstream comm("/proc/" + pid + "/comm");
        if (std::string name; std::getline(comm, name) && name == program) {
            found.push_back(pid);
        }
    }
    return found;
}

// A second profile for pc0, saved to disk like the first, put into effect in its place.
void activateSecondProfile(const rig::Rig &network) {
    ASSERT_EQ(nmcli(network,
                    {"connection", "add", "type", "ethernet", "ifname", "pc0", "con-name", "second",
                     "autoconnect", "no", "ipv4.method", "auto", "ipv6.method", "disabled"})
                  .status,
              0);
    ASSERT_EQ(nmcli(network, {"connection", "up", "second"}).status, 0);
}

// netsh changes the profile that is active on the interface; each profile it has changed stays
// clean on disk, the one no longer active too.
TEST_F(NetshBesideNetworkManager, ChangesThroughTwoProfilesOfOneInterfaceStayOffBothDisks) {
    addStatic();
    activateSecondProfile(*rig_);
    const rig::RunResult added =
        netsh(*rig_, {"add", "address", "pc0", "192.168.188.251", "255.255.255.0"});
    ASSERT_EQ(added.status, 0) << added.output;
    EXPECT_TRUE(saveKeepsNetshsChangeOff("second", "second", "192.168.188.7"));
    EXPECT_TRUE(saveKeepsNetshsChangeOff(profileName, "pc0", "192.168.188.8"));
    EXPECT_EQ(activeProfileIpv4(*rig_), "auto\n192.168.188.251/24\n2147483647\n");
    EXPECT_EQ(profileIpv4(*rig_, "second"), profileBefore_);
    EXPECT_EQ(profileIpv4(*rig_), profileBefore_);
}

// NM numbers its profiles anew when it starts again; with its /run kept (systemctl restart)
// it has netsh's change in memory still, without it (a reboot) it has the saved profile.
// netsh's changes made before and after stay off the disk either way.
class ChangeStaysOffTheDiskWhenNetworkManagerRestarts : public NetshBesideNetworkManager,
                                                        public testing::WithParamInterface<bool> {};

TEST_P(ChangeStaysOffTheDiskWhenNetworkManagerRestarts, BeforeAndAfter) {
    const bool keepRun = GetParam();
    addStatic();
    // A profile saved after pc0's comes before it when NM reads them again.
    ASSERT_EQ(nmcli(*rig_, {"connection", "add", "type", "ethernet", "ifname", "pc9", "con-name",
                            "spare", "autoconnect", "no"})
                  .status,
              0);
    const std::string pathBefore = profilePath(*rig_);
    rig_->restartNetworkManager(keepRun);
    EXPECT_NE(profilePath(*rig_), pathBefore);
    EXPECT_EQ(profileIpv4(*rig_), profileBefore_);
    EXPECT_EQ(activeProfileIpv4(*rig_),
              keepRun ? "auto\n" + staticAddress + "\n2147483647\n" : profileBefore_);
    if (keepRun) {
        EXPECT_TRUE(saveKeepsNetshsChangeOff(profileName, "pc0", "192.168.188.7"));
    }
    const rig::RunResult added =
        netsh(*rig_, {"add", "address", "pc0", "192.168.188.251", "255.255.255.0"});
    ASSERT_EQ(added.status, 0) << added.output;
    EXPECT_TRUE(saveKeepsNetshsChangeOff(profileName, "pc0", "192.168.188.8"));
    EXPECT_NE(activeProfileIpv4(*rig_).find("192.168.188.251/24"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangeStaysOffTheDiskWhenNetworkManagerRestarts,
                         testing::Values(true, false), [](const auto &info) {
                             return info.param ? "keeping_run" : "without_run";
                         });

// An address netsh added is the user's for good once netsh has taken it back and the user has
// saved it to the profile, as the manual page says; netsh's other addresses stay off the disk.
TEST_F(NetshBesideNetworkManager, AddressSavedForGoodAfterNetshTookItBackIsKept) {
    addStatic();
    ASSERT_EQ(netsh(*rig_, {"add", "address", "pc0", "192.168.188.251", "255.255.255.0"}).status,
              0);
    ASSERT_EQ(netsh(*rig_, {"delete", "address", "pc0", "192.168.188.250"}).status, 0);
    ASSERT_EQ(nmcli(*rig_, {"connection", "modify", profileName, "+ipv4.addresses", staticAddress})
                  .status,
              0);
    const auto keptForGood = [&] {
        const std::string saved = savedProfile();
        return saved.find("address1=" + staticAddress) != std::string::npos &&
               saved.find("192.168.188.251") == std::string::npos &&
               saved.find("dhcp-timeout") == std::string::npos &&
               saved.find("[user]") == std::string::npos;
    };
    EXPECT_TRUE(eventually(keptForGood)) << savedProfile();
    const std::string inEffect = activeProfileIpv4(*rig_);
    EXPECT_NE(inEffect.find("192.168.188.251/24"), std::string::npos) << inEffect;
    EXPECT_NE(profileIpv4(*rig_).find(staticAddress), std::string::npos) << profileIpv4(*rig_);
    // Taking netsh's last address back leaves the one saved for good.
    ASSERT_EQ(netsh(*rig_, {"delete", "address", "pc0", "192.168.188.251"}).status, 0);
    std::string savedForGood = profileBefore_;
    savedForGood.insert(savedForGood.find('\n') + 1, staticAddress);
    EXPECT_EQ(profileIpv4(*rig_), savedForGood);
    EXPECT_TRUE(eventually([&] { return !runs(*rig_, "netsh"); }));
    EXPECT_TRUE(keptForGood()) << savedProfile();
}

// NM limits a user data value in size, and netsh's record of how the profile was holds its
// addresses: with too many of them, an add fails before it changes anything.
TEST_F(NetshBesideNetworkManager, AddToAProfileTooLargeToRecordChangesNothing) {
    std::string many;
    for (int i = 0; i < 640; ++i) {
        many += (many.empty() ? "" : ",") + std::string("172.") + std::to_string(16 + i / 250) +
                "." + std::to_string(i % 250) + "." + std::to_string(100 + i % 150) + "/24";
    }
    ASSERT_EQ(nmcli(*rig_, {"connection", "modify", "--temporary", profileName, "ipv4.method",
                            "manual", "ipv4.addresses", many})
                  .status,
              0);
    ASSERT_EQ(nmcli(*rig_, {"device", "reapply", "pc0"}).status, 0);
    ASSERT_TRUE(eventually([&] { return rig_->pcAddresses().size() == 640; }));
    const std::string before = profileIpv4(*rig_);
    const rig::RunResult added =
        netsh(*rig_, {"add", "address", "pc0", "192.168.188.250", "255.255.255.0"});
    EXPECT_EQ(added.status, 1);
    EXPECT_NE(added.output.find("too large"), std::string::npos) << added.output;
    EXPECT_EQ(profileIpv4(*rig_), before);
    EXPECT_EQ(rig_->pcAddresses().size(), 640u);
}

TEST_F(NetshBesideNetworkManager, DeleteOfTheStaticAddressPutsTheProfileBack) {
    addStatic();
    EXPECT_NE(activeProfileIpv4(*rig_), profileBefore_) << "the address is not in NM's profile";
    const rig::RunResult deleted = netsh(*rig_, {"delete", "address", "pc0", "192.168.188.250"});
    ASSERT_EQ(deleted.status, 0) << deleted.output;
    EXPECT_EQ(rig_->pcAddresses(), Addresses{lease_});
    EXPECT_EQ(profileIpv4(*rig_), profileBefore_);
    const rig::RunResult missing = netsh(*rig_, {"delete", "address", "pc0", "192.168.188.250"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "Element not found.\n");
}

TEST_F(NetshBesideNetworkManager, DeletingTheLeaseIsRefusedAndTheDefaultRouteStays) {
    const std::vector<std::string> routes = defaultRoutes(*rig_);
    ASSERT_EQ(routes.size(), 1u);
    const std::string address = lease_.substr(0, lease_.find('/'));
    const rig::RunResult refused = netsh(*rig_, {"delete", "address", "pc0", address});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("Set DHCP"), std::string::npos) << refused.output;
    EXPECT_EQ(rig_->pcAddresses(), Addresses{lease_});
    EXPECT_EQ(defaultRoutes(*rig_), routes);
    EXPECT_EQ(profileIpv4(*rig_), profileBefore_);
}

// NM manages pc1 too but has no profile for it (it shows it disconnected, or connected
// externally once it sees the address): netsh configures it itself, as before.
TEST_F(NetshBesideNetworkManager, InterfaceBesideWithoutAProfileGoesThroughTheKernel) {
    rig_->addExtraInterfaces(1);
    // NM takes a new device through its own set-up first, which may flush its addresses.
    ASSERT_TRUE(eventually([&] {
        const std::string state = deviceState(*rig_, "pc1");
        return state == "30 (disconnected)" || state == "100 (connected (externally))";
    })) << deviceState(*rig_, "pc1");
    Addresses expected = rig_->pcAddresses("pc1");
    const rig::RunResult added =
        netsh(*rig_, {"add", "address", "pc1", "10.77.1.2", "255.255.255.0"});
    ASSERT_EQ(added.status, 0) << added.output << deviceState(*rig_, "pc1");
    expected.push_back("10.77.1.2/24");
    EXPECT_EQ(rig_->pcAddresses("pc1"), expected);
    const rig::RunResult dhcp = netsh(*rig_, {"set", "address", "pc1", "dhcp"});
    EXPECT_EQ(dhcp.status, 0) << dhcp.output;
    // netsh's own client for pc1, and pc0 as NM keeps it.
    EXPECT_TRUE(runs(*rig_, "udhcpc"));
    // No lease comes on pc1 (no DHCP server there): only netsh's link-local address is left.
    const Addresses pc1 = rig_->pcAddresses("pc1");
    ASSERT_EQ(pc1.size(), 1u);
    EXPECT_EQ(pc1.front().rfind("169.254.", 0), 0u) << pc1.front();
    EXPECT_EQ(rig_->pcAddresses(), Addresses{lease_});
    EXPECT_EQ(profileIpv4(*rig_), profileBefore_);
}

// Beside NM, Set DHCP hands the interface to NM's own DHCP client, which takes any subnet a
// server offers, that of another interface included, as it does when the user turns the
// profile to automatic in NM's own tools: the lease and its routes are NM's, nothing of netsh's
// runs to judge the lease or its renewals, and netsh adds nothing to them.
TEST_F(NetshBesideNetworkManager, LeaseOfAnotherNetworkIsNetworkManagersOwn) {
    rig_->addExtraInterfaces(1);
    ASSERT_TRUE(eventually([&] {
        const std::string state = deviceState(*rig_, "pc1");
        return state == "30 (disconnected)" || state == "100 (connected (externally))";
    })) << deviceState(*rig_, "pc1");
    // NM's set-up of a new device may have flushed its address.
    if (rig_->pcAddresses("pc1").empty()) {
        ASSERT_EQ(rig_->runInPc({"ip", "addr", "add", "10.77.1.1/24", "dev", "pc1"}).status, 0);
    }
    ASSERT_EQ(rig_->pcAddresses("pc1"), Addresses{"10.77.1.1/24"});
    makeStatic(*rig_);
    rig_->serveDhcp({"--offer", "10.77.1.5", "--mask", "255.255.255.128", "--lease", "600"});

    const rig::RunResult set = netsh(*rig_, {"set", "address", "pc0", "dhcp"});
    ASSERT_EQ(set.status, 0) << set.output;
    EXPECT_TRUE(eventually([&] { return rig_->pcAddresses() == Addresses{"10.77.1.5/25"}; }))
        << testing::PrintToString(rig_->pcAddresses()) << rig_->dhcpServerLog();
    // The prefix route of NM's address, with the metric NM gives the profile's routes.
    const std::string route =
        rig_->runInPc({"ip", "-4", "-o", "route", "show", "10.77.1.0/25"}).output;
    EXPECT_TRUE(route.starts_with("10.77.1.0/25 dev pc0 ") &&
                route.find(" metric 100") != std::string::npos)
        << route;
    EXPECT_FALSE(runs(*rig_, "udhcpc"));
    EXPECT_EQ(rig_->pcAddresses("pc1"), Addresses{"10.77.1.1/24"});
}

// NM shows lo as connected through an external profile: netsh configures it itself, as before.
TEST_F(NetshBesideNetworkManager, ExternallyConfiguredLoopbackStaysNetshsOwn) {
    ASSERT_NE(deviceState(*rig_, "lo").find("externally"), std::string::npos)
        << deviceState(*rig_, "lo");
    const rig::RunResult refused = netsh(*rig_, {"set", "address", "lo", "dhcp"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "DHCP cannot be enabled on the loopback interface \"lo\".\n");
    const rig::RunResult shown = netsh(*rig_, {"show", "config", "lo"});
    EXPECT_NE(shown.output.find("DHCP enabled:                         No"), std::string::npos)
        << shown.output;
}

// Two adds at once: each one that says it added its address leaves it in the kernel and in
// NM's profile, and neither takes the other's away.
TEST_F(NetshBesideNetworkManager, SimultaneousAddsBothLast) {
    for (int round = 0; round < 5; ++round) {
        auto other = std::async(std::launch::async, [&] {
            return netsh(*rig_, {"add", "address", "pc0", "192.168.188.251", "255.255.255.0"});
        });
        const rig::RunResult one =
            netsh(*rig_, {"add", "address", "pc0", "192.168.188.250", "255.255.255.0"});
        const rig::RunResult two = other.get();
        ASSERT_EQ(one.status, 0) << one.output;
        ASSERT_EQ(two.status, 0) << two.output;
        const Addresses now = rig_->pcAddresses();
        EXPECT_NE(std::find(now.begin(), now.end(), staticAddress), now.end()) << round;
        EXPECT_NE(std::find(now.begin(), now.end(), "192.168.188.251/24"), now.end()) << round;
        const std::string profile = activeProfileIpv4(*rig_);
        EXPECT_NE(profile.find("192.168.188.250/24"), std::string::npos) << profile;
        EXPECT_NE(profile.find("192.168.188.251/24"), std::string::npos) << profile;
        for (const char *address : {"192.168.188.250", "192.168.188.251"}) {
            const rig::RunResult deleted = netsh(*rig_, {"delete", "address", "pc0", address});
            ASSERT_EQ(deleted.status, 0) << deleted.output;
        }
        ASSERT_EQ(profileIpv4(*rig_), profileBefore_);
    }
}

// NM knows devices by the kernel's names only; an alternative name reaches NM's profile all
// the same, and no client of netsh's starts beside NM's.
TEST_F(NetshBesideNetworkManager, AlternativeNameGoesThroughNetworkManager) {
    ASSERT_EQ(
        rig_->runInPc({"ip", "link", "property", "add", "dev", "pc0", "altname", "pcalt"}).status,
        0);
    const rig::RunResult shown = netsh(*rig_, {"show", "config", "pcalt"});
    EXPECT_NE(shown.output.find("DHCP enabled:                         Yes"), std::string::npos)
        << shown.output;
    const rig::RunResult added =
        netsh(*rig_, {"add", "address", "pcalt", "192.168.188.250", "255.255.255.0"});
    ASSERT_EQ(added.status, 0) << added.output;
    EXPECT_NE(activeProfileIpv4(*rig_).find(staticAddress), std::string::npos)
        << activeProfileIpv4(*rig_);
    const rig::RunResult set = netsh(*rig_, {"set", "address", "pcalt", "dhcp"});
    ASSERT_EQ(set.status, 0) << set.output;
    EXPECT_FALSE(runs(*rig_, "udhcpc"));
    EXPECT_EQ(profileIpv4(*rig_), profileBefore_);
    EXPECT_EQ(rig_->pcAddresses(), Addresses{lease_});
}

// A stopped NM still owns its bus name. Taking its silence for "not managed" would configure
// pc0 behind NM's back; waiting out its whole call timeout would look hung. The bound on how
// long the answer takes is itself what is tested here.
TEST_F(NetshBesideNetworkManager, NetworkManagerThatDoesNotAnswerFailsTheCommandSoon) {
    const std::string pid = pidInPc(*rig_, "NetworkManager");
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(rig::run({"kill", "-STOP", pid}).status, 0);
    const std::vector<std::vector<std::string>> commands = {
        {"show", "config", "pc0"},
        {"set", "address", "pc0", "dhcp"},
        {"add", "address", "pc0", "192.168.188.250", "255.255.255.0"}};
    for (const auto &arguments : commands) {
        const auto start = std::chrono::steady_clock::now();
        const rig::RunResult result = netsh(*rig_, arguments);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 15s) << arguments[0];
        EXPECT_EQ(result.status, 1) << arguments[0];
        EXPECT_NE(result.output.find("NetworkManager runs but does not answer"), std::string::npos)
            << result.output;
    }
    EXPECT_FALSE(runs(*rig_, "udhcpc"));
    EXPECT_EQ(rig_->pcAddresses(), Addresses{lease_});
    ASSERT_EQ(rig::run({"kill", "-CONT", pid}).status, 0);
    EXPECT_EQ(profileIpv4(*rig_), profileBefore_);
}

// A name that is not UTF-8 cannot be an NM device: netsh configures such an interface itself.
TEST_F(NetshBesideNetworkManager, NameThatIsNotUtf8GoesThroughTheKernel) {
    const std::string name = "pc\xff";
    ASSERT_EQ(
        rig_->runInPc({"ip", "link", "add", "name", name, "type", "veth", "peer", "name", "pcpeer"})
            .status,
        0);
    ASSERT_EQ(rig_->runInPc({"ip", "link", "set", name, "up"}).status, 0);
    const rig::RunResult added =
        netsh(*rig_, {"add", "address", name, "10.77.9.1", "255.255.255.0"});
    EXPECT_EQ(added.status, 0) << added.output;
    EXPECT_EQ(rig_->pcAddresses(name), Addresses{"10.77.9.1/24"});
    const rig::RunResult shown = netsh(*rig_, {"show", "config", name});
    EXPECT_EQ(shown.status, 0) << shown.output;
    EXPECT_NE(shown.output.find("IP Address:                           10.77.9.1"),
              std::string::npos)
        << shown.output;
}

TEST_F(NetshBesideNetworkManager, WithoutPrivilegeChangesNothingButStillReads) {
    std::string folder = std::filesystem::temp_directory_path() / "maro-netsh-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    const std::string copy = folder + "/netsh";
    std::filesystem::copy_file(NETSH_PATH, copy);
    const auto asNobody = [&](const std::vector<std::string> &arguments) {
        std::vector<std::string> argv{
            "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", copy, "interface", "ip"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return rig_->runInPc(argv);
    };
    const std::vector<std::vector<std::string>> changes = {
        {"add", "address", "pc0", "192.168.188.251", "255.255.255.0"},
        {"delete", "address", "pc0", lease_.substr(0, lease_.find('/'))},
        {"set", "address", "pc0", "dhcp"}};
    for (const auto &arguments : changes) {
        const rig::RunResult result = asNobody(arguments);
        EXPECT_EQ(result.status, 1) << arguments[0];
        EXPECT_EQ(result.output,
                  "The requested operation requires elevation (Run as administrator).\n")
            << arguments[0];
    }
    EXPECT_EQ(rig_->pcAddresses(), Addresses{lease_});
    EXPECT_EQ(profileIpv4(*rig_), profileBefore_);
    EXPECT_EQ(asNobody({"show", "config", "pc0"}).output, dhcpReport({lease_}));
    std::filesystem::remove_all(folder);
}

// A save of the user's profile the moment a second address arrives (NM's own Save, as a
// settings dialog makes it) keeps both of netsh's addresses off the disk.
TEST_F(NetshBesideNetworkManager, SavedProfileKeepsNoAddressOfASecondAddSavedAsItArrives) {
    addStatic();
    const std::string path = profilePath(*rig_);
    ASSERT_FALSE(path.empty());
    // The save follows the address as closely as one process in the namespace can follow it.
    auto saved = std::async(std::launch::async, [&] {
        return rig_->runInPc(
            {"sh", "-c",
             "i=0; until ip -4 -o addr show dev pc0 | grep -q 'inet 192.168.188.249/'; do "
             "i=$((i + 1)); [ $i -lt 20000 ] || exit 1; done; "
             "exec dbus-send --system --print-reply --dest=org.freedesktop.NetworkManager \"$1\" "
             "org.freedesktop.NetworkManager.Settings.Connection.Save",
             "save", path});
    });
    const rig::RunResult added =
        netsh(*rig_, {"add", "address", "pc0", "192.168.188.249", "255.255.255.0"});
    EXPECT_EQ(saved.get().status, 0);
    ASSERT_EQ(added.status, 0) << added.output;
    EXPECT_TRUE(saveKeepsNetshsChangeOff(profileName, "pc0", "192.168.188.7"));
    Addresses now = rig_->pcAddresses();
    std::sort(now.begin(), now.end());
    Addresses expected{staticAddress, lease_, "192.168.188.249/24"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(now, expected);
}

// Nothing of netsh's stays behind on the bus, so nothing a local user sends there can make a
// later save write netsh's change to disk.
TEST_F(NetshBesideNetworkManager, SavedProfileStaysTheUsersWhateverALocalUserSends) {
    addStatic();
    EXPECT_EQ(pidsInPc(*rig_, "netsh"), std::vector<std::string>{});
    const rig::RunResult flood =
        rig_->runInPc({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "dbus-send",
                       "--system", "--type=signal", "/org/freedesktop/NetworkManager",
                       "org.freedesktop.NetworkManager.Settings.Connection.Updated"});
    EXPECT_EQ(flood.status, 0);
    EXPECT_TRUE(saveKeepsNetshsChangeOff(profileName, "pc0", "192.168.188.7"));
    EXPECT_EQ(rig_->pcAddresses(), (Addresses{staticAddress, lease_}));
}

// An administrator edits the keyfile and loads it, as NM's manual says: the edit takes effect
// in NM and stays on disk through the next save, beside netsh's change.
TEST_F(NetshBesideNetworkManager, AdministratorsHandEditOfTheKeyfileIsLoadedAndKept) {
    addStatic();
    const std::string file = rig_->stateFolder() + "/nm/connections/pc0.nmconnection";
    std::string text = savedProfile();
    const auto ipv4 = text.find("[ipv4]\n");
    ASSERT_NE(ipv4, std::string::npos) << text;
    text.insert(ipv4 + 7, "dns=192.168.188.6;\n");
    std::ofstream(file) << text;
    const rig::RunResult loaded = nmcli(*rig_, {"connection", "load", file});
    ASSERT_EQ(loaded.status, 0) << loaded.output;
    EXPECT_EQ(
        trimmed(nmcli(*rig_, {"-g", "ipv4.dns", "connection", "show", "id", profileName}).output),
        "192.168.188.6");
    ASSERT_EQ(nmcli(*rig_, {"connection", "modify", profileName, "ipv4.dns-search", "example.org"})
                  .status,
              0);
    const std::string saved = savedProfile();
    EXPECT_NE(saved.find("dns=192.168.188.6;"), std::string::npos) << saved;
    EXPECT_NE(saved.find("dns-search=example.org;"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("192.168.188.250"), std::string::npos) << saved;
    EXPECT_EQ(rig_->pcAddresses(), (Addresses{staticAddress, lease_}));
}

// One profile of the user's, active on two interfaces: each keeps the address added to it
// alone, through NM's next reapply too, and the profile on disk stays the user's.
TEST_F(NetshBesideNetworkManager, SharedProfileKeepsEachInterfacesAddressToItself) {
    rig_->addExtraInterfaces(1);
    ASSERT_EQ(
        nmcli(*rig_, {"connection", "add", "type", "ethernet", "con-name", "shared", "ifname", "",
                      "autoconnect", "no", "connection.multi-connect", "multiple", "ipv4.method",
                      "manual", "ipv4.addresses", "10.99.0.1/24", "ipv6.method", "disabled"})
            .status,
        0);
    const std::string sharedBefore = savedProfile("shared");
    for (const char *device : {"pc0", "pc1"}) {
        ASSERT_EQ(nmcli(*rig_, {"connection", "up", "shared", "ifname", device}).status, 0)
            << device;
    }
    const std::vector<std::pair<std::string, std::string>> added = {{"pc0", "192.168.188.250"},
                                                                    {"pc1", "10.77.1.250"}};
    for (const auto &[device, address] : added) {
        const rig::RunResult result =
            netsh(*rig_, {"add", "address", device, address, "255.255.255.0"});
        ASSERT_EQ(result.status, 0) << device << ": " << result.output;
    }
    for (const auto &[device, address] : added) {
        ASSERT_EQ(nmcli(*rig_, {"device", "reapply", device}).status, 0) << device;
    }
    const auto holdsOnly = [&](const std::string &device, const std::string &own,
                               const std::string &other) {
        const Addresses now = rig_->pcAddresses(device);
        return std::find(now.begin(), now.end(), own + "/24") != now.end() &&
               std::find(now.begin(), now.end(), other + "/24") == now.end();
    };
    EXPECT_TRUE(eventually([&] {
        return holdsOnly("pc0", "192.168.188.250", "10.77.1.250") &&
               holdsOnly("pc1", "10.77.1.250", "192.168.188.250");
    })) << testing::PrintToString(rig_->pcAddresses("pc0"))
        << testing::PrintToString(rig_->pcAddresses("pc1"));
    EXPECT_EQ(savedProfile("shared"), sharedBefore);
}

// The user's saved static profile, Set DHCP on a link without a DHCP server, and a save of the
// user's while netsh waits for a lease: the disk keeps the static profile with that save.
TEST_F(NetshBesideNetworkManager, StaticProfileSavedWhileSetDhcpWaitsStaysStaticOnDisk) {
    ASSERT_EQ(nmcli(*rig_, {"connection", "modify", profileName, "ipv4.method", "manual",
                            "ipv4.addresses", "192.168.188.9/24"})
                  .status,
              0);
    ASSERT_EQ(nmcli(*rig_, {"device", "reapply", "pc0"}).status, 0);
    ASSERT_TRUE(eventually([&] { return rig_->pcAddresses() == Addresses{"192.168.188.9/24"}; }));
    stopDhcpServer(*rig_);
    auto set = std::async(std::launch::async, [&] {
        return netsh(*rig_, {"set", "address", "pc0", "dhcp"});
    });
    EXPECT_TRUE(eventually([&] {
        const Addresses now = rig_->pcAddresses();
        return std::find(now.begin(), now.end(), "192.168.188.9/24") == now.end();
    }));
    ASSERT_EQ(
        nmcli(*rig_, {"connection", "modify", profileName, "ipv4.dns", "192.168.188.7"}).status, 0);
    const rig::RunResult result = set.get();
    ASSERT_EQ(result.status, 0) << result.output;
    const std::string saved = savedProfile();
    EXPECT_NE(saved.find("method=manual"), std::string::npos) << saved;
    EXPECT_NE(saved.find("address1=192.168.188.9/24"), std::string::npos) << saved;
    EXPECT_NE(saved.find("dns=192.168.188.7;"), std::string::npos) << saved;
    EXPECT_TRUE(eventually([&] {
        const Addresses now = rig_->pcAddresses();
        return now.size() == 1 && now.front().starts_with("169.254.");
    })) << testing::PrintToString(rig_->pcAddresses());
}

// Whatever ends a process of netsh's (SIGKILL, the OOM killer), a save of the user's keeps
// netsh's change off the disk, and Delete IP and Set DHCP still take it back.
TEST_F(NetshBesideNetworkManager, DeleteIpAndSetDhcpStillWorkWhenNetshsProcessesAreKilled) {
    addStatic();
    for (const std::string &pid : pidsInPc(*rig_, "netsh")) {
        EXPECT_EQ(rig::run({"kill", "-KILL", pid}).status, 0);
    }
    EXPECT_TRUE(eventually([&] { return !runs(*rig_, "netsh"); }));
    EXPECT_TRUE(saveKeepsNetshsChangeOff(profileName, "pc0", "192.168.188.7"));
    const rig::RunResult deleted = netsh(*rig_, {"delete", "address", "pc0", "192.168.188.250"});
    EXPECT_EQ(deleted.status, 0) << deleted.output;
    EXPECT_TRUE(eventually([&] { return rig_->pcAddresses() == Addresses{lease_}; }))
        << testing::PrintToString(rig_->pcAddresses());
    const rig::RunResult set = netsh(*rig_, {"set", "address", "pc0", "dhcp"});
    EXPECT_EQ(set.output, "DHCP is already enabled on this interface.\n");
    EXPECT_EQ(activeProfile(*rig_), profileName);
    const std::string saved = savedProfile();
    EXPECT_EQ(saved.find("192.168.188.250"), std::string::npos) << saved;
}

// A new or reset access point hands out no addresses, and NetworkManager runs pc0 with the
// profile it makes itself (IPv4 and IPv6 auto), its DHCP timeout shortened in the profile.
// Add IP works at every moment of NM's attempts, the address stays across the timeout at
// which NM fails an activation, and Set DHCP gives the interface back to the user's profile.
constexpr int shortDhcpTimeout = 8;
// NM's default number of attempts before it leaves the profile alone.
constexpr int autoconnectAttempts = 4;
// An attempt ends with the later of the two families' failures: IPv6's, which waits for a
// router 30 s, here.
constexpr auto attemptLength = std::chrono::seconds(std::max(shortDhcpTimeout, 30));
// A bound on an attempt, start and failure included, on a busy machine.
constexpr auto attemptLimit = 3 * attemptLength;

struct Attempt {
    const char *name;
    int failuresBefore; ///< activations NM has failed before the add
};

void PrintTo(const Attempt &a, std::ostream *out) {
    *out << a.name;
}

class AddressStaysBesideNetworkManagerWithoutDhcp : public testing::TestWithParam<Attempt> {
protected:
    void SetUp() override {
        if (const std::string reason = rig::networkManagerUnavailableReason(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        rig_ =
            std::make_unique<rig::Rig>(rig::Options{.networkManager = true,
                                                    .networkManagerDesktopProfile = true,
                                                    .networkManagerDhcpTimeout = shortDhcpTimeout,
                                                    .apDhcpServer = false});
    }
    void TearDown() override {
        if (HasFailure() && rig_) {
            std::cerr << "NetworkManager's log:\n" << rig_->networkManagerLog();
        }
    }

    // How many of NM's activations on pc0 have failed so far, as its log tells.
    int failures() const {
        const std::string log = rig_->networkManagerLog();
        int count = 0;
        for (auto at = log.find("(pc0): state change: ip-config -> failed");
             at != std::string::npos;
             at = log.find("(pc0): state change: ip-config -> failed", at + 1)) {
            ++count;
        }
        return count;
    }

    std::string savedProfile() const {
        std::ifstream file(rig_->stateFolder() + "/nm/connections/pc0.nmconnection");
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    std::unique_ptr<rig::Rig> rig_;
};

TEST_P(AddressStaysBesideNetworkManagerWithoutDhcp, AcrossNmsTimeoutUntilSetDhcp) {
    const Attempt &attempt = GetParam();
    const std::string saved = savedProfile();
    // NM gives up for good after its last attempt: pc0 is disconnected, no profile active.
    const bool givenUp = attempt.failuresBefore >= autoconnectAttempts;
    ASSERT_TRUE(eventually(
        [&] {
            return failures() >= attempt.failuresBefore &&
                   (!givenUp ||
                    (deviceState(*rig_) == "30 (disconnected)" && activeProfile(*rig_).empty()));
        },
        attemptLimit * (attempt.failuresBefore + 1)))
        << deviceState(*rig_);
    ASSERT_EQ(rig_->pcAddresses(), Addresses{});

    const rig::RunResult added =
        netsh(*rig_, {"add", "address", "pc0", "192.168.188.250", "255.255.255.0"});
    ASSERT_EQ(added.status, 0) << added.output;
    EXPECT_EQ(rig_->pcAddresses(), Addresses{staticAddress});
    const int failedBefore = failures();
    // Past the moment NM would fail the activation and flush pc0.
    std::this_thread::sleep_for(attemptLength + 5s);
    EXPECT_EQ(rig_->pcAddresses(), Addresses{staticAddress});
    EXPECT_EQ(failures(), failedBefore);
    EXPECT_NE(activeProfile(*rig_), profileName);
    EXPECT_FALSE(runs(*rig_, "udhcpc"));
    EXPECT_EQ(savedProfile(), saved);

    const rig::RunResult set = netsh(*rig_, {"set", "address", "pc0", "dhcp"});
    ASSERT_EQ(set.status, 0) << set.output;
    EXPECT_EQ(activeProfile(*rig_), profileName);
    const std::string state = deviceState(*rig_);
    EXPECT_TRUE(state.starts_with("70 ") || state.starts_with("100 ")) << state;
    EXPECT_EQ(rig_->pcAddresses(), Addresses{});
    const std::string profiles = nmcli(*rig_, {"-g", "NAME", "connection", "show"}).output;
    EXPECT_EQ(profiles.find("Maro AP Configurator"), std::string::npos) << profiles;
    EXPECT_EQ(savedProfile(), saved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressStaysBesideNetworkManagerWithoutDhcp,
    testing::Values(Attempt{"while_connecting", 0}, Attempt{"while_nm_tries_again", 1},
                    Attempt{"disconnected_after_nms_last_try", autoconnectAttempts}),
    [](const auto &info) { return info.param.name; });

class NetshBesideSystemdNetworkd : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string reason = rig::networkdUnavailableReason(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        rig_ = std::make_unique<rig::Rig>(rig::Options{.systemdNetworkd = true});
    }
    std::unique_ptr<rig::Rig> rig_;
};

TEST_F(NetshBesideSystemdNetworkd, RefusesChangesAndSaysWhereToMakeThem) {
    const Addresses configured{"192.168.188.9/24"};
    ASSERT_EQ(rig_->pcAddresses(), configured);
    const std::vector<std::vector<std::string>> changes = {
        {"add", "address", "pc0", "192.168.188.250", "255.255.255.0"},
        {"delete", "address", "pc0", "192.168.188.9"},
        {"set", "address", "pc0", "dhcp"}};
    for (const auto &arguments : changes) {
        const rig::RunResult refused = netsh(*rig_, arguments);
        EXPECT_EQ(refused.status, 1) << arguments[0];
        EXPECT_EQ(refused.output, "systemd-networkd manages \"pc0\"; change its addresses in its "
                                  ".network file under /etc/systemd/network and run "
                                  "\"networkctl reload\".\n")
            << arguments[0];
        EXPECT_EQ(rig_->pcAddresses(), configured) << arguments[0];
    }
    EXPECT_FALSE(runs(*rig_, "udhcpc"));
    const rig::RunResult shown = netsh(*rig_, {"show", "config", "pc0"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.output.find("IP Address:                           192.168.188.9\n"),
              std::string::npos)
        << shown.output;
    // networkd leaves lo alone, so netsh changes it as before.
    EXPECT_EQ(netsh(*rig_, {"add", "address", "lo", "127.0.0.5", "255.0.0.0"}).status, 0);
    EXPECT_EQ(rig_->pcAddresses("lo"), (Addresses{"127.0.0.1/8", "127.0.0.5/8"}));
}

} // namespace
