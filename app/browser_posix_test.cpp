#include "browser_posix.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using maro::browser::Account;

namespace {

// --- Whom pkexec and sudo name ----------------------------------------------------------------

struct Invoker {
    const char *name;
    const char *pkexecUid;
    const char *sudoUid;
    std::optional<uid_t> expected;
};

void PrintTo(const Invoker &c, std::ostream *os) {
    *os << c.name;
}

const Invoker INVOKERS[] = {
    {"Pkexec", "1000", nullptr, 1000},
    {"Sudo", nullptr, "1001", 1001},
    {"PkexecBeforeSudo", "1000", "1001", 1000},
    {"EmptyPkexecLeavesSudo", "", "1001", 1001},
    {"Neither", nullptr, nullptr, std::nullopt},
    {"RootItself", "0", "1001", std::nullopt},
    {"NotANumber", "10x", nullptr, maro::browser::NO_ACCOUNT},
    {"Negative", nullptr, "-1", maro::browser::NO_ACCOUNT},
    {"Blank", " 1000", nullptr, maro::browser::NO_ACCOUNT},
    {"BeyondAnyUid", "4294967295", nullptr, maro::browser::NO_ACCOUNT},
    {"FarBeyond", "99999999999999999999", nullptr, maro::browser::NO_ACCOUNT},
};

class Invokers : public testing::TestWithParam<Invoker> {};

TEST_P(Invokers, NamePkexecsUserFirstAndNoneForRoot) {
    const Invoker &c = GetParam();
    EXPECT_EQ(maro::browser::invokingUid(c.pkexecUid, c.sudoUid), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Variables, Invokers, testing::ValuesIn(INVOKERS),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Accounts, HoldTheDatabasesIdentityOrNone) {
    const passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::optional<Account> user = maro::browser::account(nobody->pw_uid);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->gid, nobody->pw_gid);
    EXPECT_EQ(user->name, "nobody");
    EXPECT_EQ(user->home, nobody->pw_dir);
    EXPECT_NE(std::find(user->groups.begin(), user->groups.end(), nobody->pw_gid),
              user->groups.end());
    EXPECT_FALSE(maro::browser::account(maro::browser::NO_ACCOUNT));
}

// --- The environment of the launch ------------------------------------------------------------

/// A runtime directory of the test's own, with a listening socket as its session bus.
class Session : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "maro-session-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        runtime = pattern;
        std::ofstream(runtime / "Xauthority") << "cookie";
        bus = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(bus, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (runtime / "bus").string();
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::copy(path.begin(), path.end(), address.sun_path);
        ASSERT_EQ(bind(bus, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    }
    void TearDown() override {
        close(bus);
        fs::remove_all(runtime);
    }

    fs::path runtime;
    int bus = -1;
};

struct Environment {
    const char *name;
    bool theUsersFiles; ///< the runtime directory, the cookies and the bus are the user's
    std::map<std::string, std::string> variables; ///< "<runtime>" stands for the directory
    std::vector<std::string> expected;            ///< beside HOME, USER, LOGNAME and PATH
};

void PrintTo(const Environment &c, std::ostream *os) {
    *os << c.name;
}

// Root's own environment, none of which may reach the user's programs.
const std::map<std::string, std::string> ROOTS = {{"HOME", "/root"},
                                                  {"PATH", "/opt/maro/netsh:/usr/sbin:/sbin"},
                                                  {"USER", "root"},
                                                  {"SHELL", "/bin/bash"},
                                                  {"LD_PRELOAD", "/root/x.so"},
                                                  {"BROWSER", "/root/browser"},
                                                  {"PKEXEC_UID", "1000"},
                                                  {"XDG_DATA_DIRS", "/root/share"},
                                                  {"XDG_CONFIG_HOME", "/root/.config"},
                                                  {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/run/x"}};

std::map<std::string, std::string> withRoots(std::map<std::string, std::string> session) {
    session.insert(ROOTS.begin(), ROOTS.end());
    return session;
}

const Environment ENVIRONMENTS[] = {
    {"TheUsersSessionIsCarried",
     true,
     withRoots({{"DISPLAY", ":7"},
                {"WAYLAND_DISPLAY", "wayland-1"},
                {"LANG", "de_DE.UTF-8"},
                {"LC_TIME", "en_GB.UTF-8"},
                {"XAUTHORITY", "<runtime>/Xauthority"},
                {"XDG_RUNTIME_DIR", "<runtime>"},
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=<runtime>/bus"}}),
     {"DISPLAY=:7", "WAYLAND_DISPLAY=wayland-1", "LANG=de_DE.UTF-8", "LC_TIME=en_GB.UTF-8",
      "XAUTHORITY=<runtime>/Xauthority", "XDG_RUNTIME_DIR=<runtime>",
      "DBUS_SESSION_BUS_ADDRESS=unix:path=<runtime>/bus"}},
    {"TheBusIsFoundInTheRuntimeDirectory",
     true,
     withRoots({{"DISPLAY", ":7"}, {"XDG_RUNTIME_DIR", "<runtime>"}}),
     {"DISPLAY=:7", "XDG_RUNTIME_DIR=<runtime>",
      "DBUS_SESSION_BUS_ADDRESS=unix:path=<runtime>/bus"}},
    {"ABusElsewhereGivesWayToTheUsersOwn",
     true,
     withRoots({{"XDG_RUNTIME_DIR", "<runtime>"},
                {"DBUS_SESSION_BUS_ADDRESS", "unix:abstract=/tmp/dbus-root,guid=1"}}),
     {"XDG_RUNTIME_DIR=<runtime>", "DBUS_SESSION_BUS_ADDRESS=unix:path=<runtime>/bus"}},
    {"SomeoneElsesFilesStayBehind",
     false,
     withRoots({{"DISPLAY", ":7"},
                {"XAUTHORITY", "<runtime>/Xauthority"},
                {"XDG_RUNTIME_DIR", "<runtime>"},
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=<runtime>/bus"}}),
     {"DISPLAY=:7"}},
    {"RootsAloneGivesNoSession", true, ROOTS, {}},
};

class Environments : public Session, public testing::WithParamInterface<Environment> {};

std::string filledIn(std::string text, const fs::path &runtime) {
    const std::string placeholder = "<runtime>";
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder)) {
        text.replace(at, placeholder.size(), runtime.string());
    }
    return text;
}

TEST_P(Environments, HoldTheUsersSessionAndNothingOfRoots) {
    const Environment &c = GetParam();
    // No /run/user directory exists for a uid above any real one.
    const uid_t owner = getuid();
    const Account user{
        c.theUsersFiles ? owner : owner + 100000, 4242, {4242}, "alice", "/home/alice"};
    std::map<std::string, std::string> variables;
    for (const auto &[name, value] : c.variables) {
        variables[name] = filledIn(value, runtime);
    }

    std::vector<std::string> environment =
        maro::browser::sessionEnvironment(user, [&](const char *name) -> const char * {
            const auto found = variables.find(name);
            return found == variables.end() ? nullptr : found->second.c_str();
        });

    std::vector<std::string> expected = {"HOME=/home/alice", "USER=alice", "LOGNAME=alice",
                                         "PATH=/usr/local/bin:/usr/bin:/bin"};
    for (const std::string &variable : c.expected) {
        expected.push_back(filledIn(variable, runtime));
    }
    std::sort(environment.begin(), environment.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(environment, expected);
}

INSTANTIATE_TEST_SUITE_P(Sessions, Environments, testing::ValuesIn(ENVIRONMENTS),
                         [](const auto &info) { return std::string(info.param.name); });

// --- The launch itself -------------------------------------------------------------------------

/// A folder the probe, run as nobody, writes its report into. Root only: nothing else can
/// become another user.
class Launch : public testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "becoming another user needs root";
        }
        const passwd *nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        std::optional<Account> found = maro::browser::account(nobody->pw_uid);
        ASSERT_TRUE(found);
        user = *found;
        std::string pattern = (fs::temp_directory_path() / "maro-launch-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        ASSERT_EQ(chown(directory.c_str(), user.uid, user.gid), 0);
    }
    void TearDown() override {
        if (!directory.empty()) {
            fs::remove_all(directory);
        }
    }

    /// The probe's report, once it is there.
    std::vector<std::string> report() const {
        const fs::path file = directory / "report";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    Account user;
    fs::path directory;
};

std::string joined(const char *label, std::vector<unsigned> numbers) {
    std::sort(numbers.begin(), numbers.end());
    std::ostringstream out;
    out << label;
    for (const unsigned number : numbers) {
        out << ' ' << number;
    }
    return out.str();
}

TEST_F(Launch, RunsAsTheUserWithTheirGroupsAndOnlyTheGivenEnvironment) {
    // Something of root's own that must not follow.
    setenv("MARO_ROOT_ONLY", "secret", 1);
    const std::vector<std::string> environment = {"HOME=" + user.home, "USER=" + user.name,
                                                  "PATH=/usr/bin:/bin", "DISPLAY=:7"};

    ASSERT_TRUE(maro::browser::startAs(user, {IDENTITY_PROBE, (directory / "report").string()},
                                       environment));
    unsetenv("MARO_ROOT_ONLY");

    std::vector<std::string> expected = {
        joined("uid", {user.uid, user.uid}), joined("gid", {user.gid, user.gid}),
        joined("groups", std::vector<unsigned>(user.groups.begin(), user.groups.end()))};
    for (const std::string &variable : environment) {
        expected.push_back("env " + variable);
    }
    EXPECT_EQ(report(), expected);
    // This process kept its rights.
    EXPECT_EQ(geteuid(), 0u);
    EXPECT_EQ(getuid(), 0u);
}

TEST_F(Launch, AProgramThatCannotRunIsNoLaunch) {
    EXPECT_FALSE(maro::browser::startAs(user, {(directory / "absent").string(), "x"},
                                        {"PATH=/usr/bin:/bin"}));
}

} // namespace
