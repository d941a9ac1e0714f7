#include "child_process.h"
#include "rig_fixture.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;

using rig::RigTest;

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        result.push_back(line);
    }
    return result;
}

std::vector<std::string> words(const std::string &line) {
    std::vector<std::string> result;
    std::istringstream stream(line);
    std::string word;
    while (stream >> word) {
        result.push_back(word);
    }
    return result;
}

// Interface names of `ip -o link`, whose lines read "2: pc0@if2: <FLAGS> ...".
std::vector<std::string> linkNames(const rig::RunResult &shown) {
    EXPECT_EQ(shown.status, 0);
    std::vector<std::string> names;
    for (const std::string &line : lines(shown.output)) {
        const std::vector<std::string> fields = words(line);
        if (fields.size() > 1) {
            const std::string &name = fields[1];
            names.push_back(name.substr(0, name.find_first_of("@:")));
        }
    }
    return names;
}

// "DEVICE ADDRESS/PREFIX" for each IPv4 address of `ip -4 -o addr`, without the lifetimes.
std::vector<std::string> addressesOf(const rig::RunResult &shown) {
    EXPECT_EQ(shown.status, 0);
    std::vector<std::string> addresses;
    for (const std::string &line : lines(shown.output)) {
        const std::vector<std::string> fields = words(line);
        if (fields.size() > 3) {
            addresses.push_back(fields[1] + " " + fields[3]);
        }
    }
    return addresses;
}

bool namespaceExists(const std::string &name) {
    return std::filesystem::exists("/run/netns/" + name);
}

std::string stateDirectory(const std::string &pcNamespace) {
    return "/run/maro-rig/" + pcNamespace.substr(std::string("maro-pc-").size());
}

std::vector<pid_t> pidsIn(const std::string &name) {
    const rig::RunResult listed = rig::run({"ip", "netns", "pids", name});
    EXPECT_EQ(listed.status, 0);
    std::vector<pid_t> pids;
    for (const std::string &line : lines(listed.output)) {
        pids.push_back(static_cast<pid_t>(std::stol(line)));
    }
    return pids;
}

// A zombie that nobody has reaped yet counts as gone: it holds no namespace any more.
bool processGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) {
        return true;
    }
    const auto end = text.rfind(')');
    return end != std::string::npos && text.compare(end, 3, ") Z") == 0;
}

rig::RunResult runScript(const std::vector<std::string> &arguments) {
    std::vector<std::string> argv{"bash", RIG_SCRIPT};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return rig::run(argv);
}

ino_t namespaceInode(const std::string &path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

TEST_F(RigTest, PcNamespaceHoldsLoopbackAndAnUnaddressedPc0ThatIsUp) {
    const rig::Rig net;

    EXPECT_THAT(linkNames(net.runInPc({"ip", "-o", "link"})), UnorderedElementsAre("lo", "pc0"));
    EXPECT_THAT(net.pcAddresses(), IsEmpty());
    EXPECT_THAT(net.runInPc({"ip", "-o", "link", "show", "pc0"}).output, HasSubstr("state UP"));
    EXPECT_THAT(addressesOf(net.runInAp({"ip", "-4", "-o", "addr", "show", "dev", "ap0"})),
                ElementsAre("ap0 192.168.188.253/24"));
    // Programs of the pc namespace are pointed at the rig's bus, which this rig does not run.
    EXPECT_EQ(net.runInPc({"printenv", "DBUS_SYSTEM_BUS_ADDRESS"}).output, net.busAddress() + "\n");
    EXPECT_FALSE(std::filesystem::exists(net.stateFolder() + "/bus"));
}

TEST_F(RigTest, HostNamespaceGainsNoInterfaceAndNoAddress) {
    const std::vector<std::string> linksBefore = linkNames(rig::run({"ip", "-o", "link"}));
    const std::vector<std::string> addressesBefore =
        addressesOf(rig::run({"ip", "-4", "-o", "addr"}));
    ASSERT_THAT(linksBefore, Not(IsEmpty()));
    {
        rig::Rig net;
        net.addExtraInterfaces(2);
        ASSERT_EQ(net.runInPc({"ip", "addr", "add", "192.168.188.9/24", "dev", "pc0"}).status, 0);

        const std::vector<std::string> addressesDuring =
            addressesOf(rig::run({"ip", "-4", "-o", "addr"}));
        EXPECT_EQ(linkNames(rig::run({"ip", "-o", "link"})), linksBefore);
        EXPECT_EQ(addressesDuring, addressesBefore);
        for (const std::string &address : addressesDuring) {
            EXPECT_THAT(address, Not(HasSubstr("192.168.188.")));
        }
    }
    EXPECT_EQ(linkNames(rig::run({"ip", "-o", "link"})), linksBefore);
    EXPECT_EQ(addressesOf(rig::run({"ip", "-4", "-o", "addr"})), addressesBefore);
}

TEST_F(RigTest, ApPageIsServedToAStaticallyAddressedPc) {
    const rig::Rig net;
    const std::vector<std::string> fetch{
        "curl", "-s", "--noproxy", "*", "--max-time", "10", "http://192.168.188.253/"};
    EXPECT_NE(net.runInPc(fetch).status, 0) << "reachable before pc0 had an address";

    ASSERT_EQ(net.runInPc({"ip", "addr", "add", "192.168.188.9/24", "dev", "pc0"}).status, 0);
    EXPECT_THAT(net.pcAddresses(), ElementsAre("192.168.188.9/24"));
    const rig::RunResult page = net.runInPc(fetch);
    EXPECT_EQ(page.status, 0);
    EXPECT_THAT(page.output, HasSubstr(rig::Rig::apPageMarker));
}

// curl's exit statuses: 7 when the connection is refused, 28 when nothing answers in time.
constexpr int CURL_REFUSED = 7;
constexpr int CURL_TIMED_OUT = 28;

std::vector<std::string> fetchPage(const std::string &interfaceName) {
    return {"curl",       "-s",          "--noproxy",
            "*",          "--interface", interfaceName,
            "--max-time", "2",           "http://192.168.188.253/"};
}

TEST_F(RigTest, StoppedWebServerRefusesWhileTheAddressStillAnswers) {
    rig::Rig net;
    ASSERT_EQ(net.runInPc({"ip", "addr", "add", "192.168.188.9/24", "dev", "pc0"}).status, 0);
    ASSERT_EQ(net.runInPc(fetchPage("pc0")).status, 0);

    net.stopWebServer();
    EXPECT_EQ(net.runInPc(fetchPage("pc0")).status, CURL_REFUSED);
    EXPECT_THROW(net.stopWebServer(), std::runtime_error) << "a second stop finds no server";
}

TEST_F(RigTest, ApAddressAnswersOnlyOnTheInterfaceThatHoldsIt) {
    rig::Rig net;
    net.addExtraInterfaces(1);
    ASSERT_EQ(net.runInPc({"ip", "addr", "add", "192.168.188.9/24", "dev", "pc0"}).status, 0);
    ASSERT_EQ(net.runInPc({"ip", "addr", "add", "192.168.188.10/24", "dev", "pc1"}).status, 0);

    net.moveApAddress("ap1");
    EXPECT_EQ(net.runInPc(fetchPage("pc0")).status, CURL_TIMED_OUT);
    const rig::RunResult page = net.runInPc(fetchPage("pc1"));
    EXPECT_EQ(page.status, 0);
    EXPECT_THAT(page.output, HasSubstr(rig::Rig::apPageMarker));

    net.moveApAddress("");
    EXPECT_EQ(net.runInPc(fetchPage("pc1")).status, CURL_TIMED_OUT);
    EXPECT_THAT(net.runInAp({"ip", "-4", "-o", "addr", "show", "to", "192.168.188.253"}).output,
                IsEmpty());
}

TEST_F(RigTest, MovedAccessPointServesItsPageAtTheNewAddressOnly) {
    rig::Rig net;
    ASSERT_EQ(net.runInPc({"ip", "addr", "add", "192.168.188.9/24", "dev", "pc0"}).status, 0);
    ASSERT_EQ(net.runInPc({"ip", "addr", "add", "192.168.1.9/24", "dev", "pc0"}).status, 0);

    net.moveAccessPoint("192.168.1.1/24");
    EXPECT_EQ(net.runInPc(fetchPage("pc0")).status, CURL_TIMED_OUT);
    const rig::RunResult page =
        net.runInPc({"curl", "-s", "--noproxy", "*", "--max-time", "2", "http://192.168.1.1/"});
    EXPECT_EQ(page.status, 0);
    EXPECT_THAT(page.output, HasSubstr(rig::Rig::apPageMarker));
    EXPECT_THAT(net.runInAp({"ip", "-4", "-o", "addr", "show", "dev", "ap0"}).output,
                AllOf(HasSubstr(" 192.168.1.1/24 "), Not(HasSubstr("192.168.188.253"))));
    EXPECT_THROW(net.moveAccessPoint("192.168.1.1"), std::runtime_error) << "no prefix";
}

TEST_F(RigTest, DhcpServerLeasesAnAddressWithRouterAndDnsServer) {
    const rig::Rig net;
    std::string directory = std::filesystem::temp_directory_path() / "maro-rig-test-XXXXXX";
    ASSERT_NE(::mkdtemp(directory.data()), nullptr);
    const std::string script = directory + "/lease";
    std::ofstream(script)
        << "#!/bin/sh\n"
           "[ \"$1\" = bound ] && echo \"lease $ip/$subnet via $router dns $dns\"\n"
           "exit 0\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);

    const auto start = std::chrono::steady_clock::now();
    const rig::RunResult lease =
        net.runInPc({"timeout", "60", "udhcpc", "-i", "pc0", "-n", "-q", "-f", "-s", script});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::filesystem::remove_all(directory);

    EXPECT_EQ(lease.status, 0);
    EXPECT_LT(elapsed, std::chrono::seconds(60));
    EXPECT_THAT(lease.output, MatchesRegex("lease 192\\.168\\.188\\.(1[0-4][0-9]|150)/"
                                           "255\\.255\\.255\\.0 via 192\\.168\\.188\\.253 "
                                           "dns 192\\.168\\.188\\.253\n"));
}

TEST_F(RigTest, ExtraInterfacesAreUpWithTheirOwnAddresses) {
    rig::Rig net;
    net.addExtraInterfaces(3);
    net.addExtraInterfaces(1);

    EXPECT_THAT(linkNames(net.runInPc({"ip", "-o", "link"})),
                UnorderedElementsAre("lo", "pc0", "pc1", "pc2", "pc3", "pc4"));
    for (int k = 1; k <= 4; ++k) {
        const std::string name = "pc" + std::to_string(k);
        EXPECT_THAT(net.pcAddresses(name), ElementsAre("10.77." + std::to_string(k) + ".1/24"));
        EXPECT_THAT(net.runInPc({"ip", "-o", "link", "show", name}).output, HasSubstr("state UP"));
    }
    EXPECT_THAT(net.pcAddresses(), IsEmpty());
}

TEST_F(RigTest, DestructionRemovesBothNamespacesTheirProcessesAndState) {
    std::string pcNamespace;
    std::string apNamespace;
    std::vector<pid_t> pids;
    {
        const rig::Rig net;
        pcNamespace = net.pcNamespace();
        apNamespace = net.apNamespace();
        ASSERT_EQ(net.runInPc({"sh", "-c", "sleep 600 >/dev/null 2>&1 &"}).status, 0);
        const std::vector<pid_t> pcPids = pidsIn(pcNamespace);
        const std::vector<pid_t> apPids = pidsIn(apNamespace);
        ASSERT_THAT(pcPids, SizeIs(1));
        ASSERT_THAT(apPids, SizeIs(2)) << "dnsmasq and httpd";
        pids = pcPids;
        pids.insert(pids.end(), apPids.begin(), apPids.end());
        ASSERT_TRUE(std::filesystem::exists(stateDirectory(pcNamespace)));
    }
    EXPECT_FALSE(namespaceExists(pcNamespace));
    EXPECT_FALSE(namespaceExists(apNamespace));
    EXPECT_FALSE(std::filesystem::exists(stateDirectory(pcNamespace)));
    for (const pid_t pid : pids) {
        EXPECT_TRUE(processGone(pid)) << pid;
    }
}

TEST_F(RigTest, SweepTearsDownTheRigsOfDeadOwnersOnly) {
    const rig::Rig live;
    const pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        for (;;) {
            ::pause();
        }
    }
    const std::string id = std::to_string(owner) + "-sweep";
    const rig::RunResult up = runScript({"up", id});
    ::kill(owner, SIGKILL);
    ::waitpid(owner, nullptr, 0);
    ASSERT_EQ(up.status, 0);
    EXPECT_TRUE(namespaceExists("maro-pc-" + id));
    EXPECT_TRUE(namespaceExists("maro-ap-" + id));

    EXPECT_EQ(runScript({"sweep"}).status, 0);
    const bool sweptPc = !namespaceExists("maro-pc-" + id);
    const bool sweptAp = !namespaceExists("maro-ap-" + id);
    const bool sweptState = !std::filesystem::exists("/run/maro-rig/" + id);
    runScript({"down", id});
    EXPECT_TRUE(sweptPc);
    EXPECT_TRUE(sweptAp);
    EXPECT_TRUE(sweptState);
    EXPECT_TRUE(namespaceExists(live.pcNamespace()));
    EXPECT_TRUE(namespaceExists(live.apNamespace()));
    EXPECT_THAT(pidsIn(live.apNamespace()), SizeIs(2));
}

// Builds a rig in a child process, ends the child with SIGTERM and checks that nothing of the
// rig is left: namespaces, state folder and every process of both namespaces.
void sigtermLeavesNothing(const rig::Options &options) {
    auto [reading, writing] = childproc::makePipe();
    const pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        reading.reset();
        try {
            const rig::Rig net(options);
            const std::string names = net.pcNamespace() + " " + net.apNamespace();
            if (::write(writing.get(), names.data(), names.size()) !=
                static_cast<ssize_t>(names.size())) {
                ::_exit(2);
            }
            writing.reset();
            for (;;) {
                ::pause();
            }
        } catch (...) {
            ::_exit(3);
        }
    }
    writing.reset();
    std::string names;
    std::array<char, 256> buffer{};
    ssize_t count = 0;
    while ((count = ::read(reading.get(), buffer.data(), buffer.size())) > 0) {
        names.append(buffer.data(), static_cast<std::size_t>(count));
    }
    reading.reset();
    const std::vector<std::string> namespaces = words(names);
    if (namespaces.size() != 2) {
        ::kill(owner, SIGKILL);
        ::waitpid(owner, nullptr, 0);
        FAIL() << "the child built no rig: '" << names << "'";
    }
    ASSERT_TRUE(namespaceExists(namespaces[0]));
    ASSERT_TRUE(namespaceExists(namespaces[1]));
    std::vector<pid_t> pids = pidsIn(namespaces[0]);
    const std::vector<pid_t> apPids = pidsIn(namespaces[1]);
    pids.insert(pids.end(), apPids.begin(), apPids.end());

    ASSERT_EQ(::kill(owner, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(owner, &status, 0), owner);

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    EXPECT_FALSE(namespaceExists(namespaces[0]));
    EXPECT_FALSE(namespaceExists(namespaces[1]));
    EXPECT_FALSE(std::filesystem::exists(stateDirectory(namespaces[0])));
    EXPECT_THAT(apPids, SizeIs(2));
    for (const pid_t pid : pids) {
        EXPECT_TRUE(processGone(pid)) << pid;
    }
}

TEST_F(RigTest, SigtermToTheOwnerLeavesNothingOfItsRig) {
    sigtermLeavesNothing({});
}

TEST_F(RigTest, SigtermToTheOwnerLeavesNothingOfItsNetworkManager) {
    if (const std::string reason = rig::networkManagerUnavailableReason(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    sigtermLeavesNothing({.networkManager = true});
}

TEST_F(RigTest, SigtermToTheOwnerLeavesNothingOfItsNetworkd) {
    if (const std::string reason = rig::networkdUnavailableReason(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    sigtermLeavesNothing({.systemdNetworkd = true});
}

// NM and its bus run in the pc namespace only, keep their files in the rig's folder, and leave
// the host's own NM folders as they were.
TEST_F(RigTest, NetworkManagerRunsInThePcNamespaceAndManagesPc0ByDhcp) {
    if (const std::string reason = rig::networkManagerUnavailableReason(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    const auto listing = [](const std::string &folder) {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
            names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto hostState = listing("/var/lib/NetworkManager");
    const bool hostRun = std::filesystem::exists("/run/NetworkManager");
    std::string folder;
    {
        const rig::Rig net({.networkManager = true});
        folder = net.stateFolder();
        std::vector<std::string> programs;
        for (const pid_t pid : pidsIn(net.pcNamespace())) {
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            std::getline(comm, name);
            programs.push_back(name);
        }
        EXPECT_THAT(programs, UnorderedElementsAre("dbus-daemon", "NetworkManager"));
        EXPECT_THAT(net.busAddress(), HasSubstr(folder + "/bus/"));
        EXPECT_THAT(net.pcAddresses(),
                    ElementsAre(MatchesRegex("192\\.168\\.188\\.1[0-5][0-9]/24")));
        EXPECT_EQ(net.runInPc({"nmcli", "-g", "GENERAL.STATE", "device", "show", "pc0"}).output,
                  "100 (connected)\n");
        EXPECT_TRUE(std::filesystem::exists(folder + "/nm/state/NetworkManager-intern.conf"));
        EXPECT_EQ(listing("/var/lib/NetworkManager"), hostState);
        EXPECT_EQ(std::filesystem::exists("/run/NetworkManager"), hostRun);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(listing("/var/lib/NetworkManager"), hostState);
}

TEST_F(RigTest, NetworkManagerCanLeavePc0Alone) {
    if (const std::string reason = rig::networkManagerUnavailableReason(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    const rig::Rig net({.networkManager = true, .networkManagerManagesPc0 = false});
    EXPECT_EQ(net.runInPc({"nmcli", "-g", "GENERAL.STATE", "device", "show", "pc0"}).output,
              "10 (unmanaged)\n");
    EXPECT_THAT(net.pcAddresses(), IsEmpty());
}

TEST_F(RigTest, ScopedNamespaceMovesTheThreadInAndBack) {
    const rig::Rig net;
    const ino_t home = namespaceInode("/proc/thread-self/ns/net");
    {
        const rig::ScopedNamespace inside(net.pcNamespace());
        EXPECT_EQ(namespaceInode("/proc/thread-self/ns/net"),
                  namespaceInode("/run/netns/" + net.pcNamespace()));
        EXPECT_NE(::if_nametoindex(rig::Rig::pcInterface), 0u);
        EXPECT_THAT(linkNames(rig::run({"ip", "-o", "link"})), UnorderedElementsAre("lo", "pc0"));
    }
    EXPECT_EQ(namespaceInode("/proc/thread-self/ns/net"), home);
    EXPECT_NE(home, namespaceInode("/run/netns/" + net.pcNamespace()));
}

// What the pc namespace runs keeps its run state out of the host's /run, and the folder that
// holds it instead goes with the last rig.
TEST_F(RigTest, PcNamespaceHasTheRunFolderAsRun) {
    std::string folder;
    {
        const rig::Rig net;
        folder = rig::runFolder();
        ASSERT_EQ(net.runInPc({"touch", "/run/rig-test-run-in-pc"}).status, 0);
        {
            const rig::ScopedNamespace inside(net.pcNamespace());
            ASSERT_EQ(rig::run({"touch", "/run/rig-test-scoped"}).status, 0);
            EXPECT_EQ(net.runInPc({"true"}).status, 0) << "the rigs' namespaces are still found";
        }
        for (const char *name : {"rig-test-run-in-pc", "rig-test-scoped"}) {
            EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
            EXPECT_FALSE(std::filesystem::exists(std::string("/run/") + name)) << name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

} // namespace
