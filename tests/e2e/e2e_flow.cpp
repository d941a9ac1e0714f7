#include "e2e_flow.h"

#include "browser.h"
#include "netconfig.h"
#include "texts.h"
#include "translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace e2e {

namespace {

// How long a step waits at most for what the window is to show: far beyond what any step takes,
// so that only a fault, never a busy machine, runs it out. A search that would not keep to its
// budget never reports, and runs it out too; how fast Connect to AP reports is measured by
// scripts/bench.
constexpr int EVENT_BOUND_S = 60;

const QString LEASE = QStringLiteral(R"(192\.168\.188\.1(?:[0-4][0-9]|50))");

bool matches(const QString &pattern, const QString &text) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// Waits, keeping the event loop going, until condition holds or the time is up.
bool waitFor(const std::function<bool()> &condition, int seconds) {
    return QTest::qWaitFor(condition, seconds * 1000);
}

// A caption whose field is valid keeps the palette's own text colour.
QColor textColour() {
    return QApplication::palette().color(QPalette::WindowText);
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Window::Window()
    : window_(std::make_unique<maro::MainWindow>(netconfig::systemHost(), maro::openInBrowser)) {
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    // The DHCP marks come with the probes' answers, after the first paint.
    EXPECT_TRUE(waitFor([this] { return !window_->isBusy(); }, EVENT_BOUND_S));
}

template <typename T> T *Window::find(const char *name) const {
    T *widget = window_->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << "no widget " << name;
    return widget;
}

// Clicks and waits until netsh, and the refresh after it, are done.
void Window::click(const char *button) const {
    QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton);
    EXPECT_TRUE(waitFor([this] { return !window_->isBusy(); }, EVENT_BOUND_S)) << button;
}

void Window::typeAndEnter(const char *field, const QString &text) const {
    QLineEdit *edit = find<QLineEdit>(field);
    edit->setFocus();
    edit->selectAll();
    for (const QChar c : text) {
        QTest::keyClick(window_->focusWidget(), c.toLatin1());
    }
    QTest::keyClick(window_->focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(waitFor([this] { return !window_->isBusy(); }, EVENT_BOUND_S)) << field;
}

QString Window::entry() const {
    return find<QRadioButton>("radioButton_1")->text();
}

QRadioButton *Window::entryNamed(const QString &name) const {
    for (QRadioButton *entry : window_->findChildren<QRadioButton *>()) {
        if (entry->text().startsWith(name + u' ')) {
            return entry;
        }
    }
    return nullptr;
}

QString Window::entryOf(const QString &name) const {
    const QRadioButton *entry = entryNamed(name);
    return entry ? entry->text() : QString();
}

void Window::select(const QString &name) const {
    QRadioButton *entry = entryNamed(name);
    ASSERT_NE(entry, nullptr) << "no entry for " << name.toStdString();
    QTest::mouseClick(entry, Qt::LeftButton);
    EXPECT_TRUE(entry->isChecked()) << name.toStdString();
}

bool Window::entryEnabled(const QString &name) const {
    const QRadioButton *entry = entryNamed(name);
    return entry != nullptr && entry->isEnabled();
}

bool Window::entryChecked() const {
    return find<QRadioButton>("radioButton_1")->isChecked();
}

QString Window::status() const {
    return find<QLabel>("statusLabel")->text();
}

QColor Window::colour(const char *label) const {
    return find<QLabel>(label)->palette().color(QPalette::WindowText);
}

QString Window::dottedFields(const char *prefix) const {
    QStringList parts;
    for (int i = 1; i <= 4; ++i) {
        parts.append(
            find<QLineEdit>((QString::fromLatin1(prefix) + QString::number(i)).toLatin1())->text());
    }
    return parts.join(u'.');
}

void runTypicalRequest(const World &world) {
    const netconfig::Host host = netconfig::systemHost();
    const QString name = world.interfaceName;
    const auto kernel = [&] { return world.addresses(name); };
    const auto expectOwnClient = [&] {
        if (world.netshClientRuns) {
            EXPECT_EQ(world.netshClientRuns(), !world.dhcpByOthers);
        }
    };
    // 1. The PC's interface starts on DHCP from the access point's server: netsh's client or,
    // on a desktop, NetworkManager's.
    if (!world.dhcpByOthers) {
        ASSERT_TRUE(netconfig::enableDHCP(host, name).ok);
    }
    ASSERT_TRUE(waitFor(
        [&] {
            // Until the lease comes, the interface has its link-local address only.
            const QStringList addresses = netconfig::getIpAddresses(host, name).first;
            return !addresses.isEmpty() && !addresses.front().startsWith("169.254.");
        },
        EVENT_BOUND_S));
    expectOwnClient();
    const QString lease = netconfig::getIpAddresses(host, name).first.first();
    const std::string leaseWithPrefix = lease.toStdString() + "/24";
    const Window window;
    EXPECT_TRUE(matches(name + " \\( " + LEASE + " \\)  \\[DHCP\\] ", window.entry()))
        << window.entry().toStdString();
    EXPECT_TRUE(window.entryChecked());

    const auto coexistence = [&] { return netconfig::readCoexistence(host, name); };
    ASSERT_EQ(coexistence(), netconfig::Coexistence::Off);

    // 2. Add IP with the defaults: the static address joins the lease, and the interface stays
    // on DHCP with coexistence on.
    window.click("addButton");
    EXPECT_EQ(window.colour("localIpLabel"), textColour());
    EXPECT_EQ(window.colour("localMaskLabel"), textColour());
    EXPECT_TRUE(window.entry().contains(" 192.168.188.250 ")) << window.entry().toStdString();
    EXPECT_TRUE(window.entry().contains(" " + lease + " ")) << window.entry().toStdString();
    EXPECT_TRUE(window.entry().endsWith(netconfig::DHCP_MARK)) << window.entry().toStdString();
    EXPECT_EQ(kernel(), (std::vector<std::string>{leaseWithPrefix, "192.168.188.250/24"}));
    EXPECT_EQ(window.status(),
              "Added 192.168.188.250/255.255.255.0 to " + name + "; it stays on DHCP.");
    EXPECT_EQ(coexistence(), netconfig::Coexistence::On);

    // 3. Connect to AP: the browser is handed the page and fetches it from the access point.
    window.click("launchButton");
    EXPECT_EQ(window.colour("apIpLabel"), textColour());
    const QString given = QDir(world.browserHome).filePath("given");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(given); }, EVENT_BOUND_S))
        << "the browser never ran";
    EXPECT_EQ(readAll(given), "http://192.168.188.253/");
    EXPECT_TRUE(readAll(QDir(world.browserHome).filePath("page")).contains(world.pageMarker));
    const QString reachable = "192.168.188.253 answers on " + name + ".";
    EXPECT_TRUE(waitFor([&] { return window.status() == reachable; }, EVENT_BOUND_S))
        << window.status().toStdString();

    // 4. The same address again: netsh refuses, nothing is lost, the user is told.
    const QString beforeRefusal = window.entry();
    window.click("addButton");
    EXPECT_EQ(window.entry(), beforeRefusal);
    EXPECT_EQ(kernel(), (std::vector<std::string>{leaseWithPrefix, "192.168.188.250/24"}));
    EXPECT_TRUE(window.status().contains("already exists")) << window.status().toStdString();

    // 5. Delete IP of the static address, which leaves DHCP only; then the last address cannot
    // be deleted.
    window.click("deleteButton");
    EXPECT_FALSE(window.entry().contains("192.168.188.250")) << window.entry().toStdString();
    EXPECT_EQ(kernel(), std::vector<std::string>{leaseWithPrefix});
    const QString afterDelete = window.status();
    EXPECT_EQ(afterDelete,
              "Deleted 192.168.188.250 from " + name + ", which is on DHCP only again.");
    EXPECT_EQ(coexistence(), netconfig::Coexistence::Off);
    window.click("deleteButton");
    EXPECT_EQ(kernel(), std::vector<std::string>{leaseWithPrefix});
    EXPECT_NE(window.status(), afterDelete);
    EXPECT_TRUE(window.status().contains("only")) << window.status().toStdString();

    // 6. With a static address beside the lease again, Set DHCP removes it and keeps the lease.
    window.click("addButton");
    ASSERT_EQ(kernel().size(), 2u);
    window.click("dhcpButton");
    EXPECT_EQ(kernel(), std::vector<std::string>{leaseWithPrefix});
    EXPECT_TRUE(matches(name + " \\( " + LEASE + " \\)  \\[DHCP\\] ", window.entry()))
        << window.entry().toStdString();
    EXPECT_EQ(window.status(), name + " is on DHCP only again: removed 192.168.188.250.");
    EXPECT_EQ(coexistence(), netconfig::Coexistence::Off);
    expectOwnClient();
}

void runJobWithoutDhcpServer(const World &world, const WithoutServer &expected) {
    const QString name = world.interfaceName;
    const auto kernel = [&] { return world.addresses(name); };
    const std::vector<std::string> found = kernel();
    const Window window;
    EXPECT_TRUE(matches(expected.listed, window.entryOf(name)))
        << window.entryOf(name).toStdString();
    EXPECT_TRUE(window.entryEnabled(name));
    window.select(name);

    // 1. Add IP with the defaults.
    window.click("addButton");
    if (expected.addRefused) {
        EXPECT_TRUE(window.status().startsWith(expected.added)) << window.status().toStdString();
        EXPECT_EQ(kernel(), found);
        EXPECT_TRUE(matches(expected.listed, window.entryOf(name)))
            << window.entryOf(name).toStdString();
        return;
    }
    EXPECT_EQ(window.status(), expected.added);
    std::vector<std::string> withAdded =
        expected.addTakesFound ? std::vector<std::string>() : found;
    withAdded.push_back("192.168.188.250/24");
    std::sort(withAdded.begin(), withAdded.end());
    EXPECT_EQ(kernel(), withAdded);
    EXPECT_TRUE(window.entryOf(name).contains(" 192.168.188.250 "))
        << window.entryOf(name).toStdString();

    // 2. Connect to AP: the browser fetches the access point's page.
    window.click("launchButton");
    const QString given = QDir(world.browserHome).filePath("given");
    EXPECT_TRUE(waitFor([&] { return readAll(given) == "http://192.168.188.253/"; }, EVENT_BOUND_S))
        << readAll(given).toStdString();
    EXPECT_TRUE(readAll(QDir(world.browserHome).filePath("page")).contains(world.pageMarker));
    const QString reachable = maro::translated(maro::STATUS_REACH_OK).arg("192.168.188.253", name);
    EXPECT_TRUE(waitFor([&] { return window.status() == reachable; }, EVENT_BOUND_S))
        << window.status().toStdString();

    // 3. Delete IP of the added address: the interface is as it was found, even where that
    // leaves it without an IPv4 address. Where the add took what was found, the address stays.
    window.click("deleteButton");
    EXPECT_EQ(window.status(), expected.deleted);
    if (expected.addTakesFound) {
        EXPECT_EQ(kernel(), withAdded);
    } else {
        EXPECT_EQ(kernel(), found);
        EXPECT_TRUE(matches(expected.listed, window.entryOf(name)))
            << window.entryOf(name).toStdString();
        window.click("addButton");
        ASSERT_EQ(kernel(), withAdded);
    }

    // 4. With the address on the interface, Set DHCP leaves nothing of it: DHCP is trying
    // again.
    window.click("dhcpButton");
    EXPECT_EQ(window.status(), expected.backOnDhcp);
    const std::vector<std::string> after = kernel();
    EXPECT_EQ(std::find(after.begin(), after.end(), "192.168.188.250/24"), after.end());
    EXPECT_TRUE(expected.leftAsFound(after)) << testing::PrintToString(after);
}

void followChangesFromOutside(const World &world) {
    const QString name = world.interfaceName;
    const Window window;
    ASSERT_TRUE(window.entryOf(name).startsWith(name + " ( "))
        << window.entryOf(name).toStdString();
    window.select(name);
    const QString before = window.status();

    world.changeFromOutside({"address", "add", "10.88.0.5/24", "dev", name});
    EXPECT_TRUE(
        waitFor([&] { return window.entryOf(name).contains(" 10.88.0.5 "); }, EVENT_BOUND_S))
        << window.entryOf(name).toStdString();
    world.changeFromOutside({"link", "set", name, "down"});
    EXPECT_TRUE(waitFor([&] { return !window.entryEnabled(name); }, EVENT_BOUND_S))
        << "still enabled";
    world.changeFromOutside({"link", "set", name, "up"});
    EXPECT_TRUE(waitFor([&] { return window.entryEnabled(name); }, EVENT_BOUND_S))
        << "still disabled";
    EXPECT_EQ(window.status(), before) << "a refresh after a change is silent";

    // netsh returns with the link-local address the system gives while DHCP is under way.
    window.click("dhcpButton");
    EXPECT_TRUE(waitFor(
        [&] { return matches(name + " \\( " + LEASE + " \\)  \\[DHCP\\] ", window.entryOf(name)); },
        EVENT_BOUND_S))
        << window.entryOf(name).toStdString();
}

void typeAnAddressAndEnter(const World &world) {
    std::vector<std::string> expected = world.addresses(world.interfaceName);
    expected.push_back("192.168.188.251/24");
    std::sort(expected.begin(), expected.end());
    const Window window;
    window.select(world.interfaceName);
    window.typeAndEnter("localIpEntry_1", "192.168.188.251");
    EXPECT_EQ(world.addresses(world.interfaceName), expected);
    EXPECT_TRUE(
        window.status().startsWith("Added 192.168.188.251/255.255.255.0 to " + world.interfaceName))
        << window.status().toStdString();
}

void addThroughNetsh(const World &world, const QString &interfaceName, const QString &address,
                     const QString &mask, const std::string &expected) {
    const hostshell::CommandResult result =
        netconfig::addIpAddress(netconfig::systemHost(), interfaceName, address, mask).result;
    EXPECT_TRUE(result.ok) << result.output.toStdString();
    const std::vector<std::string> now = world.addresses(interfaceName);
    EXPECT_NE(std::find(now.begin(), now.end(), expected), now.end())
        << interfaceName.toStdString() << " lacks " << expected;
}

void followTheFind(const World &world, const QString &found, const QString &localAddress,
                   const QString &status, const QString &shot) {
    const Window window;
    window.click("launchButton");
    ASSERT_TRUE(waitFor([&] { return window.status() == status; }, EVENT_BOUND_S))
        << window.status().toStdString();
    EXPECT_EQ(window.dottedFields("apIpEntry_"), found);
    if (const QByteArray shots = qgetenv("MARO_SCREENSHOT_DIR"); !shots.isEmpty()) {
        const QString file = QDir(QString::fromLocal8Bit(shots)).filePath(shot + ".png");
        EXPECT_TRUE(window.widget()->grab().save(file)) << file.toStdString();
    }
    if (!localAddress.isEmpty()) {
        EXPECT_EQ(window.dottedFields("localIpEntry_"), localAddress);
        window.click("addButton");
        const std::vector<std::string> now = world.addresses(world.interfaceName);
        EXPECT_NE(std::find(now.begin(), now.end(), localAddress.toStdString() + "/24"), now.end())
            << "Add IP did not add " << localAddress.toStdString();
    }

    window.click("launchButton");
    const QString given = QDir(world.browserHome).filePath("given");
    const QByteArray url = "http://" + found.toLatin1() + "/";
    ASSERT_TRUE(waitFor([&] { return readAll(given) == url; }, EVENT_BOUND_S))
        << readAll(given).toStdString();
    EXPECT_TRUE(readAll(QDir(world.browserHome).filePath("page")).contains(world.pageMarker));
    const QString reachable = found + " answers on " + world.interfaceName + ".";
    EXPECT_TRUE(waitFor([&] { return window.status() == reachable; }, EVENT_BOUND_S))
        << window.status().toStdString();
}

void connectWhereNothingAnswers(const World &world) {
    const Window window;
    window.click("launchButton");
    const QString nothing = "Nothing answers at 192.168.188.253 on " + world.interfaceName +
                            ": is the access point on and plugged in?";
    EXPECT_TRUE(waitFor([&] { return window.status() == nothing; }, EVENT_BOUND_S))
        << window.status().toStdString();
}

} // namespace e2e
