// The Linux netsh against a real kernel and a real DHCP server: every run happens in the
// rig's pc namespace, and every outcome is checked against the kernel's own address list.

#include "rig.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <thread>

namespace {

using Addresses = std::vector<std::string>;

const std::string elevationMessage =
    "The requested operation requires elevation (Run as administrator).\n";
const std::string staticReport = "Configuration for interface \"pc0\"\n"
                                 "    DHCP enabled:                         No\n"
                                 "    IP Address:                           192.168.188.250\n"
                                 "    Subnet Prefix:                        192.168.188.0/24 "
                                 "(mask 255.255.255.0)\n"
                                 "    Statically Configured DNS Servers:    None\n";

std::vector<std::string> netshArgv(const std::string &program,
                                   const std::vector<std::string> &arguments) {
    std::vector<std::string> argv{program, "interface", "ip"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

rig::RunResult netsh(const rig::Rig &network, const std::vector<std::string> &arguments) {
    return network.runInPc(netshArgv(NETSH_PATH, arguments));
}

void addWithIp(const rig::Rig &network, const std::string &address) {
    ASSERT_EQ(network.runInPc({"ip", "addr", "add", address, "dev", "pc0"}).status, 0) << address;
}

// A bounded wait for something another process does in its own time.
template <typename Probe> bool eventually(Probe probe) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!probe()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

bool isFromTheDhcpPool(const std::string &address) {
    static const std::regex pool(R"(192\.168\.188\.1([0-4][0-9]|50)/24)");
    return std::regex_match(address, pool);
}

// The leased address once it and its default route are in place, or "" when none came.
std::string waitForLease(const rig::Rig &network) {
    std::string lease;
    eventually([&] {
        for (const auto &address : network.pcAddresses()) {
            if (isFromTheDhcpPool(address)) {
                lease = address;
            }
        }
        return !lease.empty() &&
               !network.runInPc({"ip", "-4", "route", "show", "default"}).output.empty();
    });
    return lease;
}

std::string addressLine(const rig::Rig &network, const std::string &address) {
    std::istringstream lines(
        network.runInPc({"ip", "-4", "-o", "addr", "show", "dev", "pc0"}).output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" " + address + " ") != std::string::npos) {
            return line;
        }
    }
    return "";
}

std::string dhcpReport(const std::string &lease) {
    return "Configuration for interface \"pc0\"\n"
           "    DHCP enabled:                         Yes\n"
           "    IP Address:                           " +
           lease.substr(0, lease.find('/')) +
           "\n"
           "    Subnet Prefix:                        192.168.188.0/24 (mask 255.255.255.0)\n"
           "    Default Gateway:                      192.168.188.253\n"
           "    DNS servers configured through DHCP:  192.168.188.253\n";
}

class NetshSystem : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string reason = rig::unavailableReason(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        rig_ = std::make_unique<rig::Rig>();
    }

    std::unique_ptr<rig::Rig> rig_;
};

struct AddressCase {
    const char *name;
    Addresses before;
    std::vector<std::string> arguments;
    int status;
    std::string output;
    Addresses after;
};

void PrintTo(const AddressCase &c, std::ostream *out) {
    *out << c.name;
}

class AddressCommand : public NetshSystem, public testing::WithParamInterface<AddressCase> {};

TEST_P(AddressCommand, LeavesTheKernelWithExactlyTheExpectedAddresses) {
    const AddressCase &c = GetParam();
    for (const auto &address : c.before) {
        addWithIp(*rig_, address);
    }
    const rig::RunResult result = netsh(*rig_, c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(rig_->pcAddresses(), c.after);
}

const Addresses one = {"192.168.188.250/24"};

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressCommand,
    testing::Values(
        AddressCase{
            "add", {}, {"add", "address", "pc0", "192.168.188.250", "255.255.255.0"}, 0, "", one},
        AddressCase{"add_keeps_the_others",
                    one,
                    {"add", "address", "pc0", "10.1.2.3", "255.255.0.0"},
                    0,
                    "",
                    {"192.168.188.250/24", "10.1.2.3/16"}},
        AddressCase{"delete_keeps_the_subnets_other_address",
                    {"192.168.188.250/24", "192.168.188.251/24"},
                    {"delete", "address", "pc0", "192.168.188.250"},
                    0,
                    "",
                    {"192.168.188.251/24"}},
        AddressCase{
            "delete_the_last", one, {"delete", "address", "pc0", "192.168.188.250"}, 0, "", {}},
        AddressCase{"duplicate_add_with_another_mask",
                    one,
                    {"add", "address", "pc0", "192.168.188.250", "255.255.0.0"},
                    1,
                    "The object already exists.\n",
                    one},
        AddressCase{"delete_of_a_missing_address",
                    one,
                    {"delete", "address", "pc0", "192.168.188.9"},
                    1,
                    "Element not found.\n",
                    one},
        AddressCase{"unknown_interface",
                    one,
                    {"add", "address", "nosuch0", "192.168.188.251", "255.255.255.0"},
                    1,
                    "There is no interface named \"nosuch0\".\n",
                    one},
        AddressCase{"malformed_address",
                    one,
                    {"add", "address", "pc0", "192.168.188.0251", "255.255.255.0"},
                    1,
                    "\"192.168.188.0251\" is not a valid IPv4 address.\n",
                    one},
        AddressCase{"mask_with_a_hole",
                    one,
                    {"add", "address", "pc0", "192.168.188.251", "255.0.255.0"},
                    1,
                    "\"255.0.255.0\" is not a valid subnet mask: its one bits must be "
                    "contiguous.\n",
                    one},
        AddressCase{"name_like_an_option",
                    one,
                    {"set", "address", "-pc0", "dhcp"},
                    1,
                    "\"-pc0\" is not a valid interface name.\n",
                    one},
        AddressCase{"too_many_arguments",
                    one,
                    {"delete", "address", "pc0", "192.168.188.250", "255.255.255.0"},
                    1,
                    "Too many arguments. Usage: netsh interface ip delete address NAME "
                    "ADDRESS\n",
                    one},
        AddressCase{"show_config", one, {"show", "config", "pc0"}, 0, staticReport, one}),
    [](const auto &info) { return info.param.name; });

TEST_F(NetshSystem, StaticAddressIsPermanentWithItsBroadcast) {
    ASSERT_EQ(netsh(*rig_, {"add", "address", "pc0", "10.1.2.3", "255.255.0.0"}).status, 0);
    const std::string line = addressLine(*rig_, "10.1.2.3/16");
    EXPECT_NE(line.find("brd 10.1.255.255"), std::string::npos) << line;
    EXPECT_NE(line.find("valid_lft forever preferred_lft forever"), std::string::npos) << line;
}

// netsh copied alone into a directory any user may read, wherever the build tree lies.
class LoneNetsh {
public:
    LoneNetsh() {
        std::string pattern = (std::filesystem::temp_directory_path() / "maro-netsh-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        directory_ = pattern;
        std::filesystem::permissions(directory_, std::filesystem::perms(0755));
        std::filesystem::copy_file(NETSH_PATH, path());
        std::filesystem::permissions(path(), std::filesystem::perms(0755));
    }
    ~LoneNetsh() {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    LoneNetsh(const LoneNetsh &) = delete;
    LoneNetsh &operator=(const LoneNetsh &) = delete;
    std::string path() const { return directory_ / "netsh"; }

private:
    std::filesystem::path directory_;
};

TEST_F(NetshSystem, WithoutPrivilegeChangesNothingAndAsksForElevation) {
    addWithIp(*rig_, "192.168.188.250/24");
    const LoneNetsh netshCopy;
    const auto asNobody = [&](const std::vector<std::string> &arguments) {
        std::vector<std::string> argv{"setpriv", "--reuid=65534", "--regid=65534",
                                      "--clear-groups"};
        const auto command = netshArgv(netshCopy.path(), arguments);
        argv.insert(argv.end(), command.begin(), command.end());
        return rig_->runInPc(argv);
    };
    const std::vector<std::vector<std::string>> changes = {
        {"add", "address", "pc0", "192.168.188.251", "255.255.255.0"},
        {"delete", "address", "pc0", "192.168.188.250"},
        {"set", "address", "pc0", "dhcp"}};
    for (const auto &arguments : changes) {
        const rig::RunResult result = asNobody(arguments);
        EXPECT_EQ(result.status, 1) << arguments[0];
        EXPECT_EQ(result.output, elevationMessage) << arguments[0];
        EXPECT_EQ(rig_->pcAddresses(), one) << arguments[0];
    }
    // Reading needs no privilege, and shows that no DHCP client was started either.
    const rig::RunResult shown = asNobody({"show", "config", "pc0"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.output, staticReport);
}

TEST_F(NetshSystem, DhcpWithoutItsLeaseHandlerFailsBeforeChangingAnything) {
    addWithIp(*rig_, "192.168.188.250/24");
    const LoneNetsh netshCopy;
    const rig::RunResult result =
        rig_->runInPc(netshArgv(netshCopy.path(), {"set", "address", "pc0", "dhcp"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output,
              "The DHCP lease handler netsh-dhcp-event was not found beside netsh.\n");
    EXPECT_EQ(rig_->pcAddresses(), one);
    EXPECT_EQ(netsh(*rig_, {"show", "config", "pc0"}).output, staticReport);
}

TEST_F(NetshSystem, DhcpTakesOverKeepsItsLeaseBesideStaticAddressesAndSaysWhenAlreadyOn) {
    addWithIp(*rig_, "192.168.188.250/24");
    addWithIp(*rig_, "10.9.9.9/8");
    const rig::RunResult set = netsh(*rig_, {"set", "address", "pc0", "dhcp"});
    ASSERT_EQ(set.status, 0) << set.output;
    EXPECT_EQ(set.output, "");

    const std::string lease = waitForLease(*rig_);
    ASSERT_FALSE(lease.empty()) << "no lease within the wait";
    EXPECT_EQ(rig_->pcAddresses(), Addresses{lease});
    const std::string leaseLine = addressLine(*rig_, lease);
    EXPECT_NE(leaseLine.find("brd 192.168.188.255"), std::string::npos) << leaseLine;
    EXPECT_EQ(leaseLine.find("valid_lft forever"), std::string::npos)
        << "a lease must carry its lifetime: " << leaseLine;
    EXPECT_EQ(netsh(*rig_, {"show", "config", "pc0"}).output, dhcpReport(lease));

    ASSERT_EQ(netsh(*rig_, {"add", "address", "pc0", "192.168.188.250", "255.255.255.0"}).status,
              0);
    EXPECT_EQ(rig_->pcAddresses(), (Addresses{lease, "192.168.188.250/24"}));
    const std::string both = netsh(*rig_, {"show", "config", "pc0"}).output;
    EXPECT_NE(both.find("DHCP enabled:                         Yes"), std::string::npos) << both;

    const rig::RunResult again = netsh(*rig_, {"set", "address", "pc0", "dhcp"});
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(rig_->pcAddresses(), Addresses{lease});

    const rig::RunResult onceMore = netsh(*rig_, {"set", "address", "pc0", "dhcp"});
    EXPECT_EQ(onceMore.status, 1);
    EXPECT_EQ(onceMore.output, "DHCP is already enabled on this interface.\n");
    EXPECT_EQ(rig_->pcAddresses(), Addresses{lease});
}

TEST_F(NetshSystem, DhcpIsRefusedOnLoopback) {
    const rig::RunResult result = netsh(*rig_, {"set", "address", "lo", "dhcp"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "DHCP cannot be enabled on the loopback interface \"lo\".\n");
    EXPECT_EQ(rig_->pcAddresses("lo"), Addresses{"127.0.0.1/8"});
}

TEST_F(NetshSystem, DhcpClientThatIsGoneNoLongerCounts) {
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    ASSERT_FALSE(waitForLease(*rig_).empty());

    std::istringstream pids(rig_->runInPc({"ip", "netns", "pids", rig_->pcNamespace()}).output);
    for (std::string pid; pids >> pid;) {
        rig_->runInPc({"kill", pid});
    }
    EXPECT_TRUE(eventually([&] {
        return netsh(*rig_, {"show", "config", "pc0"})
                   .output.find("DHCP enabled:                         No") != std::string::npos;
    }));

    const rig::RunResult restarted = netsh(*rig_, {"set", "address", "pc0", "dhcp"});
    EXPECT_EQ(restarted.status, 0) << restarted.output;
    EXPECT_FALSE(waitForLease(*rig_).empty());
}

TEST_F(NetshSystem, SameInterfaceNameInTwoNamespacesGetsTwoClients) {
    const rig::Rig second;
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    const rig::RunResult other = netsh(second, {"set", "address", "pc0", "dhcp"});
    EXPECT_EQ(other.status, 0) << other.output;
    EXPECT_FALSE(waitForLease(*rig_).empty());
    EXPECT_FALSE(waitForLease(second).empty());
}

} // namespace
