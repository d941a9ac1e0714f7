// The whole job on a real kernel: the window inside the rig's pc namespace, with the real
// browser path (QDesktopServices, xdg-open, a $BROWSER script that fetches the page with curl;
// for the user who started the window, xdg-open run as that user, which finds the same script
// as the default browser their home names).

#include "e2e_flow.h"
#include "netconfig.h"
#include "rig.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <pwd.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

// The rig and the browser stand-in; options() says who else configures pc0.
class EndToEnd : public ::testing::Test {
protected:
    virtual rig::Options options() const { return {}; }

    void SetUp() override {
        if (const std::string reason = rig::unavailableReason(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        if (const std::string reason = rig::networkManagerUnavailableReason();
            options().networkManager && !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        ASSERT_TRUE(browserHome_.isValid());
        // Started by root itself unless a test says otherwise.
        unsetInvoker();
        prepareBrowser();
        rig_ = std::make_unique<rig::Rig>(options());
        // The window's netsh runs are children of this process: they ask the rig's bus (or
        // find none), never the host's.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", QByteArray::fromStdString(rig_->busAddress()));
        inside_ = std::make_unique<rig::ScopedNamespace>(rig_->pcNamespace());
    }
    void TearDown() override {
        inside_.reset();
        rig_.reset();
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        unsetInvoker();
    }

    static void unsetInvoker() {
        qunsetenv("PKEXEC_UID");
        qunsetenv("SUDO_UID");
    }

    // Whether a DHCP client of netsh's own runs in the rig's pc namespace.
    bool netshClientRuns() const {
        std::istringstream pids(rig::run({"ip", "netns", "pids", rig_->pcNamespace()}).output);
        for (std::string pid; pids >> pid;) {
            std::ifstream comm("/proc/" + pid + "/comm");
            if (std::string name; std::getline(comm, name) && name == "udhcpc") {
                return true;
            }
        }
        return false;
    }

    // xdg-open falls back to $BROWSER when it knows no desktop and no handler for http; the
    // empty XDG directories make sure it finds none.
    void prepareBrowser() {
        const QString script = browserHome_.filePath("browser");
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n"
                   "id -u >> \"$(dirname \"$0\")/uids\"\n"
                   "printf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/launches\"\n"
                   "printf '%s' \"$1\" > \"$(dirname \"$0\")/given.tmp\"\n"
                   "curl -s --max-time 10 \"$1\" > \"$(dirname \"$0\")/page.tmp\"\n"
                   "mv \"$(dirname \"$0\")/page.tmp\" \"$(dirname \"$0\")/page\"\n"
                   "mv \"$(dirname \"$0\")/given.tmp\" \"$(dirname \"$0\")/given\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("BROWSER", script.toUtf8());
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            qputenv(name, browserHome_.path().toUtf8());
        }
        qputenv("XDG_DATA_DIRS", browserHome_.path().toUtf8());
        qputenv("XDG_CONFIG_DIRS", browserHome_.path().toUtf8());
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "XDG_SESSION_DESKTOP"}) {
            qunsetenv(name);
        }
    }

    e2e::World world() const {
        return {QString::fromLatin1(rig::Rig::pcInterface),
                [this](const QString &name) {
                    std::vector<std::string> addresses = rig_->pcAddresses(name.toStdString());
                    std::sort(addresses.begin(), addresses.end());
                    return addresses;
                },
                browserHome_.path(),
                rig::Rig::apPageMarker,
                false,
                [this] { return netshClientRuns(); }};
    }

    /// Every address the browser was started with, one per line.
    QByteArray launches() const { return browserFile("launches"); }
    /// The uid of each browser started, one per line.
    QByteArray uids() const { return browserFile("uids"); }

    QByteArray browserFile(const char *name) const {
        QFile file(browserHome_.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir browserHome_;
    std::unique_ptr<rig::Rig> rig_;
    std::unique_ptr<rig::ScopedNamespace> inside_;
};

// Who configures pc0: netsh itself, with or without a NetworkManager beside it, or NM.
struct Desktop {
    const char *name;
    rig::Options options;
    bool networkManagerRunsPc0;
};

void PrintTo(const Desktop &desktop, std::ostream *out) {
    *out << desktop.name;
}

class EndToEndOnDesktops : public EndToEnd, public testing::WithParamInterface<Desktop> {
protected:
    rig::Options options() const override { return GetParam().options; }
};

TEST_P(EndToEndOnDesktops, TypicalRequestFromDhcpToTheAccessPointPageAndBack) {
    e2e::World desktop = world();
    desktop.dhcpByOthers = GetParam().networkManagerRunsPc0;
    e2e::runTypicalRequest(desktop);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, EndToEndOnDesktops,
    testing::Values(Desktop{"netsh_alone", {}, false},
                    Desktop{"network_manager_runs_pc0", {.networkManager = true}, true},
                    Desktop{"network_manager_leaves_pc0_alone",
                            {.networkManager = true, .networkManagerManagesPc0 = false},
                            false}),
    [](const auto &info) { return info.param.name; });

TEST_F(EndToEnd, ListFollowsChangesMadeOutsideTheWindow) {
    ASSERT_EQ(rig_->runInPc({"ip", "address", "add", "10.88.0.1/24", "dev", "pc0"}).status, 0);
    e2e::World outside = world();
    outside.changeFromOutside = [this](const QStringList &ipArguments) {
        std::vector<std::string> argv = {"ip"};
        for (const QString &argument : ipArguments) {
            argv.push_back(argument.toStdString());
        }
        EXPECT_EQ(rig_->runInPc(argv).status, 0) << ipArguments.join(u' ').toStdString();
    };
    e2e::followChangesFromOutside(outside);
}

// Linux refuses blanks in interface names, so the name only carries a letter beyond ASCII.
TEST_F(EndToEnd, InterfaceNameBeyondAsciiReachesNetshIntact) {
    const std::string name = "pé1";
    ASSERT_EQ(
        rig_->runInPc({"ip", "link", "add", name, "type", "veth", "peer", "name", "pépeer"}).status,
        0);
    ASSERT_EQ(rig_->runInPc({"ip", "link", "set", name, "up"}).status, 0);
    e2e::addThroughNetsh(world(), QString::fromStdString(name), "10.78.0.2", "255.255.255.0",
                         "10.78.0.2/24");
}

TEST_F(EndToEnd, AnAddressTypedInOneGoAndEnterReachTheKernel) {
    // pc0 is listed once it holds an address.
    e2e::addThroughNetsh(world(), QString::fromLatin1(rig::Rig::pcInterface), "192.168.188.250",
                         "255.255.255.0", "192.168.188.250/24");
    e2e::typeAnAddressAndEnter(world());
}

// --- An access point that hands out no addresses, as a new or reset one -----------------------

bool onlyLinkLocal(const std::vector<std::string> &addresses) {
    return !addresses.empty() && std::all_of(addresses.begin(), addresses.end(), [](const auto &a) {
        return a.starts_with("169.254.") && a.ends_with("/16");
    });
}

struct WithoutServerScene {
    const char *name;
    rig::Options options;
    /// netsh's own DHCP client is started before the window opens, and waits.
    bool netshClientWaits;
    e2e::WithoutServer expected;
};

bool noIpv4Address(const std::vector<std::string> &addresses) {
    return addresses.empty();
}

void PrintTo(const WithoutServerScene &scene, std::ostream *os) {
    *os << scene.name;
}

const QString NO_ADDRESS_ENTRY = QStringLiteral(R"(pc0 \( no IPv4 address yet \) )");

const WithoutServerScene WITHOUT_SERVER_SCENES[] = {
    {"netsh_alone_no_client",
     {.apDhcpServer = false},
     false,
     {NO_ADDRESS_ENTRY, "Added 192.168.188.250/255.255.255.0 to pc0.", false,
      "Deleted 192.168.188.250 from pc0.", "Switched pc0 to DHCP.", onlyLinkLocal}},
    {"netsh_alone_client_waiting",
     {.apDhcpServer = false},
     true,
     {R"(pc0 \( 169\.254\.[0-9]+\.[0-9]+ \)  \[DHCP\] )",
      "Added 192.168.188.250/255.255.255.0 to pc0; it stays on DHCP.", false,
      "Deleted 192.168.188.250 from pc0, which is on DHCP only again.",
      "pc0 is on DHCP only again: removed 192.168.188.250.", onlyLinkLocal}},
    // The window opens once NM's first attempt has failed at its DHCP timeout, shortened in
    // the profile, and NM tries again.
    {"network_manager_across_its_dhcp_timeout",
     {.networkManager = true,
      .networkManagerDesktopProfile = true,
      .networkManagerDhcpTimeout = 8,
      .apDhcpServer = false},
     false,
     {NO_ADDRESS_ENTRY + R"( \[DHCP\] )",
      "Added 192.168.188.250/255.255.255.0 to pc0; it stays on DHCP.", false,
      "Deleted 192.168.188.250 from pc0, which is on DHCP only again.",
      "pc0 is on DHCP only again: removed 192.168.188.250.", noIpv4Address}},
    {"systemd_networkd_dhcp",
     {.systemdNetworkd = true, .networkdByDhcp = true, .apDhcpServer = false},
     false,
     {NO_ADDRESS_ENTRY + R"((  \[DHCP\] )?)",
      "Could not add 192.168.188.250/255.255.255.0 to pc0: systemd-networkd manages", true}},
};

class EndToEndWithoutServer : public EndToEnd,
                              public testing::WithParamInterface<WithoutServerScene> {
protected:
    rig::Options options() const override { return GetParam().options; }
};

TEST_P(EndToEndWithoutServer, ListedAddIpConnectToApAndSetDhcp) {
    const WithoutServerScene &scene = GetParam();
    if (const std::string reason = rig::networkdUnavailableReason();
        scene.options.systemdNetworkd && !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    if (scene.netshClientWaits) {
        ASSERT_TRUE(netconfig::enableDHCP(netconfig::systemHost(), "pc0").ok);
    }
    const auto nmFailedOnce = [&] {
        return rig_->networkManagerLog().find("(pc0): state change: ip-config -> failed") !=
               std::string::npos;
    };
    if (scene.options.networkManager) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!nmFailedOnce() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(nmFailedOnce()) << "NM did not reach its DHCP timeout";
    }
    e2e::runJobWithoutDhcpServer(world(), scene.expected);
    if (scene.options.networkManager) {
        // NM's own profile is active or activating again, and no profile of netsh's is left.
        const rig::RunResult active =
            rig_->runInPc({"nmcli", "-g", "GENERAL.CONNECTION", "device", "show", "pc0"});
        EXPECT_EQ(active.output, "Wired pc0\n");
        EXPECT_EQ(rig_->runInPc({"nmcli", "-g", "NAME", "connection", "show"})
                      .output.find("Maro AP Configurator"),
                  std::string::npos);
    } else if (!scene.options.systemdNetworkd) {
        EXPECT_TRUE(netshClientRuns()) << "DHCP is not trying again";
    }
}

INSTANTIATE_TEST_SUITE_P(Rig, EndToEndWithoutServer, testing::ValuesIn(WITHOUT_SERVER_SCENES),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Connect to AP tells where the way to the access point ends ------------------------------

struct ReachScene {
    const char *name;
    std::function<void(rig::Rig &)> arrange;
    QStringList clicks;
    QString status;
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

const QStringList CONNECT = {"launchButton"};

const ReachScene REACH_SCENES[] = {
    {"Reachable", addressPc0, CONNECT, "192.168.188.253 answers on pc0."},
    {"ReachableRightAfterAddIp",
     [](rig::Rig &net) {
         inPc(net, {"ip", "addr", "add", "10.9.8.7/16", "dev", "pc0"});
     },
     {"addButton", "launchButton"},
     "192.168.188.253 answers on pc0."},
    {"WebServerStopped",
     [](rig::Rig &net) {
         addressPc0(net);
         net.stopWebServer();
     },
     CONNECT,
     "Something answers at 192.168.188.253 on pc0, but serves no web page: wait for the access "
     "point to start up."},
    {"ApAddressRemoved",
     [](rig::Rig &net) {
         addressPc0(net);
         net.moveApAddress("");
     },
     CONNECT, "Nothing answers at 192.168.188.253 on pc0: is the access point on and plugged in?"},
    {"NoAddressInTheSubnet",
     [](rig::Rig &net) {
         inPc(net, {"ip", "addr", "add", "10.9.8.7/16", "dev", "pc0"});
     },
     CONNECT, "pc0 has no address in 192.168.188.0/24: press Add IP first."},
    {"PeerDown",
     [](rig::Rig &net) {
         addressPc0(net);
         ASSERT_EQ(net.runInAp({"ip", "link", "set", "ap0", "down"}).status, 0);
         // The kernel takes the lost carrier into pc0's operational state a moment later.
         ASSERT_TRUE(QTest::qWaitFor(
             [&] {
                 return net.runInPc({"ip", "-o", "link", "show", "pc0"}).output.find("state UP") ==
                        std::string::npos;
             },
             5000));
     },
     CONNECT, "pc0 has no link: check the cable."},
    {"AnswersOnASecondInterface",
     [](rig::Rig &net) {
         net.addExtraInterfaces(1);
         addressPc0(net);
         inPc(net, {"ip", "addr", "add", "192.168.188.251/24", "dev", "pc1"});
         net.moveApAddress("ap1");
     },
     CONNECT,
     "Nothing answers at 192.168.188.253 on pc0, but it answers on pc1: select pc1 and press "
     "Connect to AP again."},
};

class EndToEndReach : public EndToEnd, public testing::WithParamInterface<ReachScene> {};

TEST_P(EndToEndReach, BrowserOpensAndTheStatusLineTellsWhereTheWayEnds) {
    const ReachScene &scene = GetParam();
    ASSERT_NO_FATAL_FAILURE(scene.arrange(*rig_));
    const e2e::Window window;
    for (const QString &button : scene.clicks) {
        window.click(button.toLatin1().constData());
    }

    EXPECT_TRUE(QTest::qWaitFor([&] { return window.status() == scene.status; }, 10000))
        << window.status().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return launches() == "http://192.168.188.253/\n"; }, 20000))
        << launches().toStdString();
    // For the pictures of each status line, when asked for.
    if (const QByteArray shots = qgetenv("MARO_SCREENSHOT_DIR"); !shots.isEmpty()) {
        const QString file = QDir(QString::fromLocal8Bit(shots))
                                 .filePath(QStringLiteral("reach-%1.png").arg(scene.name));
        EXPECT_TRUE(window.widget()->grab().save(file)) << file.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rig, EndToEndReach, testing::ValuesIn(REACH_SCENES),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Connect to AP opens the page as the user who started the program ----------------------

/// A user made for the test, and removed with it, whose home names the browser stand-in as
/// the handler of web addresses, as a desktop records the default browser.
class TestUser {
public:
    TestUser(const QString &home, const QString &browser)
        : name_("maro-page-" + std::to_string(getpid()) + '-' + std::to_string(++made)) {
        const rig::RunResult made =
            rig::run({"useradd", "--system", "--no-create-home", "--user-group", "--home-dir",
                      home.toStdString(), "--shell", "/usr/sbin/nologin", name_});
        if (made.status != 0) {
            failure_ = "useradd: " + made.output;
            return;
        }
        made_ = true;
        const passwd *entry = getpwnam(name_.c_str());
        if (entry == nullptr) {
            failure_ = "no account for " + name_;
            return;
        }
        uid_ = entry->pw_uid;
        const QDir homeDir(home);
        homeDir.mkpath(QStringLiteral(".config"));
        homeDir.mkpath(QStringLiteral(".local/share/applications"));
        writeFile(homeDir.filePath(QStringLiteral(".config/mimeapps.list")),
                  "[Default Applications]\nx-scheme-handler/http=maro-test-browser.desktop\n");
        writeFile(
            homeDir.filePath(QStringLiteral(".local/share/applications/maro-test-browser.desktop")),
            "[Desktop Entry]\nType=Application\nName=Browser stand-in\nExec=" + browser.toUtf8() +
                " %u\nMimeType=x-scheme-handler/http;\n");
        // The home and the browser's folder above it are the user's.
        const QString folder = QFileInfo(browser).path();
        if (rig::run({"chown", "-R", name_ + ':' + name_, folder.toStdString()}).status != 0) {
            failure_ = "cannot give " + folder.toStdString() + " to " + name_;
        }
    }
    ~TestUser() {
        // Forced, as the browser's last processes may still be ending.
        if (made_) {
            rig::run({"userdel", "--force", name_});
        }
    }
    TestUser(const TestUser &) = delete;
    TestUser &operator=(const TestUser &) = delete;

    /// Empty once the user is ready.
    const std::string &failure() const { return failure_; }
    uid_t uid() const { return uid_; }

private:
    static void writeFile(const QString &path, const QByteArray &text) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(text);
        }
    }

    static inline int made = 0;

    std::string name_;
    std::string failure_;
    bool made_ = false;
    uid_t uid_ = 0;
};

struct Invoker {
    const char *name;
    const char *variable; ///< what names the user to the elevated window; nullptr: root itself
};

void PrintTo(const Invoker &invoker, std::ostream *os) {
    *os << invoker.name;
}

class EndToEndInvoker : public EndToEnd, public testing::WithParamInterface<Invoker> {};

TEST_P(EndToEndInvoker, ThePageOpensAsTheUserWhoStartedTheProgram) {
    const Invoker &invoker = GetParam();
    const TestUser user(browserHome_.filePath(QStringLiteral("home")),
                        browserHome_.filePath(QStringLiteral("browser")));
    ASSERT_EQ(user.failure(), "");
    if (invoker.variable != nullptr) {
        qputenv(invoker.variable, QByteArray::number(user.uid()));
    }
    addressPc0(*rig_);
    const e2e::Window window;
    window.click("launchButton");

    EXPECT_TRUE(QTest::qWaitFor([&] { return launches() == "http://192.168.188.253/\n"; }, 20000))
        << launches().toStdString();
    const uid_t expected = invoker.variable != nullptr ? user.uid() : 0;
    EXPECT_EQ(uids(), QByteArray::number(expected) + '\n');
    // The browser is done with the page, and so with the user, once it has written "given".
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QFile::exists(browserHome_.filePath(QStringLiteral("given"))); }, 20000));
    // The status line tells of a page opened: nothing before the report of the way.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window.status() == QStringLiteral("192.168.188.253 answers on pc0."); },
        10000))
        << window.status().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rig, EndToEndInvoker,
                         testing::Values(Invoker{"pkexec", "PKEXEC_UID"},
                                         Invoker{"sudo", "SUDO_UID"},
                                         Invoker{"root_itself", nullptr}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Connect to AP finds the access point where it does not answer at its address -----------

struct FindScene {
    const char *name; ///< also the picture's name
    std::function<void(rig::Rig &)> arrange;
    QString found;
    QString localAddress;
    QString status;
};

void PrintTo(const FindScene &scene, std::ostream *os) {
    *os << scene.name;
}

const FindScene FIND_SCENES[] = {
    {"found-web-page-in-the-subnet",
     [](rig::Rig &net) {
         addressPc0(net);
         net.moveAccessPoint("192.168.188.1/24");
     },
     "192.168.188.1",
     {},
     "Nothing at 192.168.188.253, but a web page at 192.168.188.1, now in Access Point IP: "
     "press Connect to AP."},
    {"found-several",
     [](rig::Rig &net) {
         addressPc0(net);
         net.moveAccessPoint("192.168.188.20/24");
         ASSERT_EQ(net.runInAp({"ip", "addr", "add", "192.168.188.7/24", "dev", "ap0"}).status, 0);
     },
     "192.168.188.20",
     {},
     "Nothing at 192.168.188.253, but a web page at 192.168.188.20, now in Access Point IP: "
     "press Connect to AP. 1 more found."},
    {"found-in-another-subnet",
     [](rig::Rig &net) {
         addressPc0(net);
         net.moveAccessPoint("192.168.1.1/24");
     },
     "192.168.1.1", "192.168.1.250",
     "Nothing at 192.168.188.253, but 192.168.1.1 answers in another subnet: press Add IP for "
     "192.168.1.250, then Connect to AP."},
};

TEST_F(EndToEnd, NoAccessPointOnTheLinkLeavesTheReportThatNothingAnswers) {
    addressPc0(*rig_);
    rig_->moveApAddress("");
    e2e::connectWhereNothingAnswers(world());
}

class EndToEndFind : public EndToEnd, public testing::WithParamInterface<FindScene> {};

TEST_P(EndToEndFind, TheStatusLineNamesTheFindAndTheNextConnectReachesIt) {
    const FindScene &scene = GetParam();
    ASSERT_NO_FATAL_FAILURE(scene.arrange(*rig_));
    e2e::followTheFind(world(), scene.found, scene.localAddress, scene.status, scene.name);
}

INSTANTIATE_TEST_SUITE_P(Rig, EndToEndFind, testing::ValuesIn(FIND_SCENES), [](const auto &info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

} // namespace

int main(int argc, char *argv[]) {
    testing::InitGoogleTest(&argc, argv);
    // The display connection is made here, in the host's namespace, before the test moves into
    // the rig's: the X server's abstract socket belongs to the host's network namespace.
    QApplication application(argc, argv);
    qputenv("PATH", QByteArray(NETSH_DIR) + ':' + qgetenv("PATH"));
    return RUN_ALL_TESTS();
}
