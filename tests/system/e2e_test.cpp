// The whole job as a user does it, on a real kernel: the real window inside the rig's pc
// namespace, the real interface query, runner and Linux netsh, and the real browser path
// (QDesktopServices, xdg-open, a $BROWSER script that fetches the page with curl).

#include "browser.h"
#include "mainwindow.h"
#include "netconfig.h"
#include "rig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

const QString LEASE = QStringLiteral(R"(192\.168\.188\.1(?:[0-4][0-9]|50))");

// Who configures pc0: netsh itself, with or without a NetworkManager beside it, or NM.
struct Desktop {
    const char *name;
    rig::Options options;
    bool networkManagerRunsPc0;
};

void PrintTo(const Desktop &desktop, std::ostream *out) {
    *out << desktop.name;
}

class EndToEnd : public ::testing::TestWithParam<Desktop> {
protected:
    void SetUp() override {
        if (const std::string reason = rig::unavailableReason(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        if (const std::string reason = rig::networkManagerUnavailableReason();
            GetParam().options.networkManager && !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        ASSERT_TRUE(browserHome_.isValid());
        prepareBrowser();
        rig_ = std::make_unique<rig::Rig>(GetParam().options);
        // The window's netsh runs are children of this process: they ask the rig's bus (or
        // find none), never the host's.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", QByteArray::fromStdString(rig_->busAddress()));
        inside_ = std::make_unique<rig::ScopedNamespace>(rig_->pcNamespace());
    }
    void TearDown() override {
        window_.reset();
        inside_.reset();
        rig_.reset();
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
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

    void openWindow() {
        window_ = std::make_unique<maro::MainWindow>(netconfig::systemHost(), maro::openInBrowser);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    template <typename T> T *find(const char *name) const {
        T *widget = window_->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << "no widget " << name;
        return widget;
    }
    void click(const char *button) {
        QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton);
    }
    QString entry() const { return window_->findChild<QRadioButton *>("radioButton_1")->text(); }
    QString status() const { return find<QLabel>("statusLabel")->text(); }
    QColor colour(const char *label) const {
        return find<QLabel>(label)->palette().color(QPalette::WindowText);
    }
    std::vector<std::string> kernel() const {
        std::vector<std::string> addresses = rig_->pcAddresses();
        std::sort(addresses.begin(), addresses.end());
        return addresses;
    }
    static bool matches(const QString &pattern, const QString &text) {
        return QRegularExpression(QRegularExpression::anchoredPattern(pattern))
            .match(text)
            .hasMatch();
    }
    // Waits, keeping the event loop going, until condition holds or the time is up.
    static bool waitFor(const std::function<bool()> &condition, int seconds) {
        return QTest::qWaitFor(condition, seconds * 1000);
    }

    QTemporaryDir browserHome_;
    std::unique_ptr<rig::Rig> rig_;
    std::unique_ptr<rig::ScopedNamespace> inside_;
    std::unique_ptr<maro::MainWindow> window_;
};

TEST_P(EndToEnd, TypicalRequestFromDhcpToTheAccessPointPageAndBack) {
    const netconfig::Host host = netconfig::systemHost();
    // 1. The PC's interface starts on DHCP from the access point's server: NM's, or netsh's.
    if (!GetParam().networkManagerRunsPc0) {
        ASSERT_TRUE(netconfig::enableDHCP(host, "pc0").ok);
    }
    ASSERT_TRUE(
        waitFor([&] { return !netconfig::getIpAddresses(host, "pc0").first.isEmpty(); }, 30));
    EXPECT_EQ(netshClientRuns(), !GetParam().networkManagerRunsPc0);
    const QString lease = netconfig::getIpAddresses(host, "pc0").first.first();
    openWindow();
    EXPECT_TRUE(matches("pc0 \\( " + LEASE + " \\)  \\[DHCP\\] ", entry()))
        << entry().toStdString();
    EXPECT_TRUE(window_->findChild<QRadioButton *>("radioButton_1")->isChecked());

    // 2. Add IP with the defaults: the static address joins the lease.
    click("addButton");
    EXPECT_EQ(colour("localIpLabel"), QColor(Qt::black));
    EXPECT_EQ(colour("localMaskLabel"), QColor(Qt::black));
    EXPECT_TRUE(entry().contains(" 192.168.188.250 ")) << entry().toStdString();
    EXPECT_TRUE(entry().contains(" " + lease + " ")) << entry().toStdString();
    EXPECT_EQ(kernel(),
              (std::vector<std::string>{lease.toStdString() + "/24", "192.168.188.250/24"}));
    EXPECT_TRUE(status().contains("192.168.188.250")) << status().toStdString();

    // 3. Connect to AP: the browser is handed the page and fetches it from the access point.
    click("launchButton");
    EXPECT_EQ(colour("apIpLabel"), QColor(Qt::black));
    const QString given = browserHome_.filePath("given");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(given); }, 20)) << "the browser never ran";
    QFile givenFile(given);
    ASSERT_TRUE(givenFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(givenFile.readAll(), "http://192.168.188.253/");
    QFile page(browserHome_.filePath("page"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains(rig::Rig::apPageMarker));

    // 4. The same address again: netsh refuses, nothing is lost, the user is told.
    const QString beforeRefusal = entry();
    click("addButton");
    EXPECT_EQ(entry(), beforeRefusal);
    EXPECT_EQ(kernel(),
              (std::vector<std::string>{lease.toStdString() + "/24", "192.168.188.250/24"}));
    EXPECT_TRUE(status().contains("already exists")) << status().toStdString();

    // 5. Delete IP of the static address; then the last address cannot be deleted.
    click("deleteButton");
    EXPECT_FALSE(entry().contains("192.168.188.250")) << entry().toStdString();
    EXPECT_EQ(kernel(), std::vector<std::string>{lease.toStdString() + "/24"});
    const QString afterDelete = status();
    click("deleteButton");
    EXPECT_EQ(kernel(), std::vector<std::string>{lease.toStdString() + "/24"});
    EXPECT_NE(status(), afterDelete);
    EXPECT_TRUE(status().contains("only")) << status().toStdString();

    // 6. With a static address beside the lease again, Set DHCP removes it and keeps the lease.
    click("addButton");
    ASSERT_EQ(kernel().size(), 2u);
    click("dhcpButton");
    EXPECT_EQ(kernel(), std::vector<std::string>{lease.toStdString() + "/24"});
    EXPECT_TRUE(matches("pc0 \\( " + LEASE + " \\)  \\[DHCP\\] ", entry()))
        << entry().toStdString();
    EXPECT_TRUE(status().contains("DHCP")) << status().toStdString();
    EXPECT_EQ(netshClientRuns(), !GetParam().networkManagerRunsPc0);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, EndToEnd,
    testing::Values(Desktop{"netsh_alone", {}, false},
                    Desktop{"network_manager_runs_pc0", {.networkManager = true}, true},
                    Desktop{"network_manager_leaves_pc0_alone",
                            {.networkManager = true, .networkManagerManagesPc0 = false},
                            false}),
    [](const auto &info) { return info.param.name; });

} // namespace

int main(int argc, char *argv[]) {
    testing::InitGoogleTest(&argc, argv);
    // The display connection is made here, in the host's namespace, before the test moves into
    // the rig's: the X server's abstract socket belongs to the host's network namespace.
    QApplication application(argc, argv);
    qputenv("PATH", QByteArray(NETSH_DIR) + ':' + qgetenv("PATH"));
    return RUN_ALL_TESTS();
}
