// The whole job on a real kernel: the window inside the rig's pc namespace, with the real
// browser path (QDesktopServices, xdg-open, a $BROWSER script that fetches the page with curl).

#include "e2e_flow.h"
#include "rig.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string reason = rig::unavailableReason(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        ASSERT_TRUE(browserHome_.isValid());
        prepareBrowser();
        rig_ = std::make_unique<rig::Rig>();
        inside_ = std::make_unique<rig::ScopedNamespace>(rig_->pcNamespace());
    }
    void TearDown() override {
        inside_.reset();
        rig_.reset();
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

    e2e::World world() const {
        return {QString::fromLatin1(rig::Rig::pcInterface),
                [this](const QString &name) {
                    std::vector<std::string> addresses = rig_->pcAddresses(name.toStdString());
                    std::sort(addresses.begin(), addresses.end());
                    return addresses;
                },
                browserHome_.path(), rig::Rig::apPageMarker};
    }

    QTemporaryDir browserHome_;
    std::unique_ptr<rig::Rig> rig_;
    std::unique_ptr<rig::ScopedNamespace> inside_;
};

TEST_F(EndToEnd, TypicalRequestFromDhcpToTheAccessPointPageAndBack) {
    e2e::runTypicalRequest(world());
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

} // namespace

int main(int argc, char *argv[]) {
    testing::InitGoogleTest(&argc, argv);
    // The display connection is made here, in the host's namespace, before the test moves into
    // the rig's: the X server's abstract socket belongs to the host's network namespace.
    QApplication application(argc, argv);
    qputenv("PATH", QByteArray(NETSH_DIR) + ':' + qgetenv("PATH"));
    return RUN_ALL_TESTS();
}
