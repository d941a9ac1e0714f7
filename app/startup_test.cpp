#include "browser.h"
#include "fake_netsh.h"
#include "mainwindow.h"
#include "resources.h"
#include "startup.h"
#include "test_printers.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace netconfig::fakes;

namespace {

struct Start {
    const char *name;
    bool admin;
    int relaunches;
    int searchPathPreparations;
    bool window;
};

void PrintTo(const Start &c, std::ostream *os) {
    *os << c.name;
}

const Start STARTS[] = {
    {"ElevatedOpensTheWindow", true, 0, 1, true},
    {"NotElevatedAsksOnceAndEnds", false, 1, 0, false},
};

class StartUp : public testing::TestWithParam<Start> {};

/// Calls seen with the first top-level window that gets a paint event.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(std::function<void(QWidget *)> seen) : seen_(std::move(seen)) {}

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow()) {
            seen_(static_cast<QWidget *>(watched));
            seen_ = nullptr;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QWidget *)> seen_;
};

TEST_P(StartUp, ChecksElevationFirst) {
    const Start &c = GetParam();
    FakeNetsh world({{.name = "eth0", .ipv4 = {{"10.1.2.3", "255.255.255.0"}}}});
    int relaunches = 0;
    int searchPathPreparations = 0;
    bool ranElevated = false;
    std::optional<QString> title;
    QList<QSize> iconSizes;
    // Should the window never show up, the event loop still ends and the test fails.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, qApp, &QCoreApplication::quit);

    // Whether the window had its icon already when its first paint came.
    std::optional<bool> iconAtFirstPaint;
    FirstPaintWatch watch(
        [&](QWidget *window) { iconAtFirstPaint = !window->windowIcon().isNull(); });
    qApp->installEventFilter(&watch);

    const maro::Elevation elevation{[&] { return c.admin; }, [&] { ++relaunches; },
                                    [&] { ++searchPathPreparations; }};
    const int status = maro::startUp(elevation, [&] {
        // The children's search path is ready before anything of the window exists.
        EXPECT_EQ(searchPathPreparations, 1);
        ranElevated = true;
        // The icon follows the first paint: the user closes the window once it is there.
        auto *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *window = qobject_cast<maro::MainWindow *>(widget);
                    window != nullptr && window->isVisible() && !window->windowIcon().isNull()) {
                    title = window->windowTitle();
                    iconSizes = window->windowIcon().availableSizes();
                    poll->deleteLater();
                    window->close();
                }
            }
        });
        poll->start(5);
        deadline.start(10000);
        return maro::runWindow(world.host(), [](const QString &) { return true; });
    });
    qApp->removeEventFilter(&watch);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(relaunches, c.relaunches);
    EXPECT_EQ(searchPathPreparations, c.searchPathPreparations);
    EXPECT_EQ(ranElevated, c.window);
    EXPECT_EQ(title.has_value(), c.window);
    EXPECT_EQ(title.value_or(""), c.window ? "Maro AP Configurator V1 - Lumivar by Dravona" : "");
    if (c.window) {
        // The icon file of the build tree, with every size it holds.
        for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(256, 256)}) {
            EXPECT_TRUE(iconSizes.contains(size)) << size.width();
        }
        EXPECT_TRUE(deadline.isActive()) << "the window was closed by the test, not the deadline";
        EXPECT_EQ(iconAtFirstPaint, false) << "the icon is read after the first paint";
    }
}

INSTANTIATE_TEST_SUITE_P(Elevation, StartUp, testing::ValuesIn(STARTS),
                         [](const auto &info) { return std::string(info.param.name); });

// Qt's pixmap cache runs a timer while it holds anything; the running window empties it before
// its event loop waits, so that sitting still it does not wake.
TEST(PixmapCache, IsEmptyOnceTheLoopWaits) {
    QObject window;
    maro::emptyPixmapCacheWhileIdle(&window);
    const QString key = QStringLiteral("maro-test-piece");
    QPixmap piece(8, 8);
    piece.fill(Qt::red);
    ASSERT_TRUE(QPixmapCache::insert(key, piece));
    ASSERT_TRUE(QPixmapCache::find(key, &piece));

    // With nothing due before the quit, the loop waits for it.
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(100), &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(QPixmapCache::find(key, &piece));
}

TEST(ResourcePath, WorkingTreeRunUsesTheCurrentDirectory) {
    if (QDir::cleanPath(QStringLiteral("bin/" MARO_DATA_DIR_FROM_BIN)) == QStringLiteral("bin")) {
        GTEST_SKIP() << "the images sit beside the executable here, so every run finds them there";
    }
    QTemporaryDir tree;
    ASSERT_TRUE(QDir(tree.path()).mkpath("bin"));
    ASSERT_TRUE(QDir(tree.path()).mkpath("D"));
    const QString d = tree.path() + "/D";
    EXPECT_EQ(maro::resourcePathFor(tree.path() + "/bin", d, "maro.ico"),
              QDir::toNativeSeparators(d + "/maro.ico"));
}

TEST(ResourcePath, InstalledRunUsesThePackagesDataDirectory) {
    QTemporaryDir prefix;
    const QString data = QDir::cleanPath(prefix.path() + "/bin/" MARO_DATA_DIR_FROM_BIN);
    ASSERT_TRUE(QDir(prefix.path()).mkpath("bin"));
    ASSERT_TRUE(QDir().mkpath(data));
    EXPECT_EQ(maro::resourcePathFor(prefix.path() + "/bin", prefix.path(), "maro.ico"),
              QDir::toNativeSeparators(data + "/maro.ico"));
}

TEST(ResourcePath, BuildTreeFindsItsImagesFromAnyDirectory) {
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    for (const char *image : {"maro.ico", "maro_logo.png"}) {
        const QString path = maro::resource_path(image);
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).fileName(), image);
    }
    QDir::setCurrent(before);
}

struct Page {
    const char *address;
    const char *url;
};

const Page PAGES[] = {
    {"192.168.188.253", "http://192.168.188.253/"},
    {"::ffff:1.2.3.4", "http://[::ffff:1.2.3.4]/"},
    {"fe80::1", "http://[fe80::1]/"},
};

TEST(BrowserLauncher, OpensTheAccessPointsPageOverHttp) {
    for (const auto &[address, url] : PAGES) {
        EXPECT_EQ(maro::accessPointUrl(address).toString(), url) << address;
    }
}

} // namespace
