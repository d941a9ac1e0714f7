// The Linux netsh against a real kernel and a real DHCP server: every run happens in the
// rig's pc namespace, and every outcome is checked against the kernel's own address list.

#include "rig_fixture.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <linux/sched.h>
#include <net/if.h>
#include <regex>
#include <sstream>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Addresses = std::vector<std::string>;

// Compared as a whole, newline included, with what an unprivileged netsh prints when asked for a
// change.
const std::string elevationMessage =
    "The requested operation requires elevation (Run as administrator).\n";
const std::string staticReport = "Configuration for interface \"pc0\"\n"
                                 "    DHCP enabled:                         No\n"
                                 "    IP Address:                           192.168.188.250\n"
                                 "    Subnet Prefix:                        192.168.188.0/24 "
                                 "(mask 255.255.255.0)\n"
                                 "    Statically Configured DNS Servers:    None\n";

// The program is a parameter because some tests run a copy of netsh from elsewhere. The words
// `interface ip` go in front of the arguments, so {"show", "config", "pc0"} becomes `PROGRAM
// interface ip show config pc0`.
std::vector<std::string> netshArgv(const std::string &program,
                                   const std::vector<std::string> &arguments) {
    std::vector<std::string> argv{program, "interface", "ip"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

// Failure is not checked here: callers inspect both the status and the output, since many of them
// expect a refusal.
rig::RunResult netsh(const rig::Rig &network, const std::vector<std::string> &arguments) {
    return network.runInPc(netshArgv(NETSH_PATH, arguments));
}

void addWithIp(const rig::Rig &network, const std::string &address) {
    ASSERT_EQ(network.runInPc({"ip", "addr", "add", address, "dev", "pc0"}).status, 0) << address;
}

// A wait for something another process does in its own time, bounded far beyond what it takes,
// so that only a fault, never a busy machine, runs it out.
template <typename Probe> bool eventually(Probe probe) {
    // The steady clock is unaffected when the machine's time is set, which could otherwise shorten
    // or stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!probe()) {
        // The deadline is looked at only after a failed probe, so the probe runs at least once and
        // a success on the last try still counts. A slow probe can carry the wait a little past
        // its 60 seconds.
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
    // Filled in by the probe through its reference capture, because `eventually` itself passes
    // back no more than success or failure.
    std::string lease;
    eventually([&] {
        for (const auto &address : network.pcAddresses()) {
            if (isFromTheDhcpPool(address)) {
                lease = address;
            }
        }
        // The address alone is not enough: callers go on to compare the gateway line of the report
        // or the default route, which could still be missing at the moment the address appears.
        return !lease.empty() &&
               !network.runInPc({"ip", "-4", "route", "show", "default"}).output.empty();
    });
    return lease;
}

// With -o, ip prints an address together with its broadcast and lifetimes on one line, so a test
// can look for those properties in the line returned. An absent address gives "", in which no text
// is found: a caller expecting some text to be missing must establish separately that the address
// exists.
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

// Empty when the file cannot be read, as a process's files once it has gone: streamed into a
// string rather than read through iterators, where a read error would throw.
std::string readFile(const std::string &path) {
    // Files under /proc report a size of zero, so the content has to be read to its end rather
    // than measured first.
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// In a stat line the command name stands in parentheses and the state letter follows it: `42
// (udhcpc) S 1` is a live client, `42 (udhcpc) Z 1` a zombie waiting to be reaped. The name is
// that of the executed file, not argv[0], and an empty line from a vanished process is no client.
bool isLiveClient(const std::string &stat) {
    return stat.find("(udhcpc) ") != std::string::npos &&
           stat.find("(udhcpc) Z") == std::string::npos;
}

// The DHCP clients running in the pc namespace, zombies left out, and so are the copies a
// client forks to start its lease handler, until they have become it.
std::vector<pid_t> dhcpClients(const rig::Rig &network) {
    std::vector<pid_t> clients;
    // The listing is a snapshot: a process may end before its stat is read. `readFile` then gives
    // "", and the process drops out of the result without an error.
    std::istringstream pids(rig::run({"ip", "netns", "pids", network.pcNamespace()}).output);
    for (pid_t pid = 0; pids >> pid;) {
        const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        // A command name may itself contain spaces or parentheses, so the fields are counted from
        // the last closing one. From `42 (udhcpc) S 7 ...` this leaves ` S 7 ...`, that is state S
        // and parent 7. For an empty stat, npos + 1 wraps to 0 and the substring is simply empty.
        std::istringstream fields(stat.substr(stat.rfind(')') + 1));
        std::string state;
        pid_t parent = 0;
        fields >> state >> parent;
        // A client whose parent is a live client too is a fork that has not yet executed the
        // handler. Counting it would make one client look like two and break the tests that demand
        // exactly one.
        if (isLiveClient(stat) &&
            !isLiveClient(readFile("/proc/" + std::to_string(parent) + "/stat"))) {
            clients.push_back(pid);
        }
    }
    return clients;
}

// Ends every DHCP client of the pc namespace and waits until none is left.
void endDhcpClients(const rig::Rig &network) {
    // SIGKILL cannot be caught, so the client gets no chance to release its lease or run its
    // handler, and the address and route it brought are left as they are.
    for (const pid_t pid : dhcpClients(network)) {
        ::kill(pid, SIGKILL);
    }
    // kill returns before the process has gone. Without this wait a following `set address dhcp`
    // could still find the old client and report DHCP as already enabled.
    ASSERT_TRUE(eventually([&] { return dhcpClients(network).empty(); }));
}

// Where netsh keeps the run state of an interface of the pc namespace.
std::string stateDirectory(const rig::Rig &network, const std::string &interfaceName = "pc0") {
    // Must live until the path is built: a socket belongs to the namespace it is created in, and
    // interface indexes are counted per namespace, so both lookups below would answer for the
    // wrong one outside it.
    const rig::ScopedNamespace inside(network.pcNamespace());
    const int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    std::uint64_t cookie = 0;
    socklen_t size = sizeof cookie;
    // The cookie is a number the kernel gives to a network namespace, which tells apart two
    // namespaces holding interfaces of the same name and index. The check of `probe` comes first
    // so that getsockopt is not called on a failed socket.
    const bool known =
        probe >= 0 && ::getsockopt(probe, SOL_SOCKET, SO_NETNS_COOKIE, &cookie, &size) == 0;
    ::close(probe);
    if (!known) {
        throw std::runtime_error("no network namespace cookie");
    }
    // Cookie 7 and index 3 give `.../maro-netsh/n7-i3`. The index stands in for the name, so an
    // alternative name leads to the same directory. The namespace and the interface must still
    // exist when this is called: a name that is gone yields index 0, so tests that remove either
    // take the path beforehand.
    return rig::runFolder() + "/maro-netsh/n" + std::to_string(cookie) + "-i" +
           std::to_string(::if_nametoindex(interfaceName.c_str()));
}

// Returns ip's text unparsed. An empty string means that there is no default route, which is how
// the tests use it.
std::string defaultRoutes(const rig::Rig &network) {
    return network.runInPc({"ip", "-4", "route", "show", "default"}).output;
}

bool hasAddress(const rig::Rig &network, const std::string &address) {
    const auto present = network.pcAddresses();
    return std::find(present.begin(), present.end(), address) != present.end();
}

// The link-local address netsh gives while DHCP brings no lease.
bool isLinkLocal(const std::string &address) {
    static const std::regex linkLocal(
        R"(169\.254\.([1-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-4])\.[0-9]+/16)");
    return std::regex_match(address, linkLocal);
}

// Holds for the whole period, sampled every tenth of a second.
template <typename Probe> bool throughout(std::chrono::milliseconds period, Probe probe) {
    // The counterpart of `eventually`: the first failing sample ends it with false, and success
    // takes the full period. A change that comes and goes between two samples can be missed, and a
    // period of zero succeeds without a probe.
    const auto end = std::chrono::steady_clock::now() + period;
    while (std::chrono::steady_clock::now() < end) {
        if (!probe()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

using NetshSystem = rig::OnRig;

// One command with the addresses before and after it. `before` is put in place with ip, not netsh,
// `arguments` follow `interface ip`, and `after` is compared in order. `name` becomes part of the
// test's name, so it must be unique and made of letters, digits and underscores.
struct AddressCase {
    const char *name;
    Addresses before;
    std::vector<std::string> arguments;
    int status;
    std::string output;
    Addresses after;
};

// GoogleTest finds this by argument-dependent lookup when it describes a parameter. Without it, a
// failure would show the bytes of the struct instead of the case's name.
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
    // Status, output and addresses are checked without stopping at the first mismatch, so that one
    // failure shows how the command went wrong as a whole.
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(rig_->pcAddresses(), c.after);
}

// Serves as `before` and as `after` in the cases where netsh refuses, which demands that a refused
// command leave the address list as it found it.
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
        AddressCase{"loopback_address_on_a_link",
                    one,
                    {"add", "address", "pc0", "127.0.0.2", "255.0.0.0"},
                    1,
                    "The parameter is incorrect.\n",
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
    // An address with a finite lifetime would vanish when it ran out. `forever` is also what
    // distinguishes a static address from a leased one in the later tests.
    EXPECT_NE(line.find("valid_lft forever preferred_lft forever"), std::string::npos) << line;
}

// The newlines on both sides tie the match to a complete line, so neither a longer value nor extra
// text before the label can satisfy it.
std::string coexistenceLine(const std::string &value) {
    return "\nDHCP/Static IP coexistence         : " + value + "\n";
}

// netsh copied alone into a directory any user may read, wherever the build tree lies.
class LoneNetsh {
public:
    LoneNetsh() {
        // mkdtemp replaces the six X characters in place, which is why the pattern is a modifiable
        // string and is read back afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "maro-netsh-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        directory_ = pattern;
        // mkdtemp creates the directory for its owner alone. Other users need read and search
        // permission here to execute the copy inside.
        std::filesystem::permissions(directory_, std::filesystem::perms(0755));
        // Nothing but netsh itself is copied. The missing netsh-dhcp-event beside it is what the
        // test of the absent lease handler depends on.
        std::filesystem::copy_file(NETSH_PATH, path());
        std::filesystem::permissions(path(), std::filesystem::perms(0755));
    }
    // The overload with an error code is used because an exception leaving a destructor would end
    // the whole test program.
    ~LoneNetsh() {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    // Two objects with the same directory would each delete it, the first one while the other
    // still needs it.
    LoneNetsh(const LoneNetsh &) = delete;
    LoneNetsh &operator=(const LoneNetsh &) = delete;
    std::string path() const { return directory_ / "netsh"; }

private:
    std::filesystem::path directory_;
};

TEST_F(NetshSystem, WithoutPrivilegeChangesNothingAndAsksForElevation) {
    addWithIp(*rig_, "192.168.188.250/24");
    const LoneNetsh netshCopy;
    // setpriv stands between entering the namespace and netsh, so only netsh itself runs
    // unprivileged. Supplementary groups are cleared as well, since they would otherwise survive
    // the change of user and group.
    const auto asNobody = [&](const std::vector<std::string> &arguments) {
        std::vector<std::string> argv{"setpriv", "--reuid=65534", "--regid=65534",
                                      "--clear-groups"};
        const auto command = netshArgv(netshCopy.path(), arguments);
        argv.insert(argv.end(), command.begin(), command.end());
        return rig_->runInPc(argv);
    };
    // One of each kind of change. The lone copy has no lease handler beside it, so the elevation
    // message for `set address ... dhcp` also shows that privilege is checked before the handler
    // is looked for.
    const std::vector<std::vector<std::string>> changes = {
        {"add", "address", "pc0", "192.168.188.251", "255.255.255.0"},
        {"delete", "address", "pc0", "192.168.188.250"},
        {"set", "address", "pc0", "dhcp"},
        {"set", "interface", "interface=pc0", "dhcpstaticipcoexistence=enabled"}};
    // The address list is compared after each command rather than once at the end, so that a
    // change undone by a later command would still be noticed.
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
    // The last of the refused changes tried to enable coexistence. Reading `disabled` here shows
    // that it recorded nothing.
    const rig::RunResult parameters = asNobody({"show", "interface", "pc0"});
    EXPECT_EQ(parameters.status, 0);
    EXPECT_NE(parameters.output.find(coexistenceLine("disabled")), std::string::npos)
        << parameters.output;
}

TEST_F(NetshSystem, DhcpWithoutItsLeaseHandlerFailsBeforeChangingAnything) {
    addWithIp(*rig_, "192.168.188.250/24");
    const LoneNetsh netshCopy;
    // Run with full privilege this time, so the missing handler is the one obstacle left.
    const rig::RunResult result =
        rig_->runInPc(netshArgv(netshCopy.path(), {"set", "address", "pc0", "dhcp"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output,
              "The DHCP lease handler netsh-dhcp-event was not found beside netsh.\n");
    // Enabling DHCP normally removes the static addresses. They must still be here, so the handler
    // has to be looked for before that removal: afterwards the interface would be left with
    // neither.
    EXPECT_EQ(rig_->pcAddresses(), one);
    EXPECT_EQ(netsh(*rig_, {"show", "config", "pc0"}).output, staticReport);
}

TEST_F(NetshSystem, DhcpTakesOverKeepsItsLeaseBesideStaticAddressesAndSaysWhenAlreadyOn) {
    addWithIp(*rig_, "192.168.188.250/24");
    // A second address in an unrelated subnet, so that taking over has to remove more than the one
    // that overlaps the lease.
    addWithIp(*rig_, "10.9.9.9/8");
    const rig::RunResult set = netsh(*rig_, {"set", "address", "pc0", "dhcp"});
    ASSERT_EQ(set.status, 0) << set.output;
    EXPECT_EQ(set.output, "");

    const std::string lease = waitForLease(*rig_);
    ASSERT_FALSE(lease.empty()) << "no lease within the wait";
    // The list holds the lease and nothing else, so both static addresses have gone.
    EXPECT_EQ(rig_->pcAddresses(), Addresses{lease});
    const std::string leaseLine = addressLine(*rig_, lease);
    EXPECT_NE(leaseLine.find("brd 192.168.188.255"), std::string::npos) << leaseLine;
    EXPECT_EQ(leaseLine.find("valid_lft forever"), std::string::npos)
        << "a lease must carry its lifetime: " << leaseLine;
    EXPECT_EQ(netsh(*rig_, {"show", "config", "pc0"}).output, dhcpReport(lease));

    ASSERT_EQ(netsh(*rig_, {"add", "address", "pc0", "192.168.188.250", "255.255.255.0"}).status,
              0);
    // A later `add` does not switch DHCP off. The order matters in this comparison: the lease was
    // there first.
    EXPECT_EQ(rig_->pcAddresses(), (Addresses{lease, "192.168.188.250/24"}));
    const std::string both = netsh(*rig_, {"show", "config", "pc0"}).output;
    EXPECT_NE(both.find("DHCP enabled:                         Yes"), std::string::npos) << both;

    // DHCP is on already, but a static address stands beside the lease, so the command still has
    // work to do: it removes that address, keeps the lease and succeeds.
    const rig::RunResult again = netsh(*rig_, {"set", "address", "pc0", "dhcp"});
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(rig_->pcAddresses(), Addresses{lease});

    // Now nothing is left to remove, and the same command fails with a message. Together with the
    // previous step this fixes the rule: `already enabled` is an error only if DHCP is on and
    // there is no static address to clear.
    const rig::RunResult onceMore = netsh(*rig_, {"set", "address", "pc0", "dhcp"});
    EXPECT_EQ(onceMore.status, 1);
    EXPECT_EQ(onceMore.output, "DHCP is already enabled on this interface.\n");
    EXPECT_EQ(rig_->pcAddresses(), Addresses{lease});
}

TEST_F(NetshSystem, DhcpIsRefusedOnLoopback) {
    const rig::RunResult result = netsh(*rig_, {"set", "address", "lo", "dhcp"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "DHCP cannot be enabled on the loopback interface \"lo\".\n");
    // The loopback address would have been lost had the refusal come after the static addresses
    // were removed.
    EXPECT_EQ(rig_->pcAddresses("lo"), Addresses{"127.0.0.1/8"});
}

// The same address is refused on pc0 as an incorrect parameter, so the rule concerns the pairing
// of address and interface, not the address itself.
TEST_F(NetshSystem, LoopbackAddressIsAddedToLoopback) {
    const rig::RunResult result = netsh(*rig_, {"add", "address", "lo", "127.0.0.2", "255.0.0.0"});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(rig_->pcAddresses("lo"), (Addresses{"127.0.0.1/8", "127.0.0.2/8"}));
}

TEST_F(NetshSystem, DhcpClientThatIsGoneNoLongerCounts) {
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    ASSERT_FALSE(waitForLease(*rig_).empty());

    // Takes every process of the namespace rather than just the clients, so that a running lease
    // handler goes too. A pid that has ended meanwhile only makes kill fail, which is ignored.
    std::istringstream pids(rig_->runInPc({"ip", "netns", "pids", rig_->pcNamespace()}).output);
    for (std::string pid; pids >> pid;) {
        rig_->runInPc({"kill", pid});
    }
    // kill sends a request to terminate and does not wait, so the report is polled until it no
    // longer counts the client.
    EXPECT_TRUE(eventually([&] {
        return netsh(*rig_, {"show", "config", "pc0"})
                   .output.find("DHCP enabled:                         No") != std::string::npos;
    }));

    // Success means that netsh did not take the leftover run state for a living client, and the
    // lease that follows shows that a new one is at work.
    const rig::RunResult restarted = netsh(*rig_, {"set", "address", "pc0", "dhcp"});
    EXPECT_EQ(restarted.status, 0) << restarted.output;
    EXPECT_FALSE(waitForLease(*rig_).empty());
}

TEST_F(NetshSystem, SameInterfaceNameInTwoNamespacesGetsTwoClients) {
    // A second network with a pc0 of its own. Run state is filed under the namespace cookie as
    // well as the interface index, so the two must not be mistaken for each other even if the
    // indexes are equal.
    const rig::Rig second;
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    const rig::RunResult other = netsh(second, {"set", "address", "pc0", "dhcp"});
    EXPECT_EQ(other.status, 0) << other.output;
    EXPECT_FALSE(waitForLease(*rig_).empty());
    EXPECT_FALSE(waitForLease(second).empty());
}

// --- Run state and its lock ---------------------------------------------------------------

TEST_F(NetshSystem, ClientLockIsOutOfReachOfOtherUsers) {
    // Creates the state directory and the lock file examined below.
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    const std::string lock = stateDirectory(*rig_) + "/client.lock";
    struct stat status {};
    ASSERT_EQ(::stat(lock.c_str(), &status), 0) << lock;
    EXPECT_EQ(status.st_uid, 0U);
    // The mask 077 picks out the group and other bits: mode 0600 gives 0, while 0640 would leave
    // 040 and fail.
    EXPECT_EQ(status.st_mode & 077, 0U);
    // flock works on any descriptor, a read-only one too: nobody must get one.
    const rig::RunResult shared = rig::run({"setpriv", "--reuid=65534", "--regid=65534",
                                            "--clear-groups", "flock", "-n", "-s", lock, "true"});
    // A shared lock taken by another user would be enough to hold up netsh's changes. With -n
    // flock does not wait, so a lock that could be opened but was busy would also fail: the mode
    // check above is what covers the permissions.
    EXPECT_NE(shared.status, 0);
}

TEST_F(NetshSystem, ChangeWaitsForTheLockOnlySoLongAndSaysWhy) {
    addWithIp(*rig_, "192.168.188.250/24");
    // This run of netsh creates the lock file: it is opened below without O_CREAT and has to exist
    // by then.
    ASSERT_EQ(netsh(*rig_, {"add", "address", "pc0", "10.1.2.3", "255.255.0.0"}).status, 0);
    const std::string lock = stateDirectory(*rig_) + "/client.lock";
    // Close-on-exec keeps the descriptor out of the processes started while it is held. An
    // inherited copy would keep the lock alive after the close below.
    const int held = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0) << lock;
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const rig::RunResult blocked = netsh(*rig_, {"set", "address", "pc0", "dhcp"});
    ::close(held);
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.output,
              "Another change to interface \"pc0\" is still under way. Try again later.\n");
    // Both static addresses are still present, so netsh takes the lock before it removes anything.
    EXPECT_EQ(rig_->pcAddresses(), (Addresses{"192.168.188.250/24", "10.1.2.3/16"}));
    EXPECT_TRUE(dhcpClients(*rig_).empty());
}

// Both names resolve to one interface index, and run state is filed by index. If it went by name,
// the second command would find no client and start another on the same link.
TEST_F(NetshSystem, AlternativeNameFindsTheSameClient) {
    ASSERT_EQ(
        rig_->runInPc({"ip", "link", "property", "add", "dev", "pc0", "altname", "pcalt"}).status,
        0);
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    const rig::RunResult second = netsh(*rig_, {"set", "address", "pcalt", "dhcp"});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.output, "DHCP is already enabled on this interface.\n");
    EXPECT_EQ(dhcpClients(*rig_).size(), 1U);
    EXPECT_NE(netsh(*rig_, {"show", "config", "pcalt"})
                  .output.find("DHCP enabled:                         Yes"),
              std::string::npos);
}

TEST_F(NetshSystem, SimultaneousSetDhcpStartsOneClient) {
    // Whether the two commands really overlap depends on scheduling, so one round proves little
    // and the race is repeated.
    for (int round = 0; round < 20; ++round) {
        // The async policy forces a thread of its own. Under the default policy the call could be
        // put off until get(), and the commands would then run one after the other.
        auto first = std::async(std::launch::async, [&] {
            return netsh(*rig_, {"set", "address", "pc0", "dhcp"});
        });
        const rig::RunResult second = netsh(*rig_, {"set", "address", "pc0", "dhcp"});
        const rig::RunResult one = first.get();
        // Either command may win, so the statuses are added: one success and one refusal give 0 +
        // 1 = 1, two successes would give 0 and two failures 2. The local `one` hides the address
        // list of that name.
        EXPECT_EQ(one.status + second.status, 1) << one.output << second.output;
        ASSERT_EQ(dhcpClients(*rig_).size(), 1U) << "round " << round;
        // The next round must begin with DHCP off, or both commands would be refused and the sum
        // would be 2.
        endDhcpClients(*rig_);
    }
}

// The kernel accepts one address twice if the prefix lengths differ, so it does not prevent the
// duplicate. netsh has to look and add as one step under its lock, or both commands could find the
// address absent.
TEST_F(NetshSystem, SimultaneousAddsOfOneAddressWithTwoMasksAddItOnce) {
    for (int round = 0; round < 30; ++round) {
        auto wide = std::async(std::launch::async, [&] {
            return netsh(*rig_, {"add", "address", "pc0", "192.168.188.250", "255.255.0.0"});
        });
        const rig::RunResult narrow =
            netsh(*rig_, {"add", "address", "pc0", "192.168.188.250", "255.255.255.0"});
        const rig::RunResult other = wide.get();
        EXPECT_EQ(narrow.status + other.status, 1) << narrow.output << other.output;
        const Addresses present = rig_->pcAddresses();
        ASSERT_EQ(present.size(), 1U) << "round " << round;
        // Removes whichever form won, /16 or /24. The entry carries its prefix, which ip needs to
        // delete exactly that address, and the next round starts empty.
        ASSERT_EQ(rig_->runInPc({"ip", "addr", "del", present.front(), "dev", "pc0"}).status, 0);
    }
}

TEST_F(NetshSystem, ClientWhosePidIsTakenOverCountsAsGone) {
    // Orphans come to this process, so that the killed client can be reaped and its pid freed
    // for the impostor.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // Comes after the subreaper setting: the client is handed to this process when the netsh that
    // started it exits, and waitpid below would fail for a process that is not its child.
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    ASSERT_FALSE(waitForLease(*rig_).empty());
    const auto clients = dhcpClients(*rig_);
    ASSERT_EQ(clients.size(), 1U);
    const pid_t pid = clients.front();
    std::vector<std::string> argv;
    // The arguments in cmdline are separated by NUL bytes, so NUL serves as the delimiter and
    // arguments containing spaces stay whole.
    std::istringstream cmdline(readFile("/proc/" + std::to_string(pid) + "/cmdline"));
    for (std::string argument; std::getline(cmdline, argument, '\0');) {
        argv.push_back(argument);
    }
    ::kill(pid, SIGKILL);
    // A killed process keeps its pid as a zombie until it is reaped. Only after this wait can the
    // pid be given to another process.
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);

    // An unprivileged process under the dead client's pid and with its very command line.
    std::vector<std::string> impostorArgv{"udhcpc", "-c", "sleep 60; true"};
    // bash runs the text after -c and takes the client's own arguments as positional parameters,
    // so they merely show up in its command line. The trailing `true` keeps bash from replacing
    // itself with sleep, which would change that command line.
    impostorArgv.insert(impostorArgv.end(), argv.begin() + 1, argv.end());
    std::vector<char *> impostorArgs;
    for (auto &argument : impostorArgv) {
        // These pointers refer into the strings of `impostorArgv`, which must not be modified from
        // here until execv. The list has to end with a null pointer.
        impostorArgs.push_back(argument.data());
    }
    impostorArgs.push_back(nullptr);
    // clone3 asks for that very pid, which no fork elsewhere on the machine can take first.
    // The child is a raw clone, so it drops its privileges by raw system calls: glibc's would
    // wait for the parent's other threads, which the child does not have.
    clone_args args{};
    // Makes the clone an ordinary child in the parent's eyes, so that the plain waitpid at the end
    // can reap it.
    args.exit_signal = SIGCHLD;
    // Points to an array of wanted pids, one for each level of pid namespace. The size of 1 asks
    // for the current level only. The call fails if the pid is in use, and needs privilege.
    args.set_tid = reinterpret_cast<std::uintptr_t>(&pid);
    args.set_tid_size = 1;
    const auto impostor = static_cast<pid_t>(::syscall(SYS_clone3, &args, sizeof args));
    if (impostor == 0) {
        // The order is fixed: groups first, then gid, then uid, because once the uid is given up
        // the process may no longer change the others. If any step fails, the child exits instead
        // of running bash with privilege.
        if (::syscall(SYS_setgroups, 0, nullptr) == 0 && ::syscall(SYS_setgid, 65534) == 0 &&
            ::syscall(SYS_setuid, 65534) == 0) {
            ::execv("/bin/bash", impostorArgs.data());
        }
        ::_exit(0);
    }
    ASSERT_EQ(impostor, pid) << "the pid was not free again: " << std::strerror(errno);
    // It stands once it runs, as nobody, under the client's command line.
    const std::string proc = "/proc/" + std::to_string(pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Until execv succeeds, the child still shows the command line of this test program. Searching
    // backwards from position 0 makes the match a test of the beginning.
    while (readFile(proc + "/cmdline").rfind("udhcpc", 0) != 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(readFile(proc + "/cmdline").rfind("udhcpc", 0), 0U) << "the impostor never ran";
    // The four numbers are the real, effective, saved and filesystem uid. All of them must be
    // nobody's.
    ASSERT_NE(readFile(proc + "/status").find("Uid:\t65534\t65534\t65534\t65534"),
              std::string::npos);

    const std::string shown = netsh(*rig_, {"show", "config", "pc0"}).output;
    // A recorded pid and a matching command line are therefore not enough for netsh to believe in
    // a client: something the impostor cannot copy has to tell them apart.
    EXPECT_NE(shown.find("DHCP enabled:                         No"), std::string::npos) << shown;
    addWithIp(*rig_, "192.168.188.250/24");
    EXPECT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    // This count shows that a new client was started, since the old one has been reaped. The
    // status alone would not: with a static address present the command also succeeds beside a
    // running client. The impostor is not counted, as its stat line names bash.
    EXPECT_EQ(dhcpClients(*rig_).size(), 1U);
    EXPECT_FALSE(waitForLease(*rig_).empty());
    ::kill(impostor, SIGKILL);
    ::waitpid(impostor, nullptr, 0);
}

TEST_F(NetshSystem, StateOfAGoneNamespaceIsSweptAway) {
    std::string gone;
    {
        const rig::Rig second;
        ASSERT_EQ(netsh(second, {"set", "address", "pc0", "dhcp"}).status, 0);
        // The path depends on the cookie of the second namespace, so it has to be taken before the
        // block ends and the rig is destroyed.
        gone = stateDirectory(second);
        ASSERT_TRUE(std::filesystem::is_directory(gone)) << gone;
    }
    // Switching DHCP on here is what triggers the sweep. It must remove the dead namespace's
    // directory and keep the one of this interface, which the last check confirms.
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(gone)) << gone;
    EXPECT_TRUE(std::filesystem::is_directory(stateDirectory(*rig_)));
}

TEST_F(NetshSystem, DeleteLeavesPromoteSecondariesAsItWas) {
    const std::string setting = "/proc/sys/net/ipv4/conf/pc0/promote_secondaries";
    // With the setting at 0, deleting a primary address takes its secondaries with it, and .251 is
    // the secondary of .250 here. The file shows the setting of the reader's namespace, so it is
    // written by a process inside pc.
    ASSERT_EQ(rig_->runInPc({"sh", "-c", "echo 0 > " + setting}).status, 0);
    addWithIp(*rig_, "192.168.188.250/24");
    addWithIp(*rig_, "192.168.188.251/24");
    ASSERT_EQ(netsh(*rig_, {"delete", "address", "pc0", "192.168.188.250"}).status, 0);
    EXPECT_EQ(rig_->pcAddresses(), Addresses{"192.168.188.251/24"});
    // However netsh rescues the second address, the interface's setting has to read as before when
    // it is done.
    EXPECT_EQ(rig_->runInPc({"cat", setting}).output, "0\n");
}

// --- Leases from a server that offers what it likes ---------------------------------------

const std::vector<std::string> normalOffer = {
    "--offer",  "192.168.188.120", "--mask",  "255.255.255.0",
    "--router", "192.168.188.253", "--lease", "600"};

std::vector<std::string> offerWith(std::vector<std::string> extra) {
    std::vector<std::string> options = normalOffer;
    for (std::size_t i = 0; i + 1 < extra.size(); i += 2) {
        const auto known = std::find(options.begin(), options.end(), extra[i]);
        if (known != options.end()) {
            *(known + 1) = extra[i + 1];
        } else {
            options.insert(options.end(), {extra[i], extra[i + 1]});
        }
    }
    return options;
}

TEST_F(NetshSystem, LeaseOfTheUsersStaticAddressLeavesItStatic) {
    // Leases .120 first, so that the renewal later has a previous address to give up.
    rig_->serveDhcp(normalOffer);
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    ASSERT_TRUE(eventually([&] { return hasAddress(*rig_, "192.168.188.120/24"); }));
    ASSERT_EQ(netsh(*rig_, {"add", "address", "pc0", "192.168.188.250", "255.255.255.0"}).status,
              0);
    // The next answer offers exactly the address that has just been set by hand.
    rig_->serveDhcp(offerWith({"--offer", "192.168.188.250"}));
    const auto clients = dhcpClients(*rig_);
    ASSERT_EQ(clients.size(), 1U);

    ::kill(clients.front(), SIGUSR1); // renew, which now brings the static address
    // The old lease's disappearance is the sign that the handler has dealt with the renewal, so
    // the static address can be examined now.
    EXPECT_TRUE(eventually([&] { return !hasAddress(*rig_, "192.168.188.120/24"); }));
    // The handler must not put the lease's lifetime on an address the user owns, or the kernel
    // would delete it when that time ran out.
    EXPECT_NE(addressLine(*rig_, "192.168.188.250/24").find("valid_lft forever"), std::string::npos)
        << addressLine(*rig_, "192.168.188.250/24");

    ::kill(clients.front(), SIGUSR2); // release: the lease ends
    // The end of the lease is recognised by the route, because the address itself is supposed to
    // stay. Had the handler recorded .250 as its own, it would have removed it here.
    EXPECT_TRUE(eventually([&] { return defaultRoutes(*rig_).empty(); }));
    EXPECT_NE(addressLine(*rig_, "192.168.188.250/24").find("valid_lft forever"), std::string::npos)
        << rig_->runInPc({"ip", "-4", "addr", "show", "dev", "pc0"}).output;
}

// The kernel tells a lease's address, which has a lifetime, from one set by hand; the table is
// laid out as Windows' is.
TEST_F(NetshSystem, ShowIpaddressesTypesTheLeaseAndWhatWasSetByHand) {
    rig_->serveDhcp(normalOffer);
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    ASSERT_TRUE(eventually([&] { return hasAddress(*rig_, "192.168.188.120/24"); }));
    ASSERT_EQ(netsh(*rig_, {"add", "address", "pc0", "192.168.188.250", "255.255.255.0"}).status,
              0);
    // "INDEX: pc0@...: <FLAGS> ..."
    const std::string index =
        std::to_string(std::stoi(rig_->runInPc({"ip", "-o", "link", "show", "pc0"}).output));

    const rig::RunResult shown = netsh(*rig_, {"show", "ipaddresses", "interface=pc0"});
    EXPECT_EQ(shown.status, 0);
    // The lease's lifetimes count down, flush right under their headings.
    const std::regex table("\nInterface " + index +
                           ": pc0\n\n"
                           "Addr Type  DAD State   Valid Life Pref\\. Life Address\n"
                           "---------  ----------- ---------- ---------- "
                           "------------------------\n"
                           "Dhcp       Preferred +[0-9]{1,2}m[0-9]{1,2}s +[0-9]{1,2}m[0-9]{1,2}s "
                           "192\\.168\\.188\\.120\n"
                           "Manual     Preferred     infinite   infinite 192\\.168\\.188\\.250\n"
                           "\n");
    // The widths of the countdown columns vary, which the pattern's ` +` tolerates. Comparing the
    // distance from row start to address in both rows adds that the columns line up.
    EXPECT_EQ(shown.output.find(" 192.168.188.120\n") - shown.output.find("\nDhcp "),
              shown.output.find(" 192.168.188.250\n") - shown.output.find("\nManual "));
    EXPECT_TRUE(std::regex_match(shown.output, table)) << shown.output;
    // Shows that the name works with and without `interface=`. Only the heading is compared, as
    // the lifetimes further down may have moved on: `\nInterface 2: pc0\n\n` is 19 characters
    // long.
    EXPECT_EQ(netsh(*rig_, {"show", "ipaddresses", "pc0"}).output.substr(0, 20),
              shown.output.substr(0, 20));
}

// `server` holds the complete options for the rig's DHCP server. The case without an answer leaves
// out `--offer`.
struct RefusedLeaseCase {
    const char *name;
    std::vector<std::string> server;
};

void PrintTo(const RefusedLeaseCase &c, std::ostream *out) {
    *out << c.name;
}

class RefusedLease : public NetshSystem, public testing::WithParamInterface<RefusedLeaseCase> {};

// Like Windows, the interface keeps a link-local address, so that the window keeps listing it.
TEST_P(RefusedLease, LeavesTheLinkLocalAddressAloneAndDhcpOn) {
    // A static address to be removed, so that the link-local one cannot be explained by an
    // interface that was empty from the start.
    addWithIp(*rig_, "192.168.188.250/24");
    rig_->serveDhcp(GetParam().server);
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    // Read directly after the command, without waiting: netsh must have put the link-local address
    // in place before it returns.
    const Addresses right = rig_->pcAddresses();
    ASSERT_EQ(right.size(), 1U);
    EXPECT_TRUE(isLinkLocal(right.front())) << right.front();
    // The address has a lifetime, so it disappears by itself should nothing renew it.
    EXPECT_EQ(addressLine(*rig_, right.front()).find("valid_lft forever"), std::string::npos);

    // Until the client has either been refused an answer twice or been given its lease.
    ASSERT_TRUE(eventually([&] {
        const std::string log = rig_->dhcpServerLog();
        return log.find("DISCOVER\nDISCOVER") != std::string::npos ||
               log.find("REQUEST") != std::string::npos;
    }));
    // The refusal has to hold, not just happen: a handler running late could still bring the
    // offered address or a route, so the unchanged state is watched for a while.
    EXPECT_TRUE(
        throughout(std::chrono::seconds(3),
                   [&] { return rig_->pcAddresses() == right && defaultRoutes(*rig_).empty(); }))
        << rig_->runInPc({"ip", "-4", "addr", "show", "dev", "pc0"}).output << defaultRoutes(*rig_);
    const std::string shown = netsh(*rig_, {"show", "config", "pc0"}).output;
    EXPECT_NE(shown.find("DHCP enabled:                         Yes"), std::string::npos) << shown;
    EXPECT_NE(shown.find("DNS servers configured through DHCP:"), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(Servers, RefusedLease,
                         testing::Values(RefusedLeaseCase{"no_answer", {"--mask", "255.255.255.0"}},
                                         RefusedLeaseCase{"loopback",
                                                          {"--offer", "127.0.0.5", "--mask",
                                                           "255.0.0.0", "--router", "127.0.0.1"}},
                                         RefusedLeaseCase{"network_address",
                                                          offerWith({"--offer", "192.168.188.0"})}),
                         [](const auto &info) { return info.param.name; });

TEST_F(NetshSystem, SetDhcpAgainWhileNoLeaseCameGivesTheLinkLocalAddressBack) {
    rig_->serveDhcp({"--mask", "255.255.255.0"});
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    const Addresses linkLocal = rig_->pcAddresses();
    ASSERT_EQ(linkLocal.size(), 1U);
    // As when it expired during a long run of refused offers.
    ASSERT_EQ(rig_->runInPc({"ip", "addr", "del", linkLocal.front(), "dev", "pc0"}).status, 0);
    // A static address gives the next command something to clear. With none present it would be
    // refused as already enabled.
    ASSERT_EQ(netsh(*rig_, {"add", "address", "pc0", "192.168.188.250", "255.255.255.0"}).status,
              0);
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    // Not just any link-local address but the same one as before, in place of the static address.
    EXPECT_EQ(rig_->pcAddresses(), linkLocal);
}

// The seconds an address of pc0 has left, or -1 when it has none or lasts forever.
long validSeconds(const rig::Rig &network, const std::string &address) {
    // `valid_lft 600sec` gives 600. `forever` has no digits, and a missing address gives an empty
    // line, so both end as -1, which stays below any lifetime the tests wait for.
    static const std::regex valid(R"(valid_lft ([0-9]+)sec)");
    std::smatch found;
    const std::string line = addressLine(network, address);
    return std::regex_search(line, found, valid) ? std::stol(found[1]) : -1;
}

// How long netsh's link-local address lasts when no event renews it.
constexpr long linkLocalSeconds = 300;

// Demands that the link-local address be the only one. A leftover static address or a lease beside
// it gives "" as well.
std::string onlyLinkLocal(const rig::Rig &network) {
    const Addresses present = network.pcAddresses();
    return present.size() == 1 && isLinkLocal(present.front()) ? present.front() : "";
}

// The server sees the hardware address too, so it may hand out the very address netsh derives
// from it: that lease is the interface's address then.
TEST_F(NetshSystem, LeaseOfTheLinkLocalAddressStays) {
    rig_->serveDhcp({"--mask", "255.255.255.0"});
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    const std::string linkLocal = onlyLinkLocal(*rig_);
    ASSERT_FALSE(linkLocal.empty()) << rig_->runInPc({"ip", "-4", "addr", "show"}).output;
    // The mask is /16 so that the lease has the same text as the link-local address, prefix
    // included. With /24 it would be a different entry in the address list.
    rig_->serveDhcp(offerWith({"--offer", linkLocal.substr(0, linkLocal.find('/')), "--mask",
                               "255.255.0.0", "--router", "169.254.0.1"}));
    const auto clients = dhcpClients(*rig_);
    ASSERT_EQ(clients.size(), 1U);

    ::kill(clients.front(), SIGUSR1); // ask at once rather than after the next pause
    // The offer lasts 600 seconds and the link-local address 300, so a remaining time above 300
    // proves that the lease has been applied.
    EXPECT_TRUE(eventually([&] { return validSeconds(*rig_, linkLocal) > linkLocalSeconds; }))
        << rig_->runInPc({"ip", "-4", "addr", "show", "dev", "pc0"}).output;
    // When a lease arrives the link-local address is normally taken away. Here both are the same
    // address, and that removal must not hit the lease.
    EXPECT_TRUE(throughout(std::chrono::seconds(1), [&] { return hasAddress(*rig_, linkLocal); }))
        << rig_->runInPc({"ip", "-4", "addr", "show", "dev", "pc0"}).output;
}

// udhcpc counts itself bound even when the handler refuses the lease, and calls again only
// half-way through it: the link-local address must last until then, not its own 300 s.
TEST_F(NetshSystem, RefusedLeaseKeepsTheLinkLocalAddressForTheLeaseTime) {
    rig_->serveDhcp(offerWith({"--offer", "192.168.188.0"}));
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    const std::string linkLocal = onlyLinkLocal(*rig_);
    ASSERT_FALSE(linkLocal.empty()) << rig_->runInPc({"ip", "-4", "addr", "show"}).output;
    // The refused offer runs for 600 seconds, so more than 300 remaining shows that the handler
    // ran and stretched the lifetime.
    EXPECT_TRUE(eventually([&] { return validSeconds(*rig_, linkLocal) > linkLocalSeconds; }))
        << addressLine(*rig_, linkLocal);
}

struct OtherNetworkCase {
    const char *name;
    const char *mask; ///< of the offered 10.77.1.5; pc1 holds 10.77.1.1/24
};

void PrintTo(const OtherNetworkCase &c, std::ostream *out) {
    *out << c.name;
}

class LeaseOfAnotherNetwork : public NetshSystem,
                              public testing::WithParamInterface<OtherNetworkCase> {};

// A server on the access point's link offers a subnet of another network the PC is on: the
// lease is refused, and that network's traffic stays on its own interface.
TEST_P(LeaseOfAnotherNetwork, LeavesThatNetworkWhereItWas) {
    // Gives the PC a second network through pc1, the one the offered lease will collide with.
    rig_->addExtraInterfaces(1);
    const auto routeTo = [&](const char *address) {
        return rig_->runInPc({"ip", "-4", "-o", "route", "get", address}).output;
    };
    // Kept as the whole line, so the later comparison would also notice a changed source address,
    // not just another interface.
    const std::string before = routeTo("10.77.1.20");
    ASSERT_NE(before.find(" dev pc1 "), std::string::npos) << before;
    rig_->serveDhcp(offerWith({"--offer", "10.77.1.5", "--mask", GetParam().mask, "--router",
                               "10.77.1.1", "--lease", "600"}));
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    const std::string linkLocal = onlyLinkLocal(*rig_);
    ASSERT_FALSE(linkLocal.empty()) << rig_->runInPc({"ip", "-4", "addr", "show"}).output;

    // The handler has run once the link-local address lasts as long as the refused lease.
    EXPECT_TRUE(eventually([&] { return validSeconds(*rig_, linkLocal) > linkLocalSeconds; }))
        << rig_->dhcpServerLog() << rig_->runInPc({"ip", "-4", "addr", "show"}).output;
    EXPECT_EQ(rig_->pcAddresses(), Addresses{linkLocal});
    EXPECT_EQ(rig_->pcAddresses("pc1"), Addresses{"10.77.1.1/24"});
    EXPECT_EQ(routeTo("10.77.1.20"), before);
    EXPECT_NE(routeTo("10.77.1.200").find(" dev pc1 "), std::string::npos)
        << rig_->runInPc({"ip", "-4", "route"}).output;
    EXPECT_EQ(defaultRoutes(*rig_), "");
    const std::string shown = netsh(*rig_, {"show", "config", "pc0"}).output;
    EXPECT_NE(shown.find("DHCP enabled:                         Yes"), std::string::npos) << shown;
}

// The offered subnet lies within pc1's /24, equals it, or contains it. A test for equal networks
// alone would miss the first and the last.
INSTANTIATE_TEST_SUITE_P(Subnets, LeaseOfAnotherNetwork,
                         testing::Values(OtherNetworkCase{"inside_it", "255.255.255.128"},
                                         OtherNetworkCase{"the_same", "255.255.255.0"},
                                         OtherNetworkCase{"around_it", "255.255.0.0"}),
                         [](const auto &info) { return info.param.name; });

// As on a full /run: the new lease's record cannot be written, so the old lease stays in place
// rather than the interface losing both.
TEST_F(NetshSystem, RenewalToAnotherAddressThatCannotBeRecordedKeepsTheOldOne) {
    rig_->serveDhcp(normalOffer);
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    ASSERT_TRUE(eventually([&] { return hasAddress(*rig_, "192.168.188.120/24"); }));
    // A directory under the name of the file to be written makes the write fail even for root,
    // whom permission bits would not stop.
    ASSERT_TRUE(std::filesystem::create_directory(stateDirectory(*rig_) + "/lease.new"));
    rig_->serveDhcp(offerWith({"--offer", "192.168.188.121"}));
    const auto clients = dhcpClients(*rig_);
    ASSERT_EQ(clients.size(), 1U);

    ::kill(clients.front(), SIGUSR1); // renew, which now brings another address
    ASSERT_TRUE(
        eventually([&] { return rig_->dhcpServerLog().find("REQUEST") != std::string::npos; }));
    // The request only shows that the new lease was on its way. The handler acts after that, so
    // the old address is watched for two more seconds.
    EXPECT_TRUE(throughout(std::chrono::seconds(2), [&] {
        return hasAddress(*rig_, "192.168.188.120/24");
    })) << rig_->runInPc({"ip", "-4", "addr", "show", "dev", "pc0"}).output;
}

// The client just started cannot be recorded: it goes, and so does the lease handler it may
// have started already, before the static addresses come back. Whether the handler has
// started by then is a race, so it runs several times.
TEST_F(NetshSystem, SetDhcpWhoseClientCannotBeRecordedLeavesOnlyTheStaticAddresses) {
    addWithIp(*rig_, "192.168.188.250/24");
    // Added through netsh so that the state directory exists: create_directory does not create
    // missing parents.
    ASSERT_EQ(netsh(*rig_, {"add", "address", "pc0", "10.1.2.3", "255.255.0.0"}).status, 0);
    const Addresses statics{"192.168.188.250/24", "10.1.2.3/16"};
    ASSERT_TRUE(std::filesystem::create_directory(stateDirectory(*rig_) + "/client.new"));
    for (int round = 0; round < 20; ++round) {
        const rig::RunResult set = netsh(*rig_, {"set", "address", "pc0", "dhcp"});
        EXPECT_EQ(set.status, 1) << set.output;
        // A client or handler that outlived the failed command would change the addresses only
        // after netsh had returned, so one look would not be enough.
        ASSERT_TRUE(throughout(std::chrono::milliseconds(300),
                               [&] { return rig_->pcAddresses() == statics; }))
            << "round " << round << ": "
            << rig_->runInPc({"ip", "-4", "addr", "show", "dev", "pc0"}).output;
        ASSERT_TRUE(dhcpClients(*rig_).empty()) << "round " << round;
    }
}

struct RouterCase {
    const char *name;
    const char *router;
};

void PrintTo(const RouterCase &c, std::ostream *out) {
    *out << c.name;
}

class InvalidRouter : public NetshSystem, public testing::WithParamInterface<RouterCase> {};

TEST_P(InvalidRouter, GetsNoDefaultRoute) {
    rig_->serveDhcp(offerWith({"--router", GetParam().router}));
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    // The lease itself is accepted in spite of the bad router, so the handler has run and the
    // missing route is not due to a missing lease.
    ASSERT_TRUE(eventually([&] { return hasAddress(*rig_, "192.168.188.120/24"); }));
    EXPECT_TRUE(throughout(std::chrono::seconds(1), [&] { return defaultRoutes(*rig_).empty(); }))
        << defaultRoutes(*rig_);
}

INSTANTIATE_TEST_SUITE_P(Routers, InvalidRouter,
                         testing::Values(RouterCase{"zero", "0.0.0.0"},
                                         RouterCase{"the_lease_itself", "192.168.188.120"},
                                         RouterCase{"network_address", "192.168.188.0"}),
                         [](const auto &info) { return info.param.name; });

TEST_F(NetshSystem, DhcpDefaultRouteStaysBehindAnExistingOne) {
    rig_->addExtraInterfaces(1);
    // The lower metric wins among default routes, so the one from DHCP must get a higher number
    // than 100 to stay behind.
    ASSERT_EQ(
        rig_->runInPc({"ip", "route", "add", "default", "via", "10.77.1.254", "metric", "100"})
            .status,
        0);
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    ASSERT_FALSE(waitForLease(*rig_).empty());
    // `route get` asks the kernel which way it would choose and sends no packet, so the
    // destination need not be reachable.
    const std::string chosen = rig_->runInPc({"ip", "-4", "route", "get", "1.1.1.1"}).output;
    EXPECT_NE(chosen.find("dev pc1"), std::string::npos) << chosen << defaultRoutes(*rig_);
}

TEST_F(NetshSystem, OfferOfAnAddressInUseIsDeclined) {
    rig_->serveDhcp(offerWith({"--offer", "192.168.188.253"}));
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    // DECLINE is the client's answer to the server when it finds the offered address in use. It
    // shows that the client checked before taking it.
    EXPECT_TRUE(
        eventually([&] { return rig_->dhcpServerLog().find("DECLINE") != std::string::npos; }));
    EXPECT_FALSE(hasAddress(*rig_, "192.168.188.253/24"));
}

class TinyLease : public NetshSystem, public testing::WithParamInterface<const char *> {};

TEST_P(TinyLease, KeepsTheAddressUntilTheClientRenews) {
    rig_->serveDhcp(offerWith({"--lease", GetParam()}));
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    ASSERT_TRUE(eventually([&] { return hasAddress(*rig_, "192.168.188.120/24"); }));
    // Eight seconds outlast both the lease of one second and that of five, so the address can
    // remain only if its lifetime leaves room for the renewals.
    EXPECT_TRUE(throughout(std::chrono::seconds(8),
                           [&] { return hasAddress(*rig_, "192.168.188.120/24"); }));
}

INSTANTIATE_TEST_SUITE_P(Seconds, TinyLease, testing::Values("1", "5"));

TEST_F(NetshSystem, DefaultRouteGoesWithTheLeaseOfAKilledClient) {
    // As many distributions set it: the static address then outlives the lease beside it.
    ASSERT_EQ(
        rig_->runInPc({"sh", "-c", "echo 1 > /proc/sys/net/ipv4/conf/pc0/promote_secondaries"})
            .status,
        0);
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    const std::string lease = waitForLease(*rig_);
    ASSERT_FALSE(lease.empty());
    ASSERT_EQ(netsh(*rig_, {"add", "address", "pc0", "192.168.188.250", "255.255.255.0"}).status,
              0);
    // The kill leaves nobody to clear up, so the route must be tied to the leased address in such
    // a way that the kernel drops it with the address.
    endDhcpClients(*rig_);
    // What the kernel does when the lease's lifetime runs out.
    ASSERT_EQ(rig_->runInPc({"ip", "addr", "del", lease, "dev", "pc0"}).status, 0);
    ASSERT_EQ(rig_->pcAddresses(), Addresses{"192.168.188.250/24"});
    EXPECT_EQ(defaultRoutes(*rig_), "");
    // The report must follow the routes as they are, not a gateway remembered from the lease.
    EXPECT_EQ(netsh(*rig_, {"show", "config", "pc0"}).output.find("Default Gateway"),
              std::string::npos);
}

// --- DHCP/static IP coexistence -------------------------------------------------------------

// The two commands exactly as the program sends them.
rig::RunResult setCoexistence(const rig::Rig &network, const std::string &value,
                              const std::string &name = "pc0") {
    // Built by hand instead of with `netshArgv`, which would write `ip` and not `ipv4`. The
    // interface is named in the `interface=` form here.
    return network.runInPc({NETSH_PATH, "interface", "ipv4", "set", "interface",
                            "interface=" + name, "dhcpstaticipcoexistence=" + value});
}

rig::RunResult showInterface(const rig::Rig &network, const std::string &name = "pc0") {
    return network.runInPc(
        {NETSH_PATH, "interface", "ipv4", "show", "interface", "interface=" + name});
}

// The index comes from ip's own listing: `2: pc0@...` is cut at the first colon and gives 2. State
// and MTU are fixed, so the text fits only while pc0 is up with an MTU of 1500.
std::string parametersReport(const rig::Rig &network, const std::string &coexistence) {
    const std::string link = network.runInPc({"ip", "-o", "link", "show", "dev", "pc0"}).output;
    return "\n"
           "Interface pc0 Parameters\n"
           "----------------------------------------------\n"
           "IfIndex                            : " +
           link.substr(0, link.find(':')) +
           "\n"
           "State                              : connected\n"
           "Link MTU                           : 1500 bytes\n"
           "DHCP/Static IP coexistence         : " +
           coexistence + "\n\n";
}

bool coexistenceShown(const rig::Rig &network, const std::string &value,
                      const std::string &name = "pc0") {
    return showInterface(network, name).output.find(coexistenceLine(value)) != std::string::npos;
}

TEST_F(NetshSystem, CoexistenceIsRecordedAndShownAndTheLeaseStaysBesideAnAdd) {
    // An interface for which nothing has been recorded counts as disabled.
    EXPECT_EQ(showInterface(*rig_).output, parametersReport(*rig_, "disabled"));
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    const std::string lease = waitForLease(*rig_);
    ASSERT_FALSE(lease.empty());

    const rig::RunResult enabled = setCoexistence(*rig_, "enabled");
    EXPECT_EQ(enabled.status, 0);
    EXPECT_EQ(enabled.output, "Ok.\n");
    const rig::RunResult shown = showInterface(*rig_);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.output, parametersReport(*rig_, "enabled"));

    // Linux keeps the lease, its client and its route beside the added address.
    ASSERT_EQ(netsh(*rig_, {"add", "address", "pc0", "192.168.188.250", "255.255.255.0"}).status,
              0);
    // The addresses are the same as with coexistence off: the setting is stored and shown, but
    // adding an address does not act on it.
    EXPECT_EQ(rig_->pcAddresses(), (Addresses{lease, "192.168.188.250/24"}));
    EXPECT_EQ(addressLine(*rig_, lease).find("valid_lft forever"), std::string::npos)
        << addressLine(*rig_, lease);
    EXPECT_EQ(dhcpClients(*rig_).size(), 1U);
    EXPECT_NE(defaultRoutes(*rig_), "");
    EXPECT_NE(netsh(*rig_, {"show", "config", "pc0"})
                  .output.find("DHCP enabled:                         Yes"),
              std::string::npos);

    // Set DHCP leaves the lease alone, and so does turning coexistence off.
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    // The preceding command removed the static address, yet the recorded setting outlives it.
    EXPECT_TRUE(coexistenceShown(*rig_, "enabled"));
    // The value is accepted in capitals and shown in lower case.
    const rig::RunResult disabled = setCoexistence(*rig_, "DISABLED");
    EXPECT_EQ(disabled.status, 0);
    EXPECT_EQ(disabled.output, "Ok.\n");
    EXPECT_EQ(showInterface(*rig_).output, parametersReport(*rig_, "disabled"));
    EXPECT_EQ(rig_->pcAddresses(), Addresses{lease});
}

// `output` is the complete expected text. The arguments go through `netsh`, so these cases cover
// the `interface ip` form of the commands.
struct CoexistenceRefusal {
    const char *name;
    std::vector<std::string> arguments;
    std::string output;
};

void PrintTo(const CoexistenceRefusal &c, std::ostream *out) {
    *out << c.name;
}

class CoexistenceRefused : public NetshSystem,
                           public testing::WithParamInterface<CoexistenceRefusal> {};

TEST_P(CoexistenceRefused, RecordsNothing) {
    const rig::RunResult result = netsh(*rig_, GetParam().arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, GetParam().output);
    // Looks at pc0 in each case, also where the command named another interface, so a setting
    // recorded for the wrong interface would be noticed.
    EXPECT_TRUE(coexistenceShown(*rig_, "disabled"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoexistenceRefused,
    testing::Values(
        CoexistenceRefusal{"unknown_interface",
                           {"set", "interface", "nosuch0", "dhcpstaticipcoexistence=enabled"},
                           "There is no interface named \"nosuch0\".\n"},
        CoexistenceRefusal{"bad_value",
                           {"set", "interface", "pc0", "dhcpstaticipcoexistence=yes"},
                           "\"yes\" is not an acceptable value for dhcpstaticipcoexistence. "
                           "Usage: netsh interface ip set interface [interface=]NAME "
                           "dhcpstaticipcoexistence=enabled|disabled\n"},
        CoexistenceRefusal{"show_of_an_unknown_interface",
                           {"show", "interface", "nosuch0"},
                           "There is no interface named \"nosuch0\".\n"}),
    [](const auto &info) { return info.param.name; });

// A sweep from another namespace, or from this one, leaves the setting of an interface that is
// still there, and takes that of one gone with its namespace or on its own.
TEST_F(NetshSystem, CoexistenceStaysWhileItsInterfaceLivesAndIsSweptOnceItIsGone) {
    // Held by pointer so that the namespace can be ended in the middle of the test, before the
    // sweep that should notice it.
    auto second = std::make_unique<rig::Rig>();
    ASSERT_EQ(setCoexistence(*second, "enabled").status, 0);
    // Both paths are taken while namespace and interface exist, because they are made from a
    // cookie and an index that cannot be looked up afterwards.
    const std::string otherNamespace = stateDirectory(*second);
    ASSERT_EQ(
        rig_->runInPc({"ip", "link", "add", "cx0", "type", "veth", "peer", "name", "cx1"}).status,
        0);
    ASSERT_EQ(setCoexistence(*rig_, "enabled", "cx0").status, 0);
    const std::string otherInterface = stateDirectory(*rig_, "cx0");

    {
        const rig::Rig third;
        // The first sweep comes from a third namespace, where neither pc0 of the second nor cx0 is
        // visible. It must not take interfaces it cannot see for interfaces that are gone.
        ASSERT_EQ(netsh(third, {"set", "address", "pc0", "dhcp"}).status, 0);
    }
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    EXPECT_TRUE(coexistenceShown(*second, "enabled"));
    EXPECT_TRUE(coexistenceShown(*rig_, "enabled", "cx0"));

    second.reset();
    // Deleting one end of a veth pair removes the other too. The namespace lives on, so this is
    // the case of an interface that goes on its own.
    ASSERT_EQ(rig_->runInPc({"ip", "link", "del", "cx0"}).status, 0);
    // DHCP is on already, so without a static address to clear, the command that performs the
    // second sweep would be refused.
    ASSERT_EQ(netsh(*rig_, {"add", "address", "pc0", "192.168.188.250", "255.255.255.0"}).status,
              0);
    ASSERT_EQ(netsh(*rig_, {"set", "address", "pc0", "dhcp"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(otherNamespace)) << otherNamespace;
    EXPECT_FALSE(std::filesystem::exists(otherInterface)) << otherInterface;
}

} // namespace
