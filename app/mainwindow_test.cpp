#include "fake_netsh.h"
#include "mainwindow.h"
#include "test_printers.h"
#include "validation.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPixmap>
#include <QPointer>
#include <QRadioButton>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>

using namespace netconfig::fakes;

inline void PrintTo(const QColor &colour, std::ostream *os) {
    *os << colour.name().toStdString();
}

namespace {

/// How a check left an address row's caption.
enum class Caption { Valid, Refused };

// Longer than the window waits for a burst of changes to pass.
constexpr int SETTLE = 300;
/// How long a test waits at most for something the window is to do: far beyond what it takes,
/// so that only a fault, never a busy machine, runs it out.
constexpr int EVENT_BOUND = 20000;

QList<QStringList> withProbes(QList<QStringList> commands, const QStringList &names) {
    for (const QString &name : names) {
        commands.append(showConfigCommand(name));
    }
    return commands;
}

/// The real window on a fake netsh world, driven by mouse clicks and key strokes.
class WindowTest : public testing::Test {
protected:
    /// Builds and shows the window on these interfaces; host defaults to the fake world's.
    void open(QList<FakeInterface> interfaces, std::optional<netconfig::Host> host = {}) {
        world.interfaces() = std::move(interfaces);
        window = std::make_unique<maro::MainWindow>(host ? *host : world.host(),
                                                    [this](const QString &address) {
                                                        launched.append(address);
                                                        return browserStarts;
                                                    });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The DHCP probes of the start-up reading, started after the first paint.
        ASSERT_TRUE(waitUntilIdle());
        world.clearRecords();
    }

    /// Runs the event loop until the window has finished what it runs.
    bool waitUntilIdle() const {
        return QTest::qWaitFor([this] { return !window->isBusy(); }, EVENT_BOUND);
    }

    template <typename T> T *find(const QString &name) const {
        T *widget = window->findChild<T *>(name);
        if (widget == nullptr) {
            throw std::runtime_error("the window has no " + name.toStdString());
        }
        return widget;
    }

    /// Clicks and waits for whatever the click started to end.
    void click(const QString &button) {
        press(button);
        EXPECT_TRUE(waitUntilIdle()) << button.toStdString();
    }

    /// Clicks and returns at once.
    void press(const QString &button) {
        QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton);
    }

    /// Replaces a field's text the way a user does: select all, delete, type.
    void type(const QString &field, const QString &text) {
        QLineEdit *edit = find<QLineEdit>(field);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    /// Selects a field's text and types text over it as a keyboard does, each key going to the
    /// field that has the cursor by then.
    void typeAcross(const QString &field, const QString &text) {
        QLineEdit *edit = find<QLineEdit>(field);
        edit->setFocus();
        edit->selectAll();
        for (const QChar c : text) {
            QTest::keyClick(window->focusWidget(), c.toLatin1());
        }
    }

    /// Presses Enter in a field.
    void enter(const QString &field) { QTest::keyClick(find<QLineEdit>(field), Qt::Key_Return); }

    QList<QRadioButton *> entries() const {
        QList<QRadioButton *> result;
        while (auto *entry = window->findChild<QRadioButton *>(
                   QStringLiteral("radioButton_%1").arg(result.size() + 1))) {
            result.append(entry);
        }
        return result;
    }

    QStringList entryTexts() const {
        QStringList texts;
        for (const QRadioButton *entry : entries()) {
            texts.append(entry->text());
        }
        return texts;
    }

    QList<bool> entryStates() const {
        QList<bool> states;
        for (const QRadioButton *entry : entries()) {
            states.append(entry->isEnabled());
        }
        return states;
    }

    QColor colour(const QString &label) const {
        return find<QLabel>(label)->palette().color(QPalette::WindowText);
    }

    QString status() const { return find<QLabel>(QStringLiteral("statusLabel"))->text(); }

    /// The four fields named prefix1 to prefix4, joined with dots.
    QString dottedFields(const QString &prefix) const {
        QStringList parts;
        for (int i = 1; i <= 4; ++i) {
            parts.append(find<QLineEdit>(prefix + QString::number(i))->text());
        }
        return parts.join(u'.');
    }

    /// The names of the fake world's interfaces that the list takes, in table order.
    QStringList qualifyingNames() const {
        QStringList names;
        for (const FakeInterface &row : world.interfaces()) {
            // Without an address, an interface qualifies while it is up with a link.
            if (!row.ipv4.isEmpty() || row.up) {
                names.append(row.name);
            }
        }
        return names;
    }

    /// Keeps the event loop going until the status line reads text, or five seconds passed.
    bool statusBecomes(const QString &text) const {
        return QTest::qWaitFor([&] { return status() == text; }, EVENT_BOUND);
    }

    /// Where a widget sits in the window.
    QRect place(const QString &name) const {
        const QWidget *widget = find<QWidget>(name);
        return {widget->mapTo(window.get(), QPoint(0, 0)), widget->size()};
    }

    void TearDown() override { window.reset(); }

    FakeNetsh world;
    QStringList launched;
    bool browserStarts = true;
    std::unique_ptr<maro::MainWindow> window;
    /// A caption that was never checked, or was found valid, has the palette's text colour.
    const QColor untouched = QApplication::palette().color(QPalette::WindowText);

    QColor expected(std::optional<Caption> caption) const {
        return caption == Caption::Refused ? maro::refusedCaptionColour(QApplication::palette())
                                           : untouched;
    }
};

// --- The freshly built window --------------------------------------------------------------

const FakeInterface ETH0{.name = "eth0", .ipv4 = {{"10.1.2.3", "255.255.255.0"}}};

struct FixedText {
    const char *widget;
    const char *text;
};

const FixedText FIXED_TEXTS[] = {
    {"mainText", "Please select the network interface used to connect to the access point:"},
    {"refreshButton", "Refresh"},
    {"radioButtonLabel", "List of available network interfaces:"},
    {"localIpLabel", "Local IP"},
    {"localMaskLabel", "Local Mask"},
    {"apIpLabel", "Access Point IP:"},
    {"addButton", "Add IP"},
    {"deleteButton", "Delete IP"},
    {"dhcpButton", "Set DHCP"},
    {"launchButton", "Connect to AP"},
};

struct AddressRowDefaults {
    const char *fieldPrefix;
    const char *dotPrefix;
    QStringList texts;
};

const AddressRowDefaults ROW_DEFAULTS[] = {
    {"localIpEntry_", "localIpLabel_point_", {"192", "168", "188", "250"}},
    {"localMaskEntry_", "localMaskLabel_point_", {"255", "255", "255", "0"}},
    {"apIpEntry_", "apIpLabel_point_", {"192", "168", "188", "253"}},
};

TEST_F(WindowTest, ShowsItsTitleAndFixedTexts) {
    open({ETH0});
    EXPECT_EQ(window->windowTitle(), "Maro AP Configurator V1 - Lumivar by Dravona");
    for (const auto &[widget, text] : FIXED_TEXTS) {
        const QObject *object = find<QWidget>(widget);
        const QString shown = object->property("text").toString();
        EXPECT_EQ(shown, text) << widget;
    }
    // The font shown: Helvetica where it is installed, otherwise the system's sans-serif in
    // its place (a serif fallback would be a different look), at 11 pt either way.
    QFont sansSerif;
    sansSerif.setStyleHint(QFont::SansSerif);
    const QString expected = QFontDatabase::hasFamily(QStringLiteral("Helvetica"))
                                 ? QStringLiteral("Helvetica")
                                 : QFontInfo(QFont(sansSerif.defaultFamily())).family();
    const QFontInfo heading = find<QLabel>("radioButtonLabel")->fontInfo();
    EXPECT_EQ(heading.family(), expected);
    EXPECT_EQ(heading.pointSize(), 11);
}

TEST_F(WindowTest, AddressRowsReadTheirDefaultsInThreeCharacterFields) {
    open({ETH0});
    for (const AddressRowDefaults &row : ROW_DEFAULTS) {
        for (int i = 0; i < 4; ++i) {
            const QLineEdit *field = find<QLineEdit>(row.fieldPrefix + QString::number(i + 1));
            EXPECT_EQ(field->text(), row.texts.at(i)) << row.fieldPrefix << i + 1;
            EXPECT_TRUE(field->alignment() & Qt::AlignRight) << row.fieldPrefix << i + 1;
            // Three digits fit; a fifth character would not.
            const int digit = field->fontMetrics().horizontalAdvance(u'0');
            const int room = field->contentsRect().width();
            EXPECT_GE(room, 3 * digit) << row.fieldPrefix << i + 1;
            EXPECT_LT(room, 5 * digit) << row.fieldPrefix << i + 1;
        }
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(find<QLabel>(row.dotPrefix + QString::number(i))->text(), ".");
        }
    }
}

TEST_F(WindowTest, LaysOutTheRowsPanelsAndLogo) {
    open({ETH0});
    const std::pair<const char *, const char *> above[] = {
        {"titleFrame", "radioButtonLabel"},
        {"radioButtonLabel", "radioButton_1"},
        {"radioButton_1", "leftFrame"},
        {"localIpFrame", "localMaskFrame"},
        {"localMaskFrame", "localIpButtonsFrame"},
        {"apIpFrame", "apIpButtonsFrame"},
        {"leftFrame", "statusLabel"},
    };
    for (const auto &[upper, lower] : above) {
        EXPECT_LT(place(upper).bottom(), place(lower).top()) << upper << " above " << lower;
    }
    QList<std::pair<QString, QString>> leftOf = {
        {"mainText", "refreshButton"}, {"leftFrame", "rightFrame"},    {"rightFrame", "logoFrame"},
        {"addButton", "deleteButton"}, {"deleteButton", "dhcpButton"},
    };
    for (const auto &[caption, fieldPrefix, dotPrefix] :
         {std::tuple{"localIpLabel", "localIpEntry_", "localIpLabel_point_"},
          std::tuple{"localMaskLabel", "localMaskEntry_", "localMaskLabel_point_"},
          std::tuple{"apIpLabel", "apIpEntry_", "apIpLabel_point_"}}) {
        QString previous = caption;
        for (int i = 1; i <= 4; ++i) {
            const QString field = fieldPrefix + QString::number(i);
            leftOf.append({previous, field});
            previous = dotPrefix + QString::number(i);
            if (i < 4) {
                leftOf.append({field, previous});
            }
        }
    }
    for (const auto &[left, right] : leftOf) {
        EXPECT_LT(place(left).right(), place(right).left())
            << left.toStdString() << " left of " << right.toStdString();
    }
    EXPECT_EQ(place("leftFrame").top(), place("rightFrame").top());
    // Local IP and Local Mask captions are equally wide, so the two rows' fields line up.
    EXPECT_EQ(place("localIpEntry_1").left(), place("localMaskEntry_1").left());
    for (const char *panel : {"leftFrame", "rightFrame"}) {
        const QFrame *frame = find<QFrame>(panel);
        EXPECT_EQ(frame->frameShape(), QFrame::Panel) << panel;
        EXPECT_EQ(frame->frameShadow(), QFrame::Raised) << panel;
        EXPECT_EQ(frame->lineWidth(), 1) << panel;
    }
    // The build tree holds the logo, found whatever the working directory.
    const QPixmap logo = find<QLabel>("logo")->pixmap();
    EXPECT_FALSE(logo.isNull());
    EXPECT_GE(logo.height(), 120);
    EXPECT_LE(logo.height(), 160);
}

// --- Selection rules at start ---------------------------------------------------------------

struct Selection {
    const char *name;
    QList<bool> up;
    int var;
};

void PrintTo(const Selection &c, std::ostream *os) {
    *os << c.name;
}

const Selection SELECTIONS[] = {
    {"SecondWhenFirstIsDown", {false, true, true}, 2},
    {"FirstWhenAllAreUp", {true, true, true}, 1},
    {"FirstDisabledWhenNoneIsUp", {false, false}, 1},
    {"NothingWhenNoInterfaceQualifies", {}, 0},
};

class SelectionRules : public WindowTest, public testing::WithParamInterface<Selection> {};

TEST_P(SelectionRules, PickTheFirstUpInterface) {
    const Selection &c = GetParam();
    QList<FakeInterface> interfaces;
    QStringList texts;
    for (qsizetype i = 0; i < c.up.size(); ++i) {
        const QString name = QStringLiteral("if%1").arg(i + 1);
        const QString address = QStringLiteral("10.0.0.%1").arg(i + 1);
        interfaces.append({.name = name, .up = c.up.at(i), .ipv4 = {{address, "255.0.0.0"}}});
        texts.append(name + " ( " + address + " ) ");
    }
    open(interfaces);

    EXPECT_EQ(window->var(), c.var);
    EXPECT_EQ(entryTexts(), texts);
    EXPECT_EQ(entryStates(), c.up);
    for (qsizetype i = 0; i < entries().size(); ++i) {
        EXPECT_EQ(entries().at(i)->isChecked(), i + 1 == c.var) << "entry " << i + 1;
    }
    if (c.up.isEmpty()) {
        // The heading is followed directly by the panels.
        EXPECT_EQ(find<QWidget>("interfaceSelector")->height(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Start, SelectionRules, testing::ValuesIn(SELECTIONS),
                         [](const auto &info) { return std::string(info.param.name); });

// --- The actions ---------------------------------------------------------------------------

const QList<FakeInterface> ACTION_WORLD = {
    {.name = "eth0",
     .ipv4 = {{"10.1.2.3", "255.255.255.0"}},
     .lease = FakeAddress{"192.168.188.77", "255.255.255.0"}},
    {.name = "wlan0", .ipv4 = {{"192.168.188.250", "255.255.255.0"}, {"10.0.0.5", "255.0.0.0"}}},
};
const QStringList ACTION_NAMES = {"eth0", "wlan0"};
const QStringList ENTRIES_AT_START = {"eth0 ( 10.1.2.3 ) ", "wlan0 ( 192.168.188.250 10.0.0.5 ) "};

struct Action {
    const char *name = "";
    int pick = 0; ///< entry clicked first, 1-based; 0 keeps the start-up selection
    QList<std::pair<QString, QString>> typed = {};
    std::optional<QByteArray> netshFails = {}; ///< output of every address command, made to fail
    const char *button = "";
    QList<QStringList> commands = {}; ///< every netsh run, probes of the refresh included
    QStringList entries = ENTRIES_AT_START;
    std::optional<Caption> localIp = {}, localMask = {}, apIp = {}; ///< nothing: never checked
    QStringList launched = {};
    QString status = {};
    int reads = 0; ///< interface readings when no netsh runs: the access point check's
};

void PrintTo(const Action &c, std::ostream *os) {
    *os << c.name;
}

QList<std::pair<QString, QString>> everyFieldHolds(const QString &text) {
    QList<std::pair<QString, QString>> typed;
    for (const char *prefix : {"localIpEntry_", "localMaskEntry_", "apIpEntry_"}) {
        for (int i = 1; i <= 4; ++i) {
            typed.append({prefix + QString::number(i), text});
        }
    }
    return typed;
}

const Action ACTIONS[] = {
    {.name = "AddWithTheDefaults",
     .button = "addButton",
     .commands =
         withProbes({addAddressCommand("eth0", "192.168.188.250", "255.255.255.0")}, ACTION_NAMES),
     .entries = {"eth0 ( 10.1.2.3 192.168.188.250 ) ", ENTRIES_AT_START.at(1)},
     .localIp = Caption::Valid,
     .localMask = Caption::Valid,
     .status = "Added 192.168.188.250/255.255.255.0 to eth0."},
    {.name = "AddWithField4Emptied",
     .typed = {{"localIpEntry_4", ""}},
     .button = "addButton",
     .localIp = Caption::Refused,
     .status = "Local IP: \"192.168.188.\" is not a valid IP address."},
    {.name = "AddWithANonContiguousMask",
     .typed = {{"localMaskEntry_2", "0"}, {"localMaskEntry_3", "255"}},
     .button = "addButton",
     .localIp = Caption::Valid,
     .localMask = Caption::Refused,
     .status = "Local Mask: \"255.0.255.0\" is not a valid netmask."},
    {.name = "AddWithAnOctetAbove255",
     .typed = {{"localIpEntry_1", "300"},
               {"localIpEntry_2", "1"},
               {"localIpEntry_3", "1"},
               {"localIpEntry_4", "1"}},
     .button = "addButton",
     .localIp = Caption::Refused,
     .status = "Local IP: \"300.1.1.1\" is not a valid IP address."},
    {.name = "AddAnIpv6AddressSpreadOverTheFields",
     .typed = {{"localIpEntry_1", "::ffff:1"},
               {"localIpEntry_2", "2"},
               {"localIpEntry_3", "3"},
               {"localIpEntry_4", "4"}},
     .button = "addButton",
     .commands =
         withProbes({addAddressCommand("eth0", "::ffff:1.2.3.4", "255.255.255.0")}, ACTION_NAMES),
     .entries = {"eth0 ( 10.1.2.3 ::ffff:1.2.3.4 ) ", ENTRIES_AT_START.at(1)},
     .localIp = Caption::Valid,
     .localMask = Caption::Valid,
     .status = "Added ::ffff:1.2.3.4/255.255.255.0 to eth0."},
    {.name = "AddALoopbackAddress",
     .typed = {{"localIpEntry_1", "127"},
               {"localIpEntry_2", "0"},
               {"localIpEntry_3", "0"},
               {"localIpEntry_4", "2"}},
     .button = "addButton",
     .localIp = Caption::Refused,
     .status = "Local IP: 127.0.0.2 is a loopback address, which no network interface can take."},
    {.name = "DeleteALoopbackAddressIsAsked",
     .typed = {{"localIpEntry_1", "127"},
               {"localIpEntry_2", "0"},
               {"localIpEntry_3", "0"},
               {"localIpEntry_4", "2"}},
     .button = "deleteButton",
     .commands = withProbes({}, ACTION_NAMES),
     .localIp = Caption::Valid,
     .status = "Did not delete 127.0.0.2: eth0 has only one address, and the last one is never "
               "deleted."},
    {.name = "AddToThePickedInterfaceThatHasTheAddress",
     .pick = 2,
     .button = "addButton",
     .commands =
         withProbes({addAddressCommand("wlan0", "192.168.188.250", "255.255.255.0")}, ACTION_NAMES),
     .localIp = Caption::Valid,
     .localMask = Caption::Valid,
     .status = "Could not add 192.168.188.250/255.255.255.0 to wlan0: The object already exists."},
    {.name = "DeleteTheOnlyAddress",
     .button = "deleteButton",
     .commands = withProbes({}, ACTION_NAMES),
     .localIp = Caption::Valid,
     .status = "Did not delete 192.168.188.250: eth0 has only one address, and the last one is "
               "never deleted."},
    {.name = "DeleteOneOfTwoAddresses",
     .pick = 2,
     .button = "deleteButton",
     .commands = withProbes({deleteAddressCommand("wlan0", "192.168.188.250")}, ACTION_NAMES),
     .entries = {ENTRIES_AT_START.at(0), "wlan0 ( 10.0.0.5 ) "},
     .localIp = Caption::Valid,
     .status = "Deleted 192.168.188.250 from wlan0."},
    {.name = "DeleteRefusedWithoutAMessage",
     .pick = 2,
     .netshFails = "\r\n",
     .button = "deleteButton",
     .commands = withProbes({deleteAddressCommand("wlan0", "192.168.188.250")}, ACTION_NAMES),
     .localIp = Caption::Valid,
     .status = "Could not delete 192.168.188.250 from wlan0: netsh gave no reason."},
    {.name = "DhcpWithLettersInEveryField",
     .typed = everyFieldHolds("abc"),
     .button = "dhcpButton",
     .commands = withProbes({setDhcpCommand("eth0")}, ACTION_NAMES),
     .entries = {"eth0 ( 192.168.188.77 )  [DHCP] ", ENTRIES_AT_START.at(1)},
     .status = "Switched eth0 to DHCP."},
    {.name = "DhcpRefusedShowsNetshMessageOnOneLine",
     .netshFails =
         "\r\nThe requested operation requires elevation\r\n(Run as administrator).\r\n\r\n",
     .button = "dhcpButton",
     .commands = withProbes({setDhcpCommand("eth0")}, ACTION_NAMES),
     .status = "Could not switch eth0 to DHCP: The requested operation requires elevation (Run "
               "as administrator)."},
    {.name = "ConnectWithTheDefaults",
     .button = "launchButton",
     .apIp = Caption::Valid,
     .launched = {"192.168.188.253"},
     .status = "eth0 has no address in 192.168.188.0/24: press Add IP first.",
     .reads = 1},
    {.name = "ConnectToALoopbackAddress",
     .typed = {{"apIpEntry_1", "127"}},
     .button = "launchButton",
     .apIp = Caption::Valid,
     .launched = {"127.168.188.253"},
     .status = "eth0 has no address in 127.168.188.0/24: press Add IP first.",
     .reads = 1},
    {.name = "ConnectWithAnInvalidAddress",
     .typed = {{"apIpEntry_2", ""}},
     .button = "launchButton",
     .apIp = Caption::Refused,
     .status = "Access Point IP: \"192..188.253\" is not a valid IP address."},
};

class Actions : public WindowTest, public testing::WithParamInterface<Action> {};

TEST_P(Actions, ValidateRunAndReport) {
    const Action &c = GetParam();
    open(ACTION_WORLD);
    if (c.pick > 0) {
        click(QStringLiteral("radioButton_%1").arg(c.pick));
        ASSERT_EQ(window->var(), c.pick);
    }
    for (const auto &[field, text] : c.typed) {
        type(field, text);
        ASSERT_EQ(find<QLineEdit>(field)->text(), text);
    }
    if (c.netshFails) {
        world.failRunsMatching(
            [](const QStringList &command) { return command.value(4) == "address"; },
            *c.netshFails);
    }

    click(c.button);
    EXPECT_TRUE(statusBecomes(c.status)) << status().toStdString();

    EXPECT_EQ(world.commands(), c.commands);
    if (c.commands.isEmpty()) {
        EXPECT_EQ(world.queryCount(), c.reads) << "nothing else is read when nothing runs";
    }
    EXPECT_EQ(entryTexts(), c.entries);
    EXPECT_EQ(colour("localIpLabel"), expected(c.localIp));
    EXPECT_EQ(colour("localMaskLabel"), expected(c.localMask));
    EXPECT_EQ(colour("apIpLabel"), expected(c.apIp));
    EXPECT_EQ(launched, c.launched);
    EXPECT_EQ(status(), c.status);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Clicks, Actions, testing::ValuesIn(ACTIONS),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Typing an address, and Enter -----------------------------------------------------------

TEST_F(WindowTest, AnAddressTypedInOneGoAndEnterAddIt) {
    open(ACTION_WORLD);
    typeAcross("localIpEntry_1", "10.0.0.5");
    EXPECT_EQ(find<QLineEdit>("localIpEntry_4")->text(), "5");
    enter("localIpEntry_4");
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(world.commands(),
              withProbes({addAddressCommand("eth0", "10.0.0.5", "255.255.255.0")}, ACTION_NAMES));
    EXPECT_EQ(status(), "Added 10.0.0.5/255.255.255.0 to eth0.");
}

struct EnterKey {
    const char *name;
    const char *field;
    QList<QStringList> commands;
    QStringList launched;
};

void PrintTo(const EnterKey &c, std::ostream *os) {
    *os << c.name;
}

const EnterKey ENTER_KEYS[] = {
    {"LocalIpAddsTheAddress",
     "localIpEntry_2",
     withProbes({addAddressCommand("eth0", "192.168.188.250", "255.255.255.0")}, ACTION_NAMES),
     {}},
    {"LocalMaskAddsTheAddress",
     "localMaskEntry_4",
     withProbes({addAddressCommand("eth0", "192.168.188.250", "255.255.255.0")}, ACTION_NAMES),
     {}},
    {"AccessPointIpConnects", "apIpEntry_1", {}, {"192.168.188.253"}},
};

class EnterKeys : public WindowTest, public testing::WithParamInterface<EnterKey> {};

TEST_P(EnterKeys, RunTheRowsHandlerOnce) {
    const EnterKey &c = GetParam();
    open(ACTION_WORLD);
    enter(c.field);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(world.commands(), c.commands);
    EXPECT_EQ(launched, c.launched);
}

INSTANTIATE_TEST_SUITE_P(Rows, EnterKeys, testing::ValuesIn(ENTER_KEYS),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WindowTest, AssistiveTechnologyHearsWhatEachPartIs) {
    open({ETH0});
    const std::pair<const char *, QString> NAMES[] = {
        {"localIpEntry_1", "Local IP, part 1 of 4"},
        {"localMaskEntry_3", "Local Mask, part 3 of 4"},
        {"apIpEntry_4", "Access Point IP, part 4 of 4"},
        {"refreshButton", "Refresh"},
        {"addButton", "Add IP"},
        {"deleteButton", "Delete IP"},
        {"dhcpButton", "Set DHCP"},
        {"launchButton", "Connect to AP"},
        {"statusLabel", "Status"},
    };
    const auto nameOf = [this](const char *widget) {
        return QAccessible::queryAccessibleInterface(find<QWidget>(widget))
            ->text(QAccessible::Name);
    };
    for (const auto &[widget, name] : NAMES) {
        EXPECT_EQ(nameOf(widget), name) << widget;
    }
    // The status line's name carries what it says.
    click("refreshButton");
    EXPECT_EQ(nameOf("statusLabel"), "Status: Refreshed the list of network interfaces.");
}

// A Windows without DHCP/static coexistence drops an interface's DHCP lease when an add takes it
// off DHCP; the status line says what was put back and how to return to DHCP.
struct PutBack {
    const char *name;
    bool dhcp;
    bool putBackFails;
    QString entry;
    QString status;
};

void PrintTo(const PutBack &c, std::ostream *os) {
    *os << c.name;
}

const PutBack PUT_BACKS[] = {
    {"FromADhcpInterface", true, false, "eth0 ( 192.168.188.250 10.1.2.3 ) ",
     "Added 192.168.188.250/255.255.255.0 to eth0, which left DHCP: put back 10.1.2.3 as static. "
     "Set DHCP returns eth0 to DHCP when you are done."},
    {"FromAStaticInterface", false, false, "eth0 ( 192.168.188.250 10.1.2.3 ) ",
     "Added 192.168.188.250/255.255.255.0 to eth0 and put back 10.1.2.3, which the add had "
     "removed."},
    {"Refused", true, true, "eth0 ( 192.168.188.250 ) ",
     "Added 192.168.188.250/255.255.255.0 to eth0, but could not put back 10.1.2.3, which the "
     "add had removed: The requested operation requires elevation (Run as administrator)."},
};

class PutBackReports : public WindowTest, public testing::WithParamInterface<PutBack> {};

TEST_P(PutBackReports, SayWhatTheAddDidToTheInterface) {
    const PutBack &c = GetParam();
    QList<FakeInterface> interfaces = ACTION_WORLD;
    interfaces[0].dhcp = c.dhcp;
    interfaces[0].coexistence = std::nullopt;
    open(interfaces);
    world.dropOnNextAdd("eth0", {"10.1.2.3"});
    // On DHCP, the add first asks for coexistence, which this Windows refuses.
    QList<QStringList> commands;
    if (c.dhcp) {
        commands = {showInterfaceCommand("eth0"), setCoexistenceCommand("eth0", true)};
    }
    commands += {addAddressCommand("eth0", "192.168.188.250", "255.255.255.0"),
                 addAddressCommand("eth0", "10.1.2.3", "255.255.255.0")};
    if (c.putBackFails) {
        world.failRun(int(commands.size()) - 1,
                      "The requested operation requires elevation (Run as administrator).\r\n");
    }

    click("addButton");
    EXPECT_TRUE(statusBecomes(c.status)) << status().toStdString();

    EXPECT_EQ(world.commands(), withProbes(commands, ACTION_NAMES));
    EXPECT_EQ(entryTexts(), (QStringList{c.entry, ENTRIES_AT_START.at(1)}));
}

INSTANTIATE_TEST_SUITE_P(Adds, PutBackReports, testing::ValuesIn(PUT_BACKS),
                         [](const auto &info) { return std::string(info.param.name); });

// With coexistence, an add leaves an interface on DHCP; Set DHCP or Delete IP then takes away
// what the add put beside the lease, and coexistence goes back to what it was.
struct BesideLeaseFlow {
    const char *name;
    bool coexistenceBefore;
    const char *undoButton;
    QList<QStringList> addCommands;
    QList<QStringList> undoCommands;
    QString undoStatus;
};

void PrintTo(const BesideLeaseFlow &c, std::ostream *os) {
    *os << c.name;
}

const BesideLeaseFlow BESIDE_LEASE_FLOWS[] = {
    {"SetDhcpTurnsCoexistenceOffAgain",
     false,
     "dhcpButton",
     {showInterfaceCommand("eth0"), setCoexistenceCommand("eth0", true),
      addAddressCommand("eth0", "192.168.188.250", "255.255.255.0")},
     {showAddressesCommand("eth0"), deleteAddressCommand("eth0", "192.168.188.250"),
      setCoexistenceCommand("eth0", false)},
     "eth0 is on DHCP only again: removed 192.168.188.250."},
    {"DeleteIpTurnsCoexistenceOffAgain",
     false,
     "deleteButton",
     {showInterfaceCommand("eth0"), setCoexistenceCommand("eth0", true),
      addAddressCommand("eth0", "192.168.188.250", "255.255.255.0")},
     {deleteAddressCommand("eth0", "192.168.188.250"), setCoexistenceCommand("eth0", false)},
     "Deleted 192.168.188.250 from eth0, which is on DHCP only again."},
    {"CoexistenceThatWasOnStaysOn",
     true,
     "dhcpButton",
     {showInterfaceCommand("eth0"), addAddressCommand("eth0", "192.168.188.250", "255.255.255.0")},
     {showAddressesCommand("eth0"), deleteAddressCommand("eth0", "192.168.188.250")},
     "eth0 is on DHCP only again: removed 192.168.188.250."},
};

class BesideLeaseFlows : public WindowTest, public testing::WithParamInterface<BesideLeaseFlow> {};

TEST_P(BesideLeaseFlows, LeaveTheInterfaceAsItWas) {
    const BesideLeaseFlow &c = GetParam();
    QList<FakeInterface> interfaces = ACTION_WORLD;
    interfaces[0].dhcp = true;
    interfaces[0].coexistence = c.coexistenceBefore;
    open(interfaces);
    const QString onDhcp = "eth0 ( 10.1.2.3 )  [DHCP] ";
    ASSERT_EQ(entryTexts().at(0), onDhcp);

    click("addButton");
    EXPECT_EQ(status(), "Added 192.168.188.250/255.255.255.0 to eth0; it stays on DHCP.");
    EXPECT_EQ(world.commands(), withProbes(c.addCommands, ACTION_NAMES));
    EXPECT_EQ(entryTexts().at(0), "eth0 ( 10.1.2.3 192.168.188.250 )  [DHCP] ");
    EXPECT_TRUE(world.find("eth0")->dhcp);
    world.clearRecords();

    click(c.undoButton);
    EXPECT_EQ(status(), c.undoStatus);
    EXPECT_EQ(world.commands(), withProbes(c.undoCommands, ACTION_NAMES));
    EXPECT_EQ(entryTexts().at(0), onDhcp);
    EXPECT_EQ(world.find("eth0")->coexistence, c.coexistenceBefore);
    EXPECT_TRUE(world.find("eth0")->dhcp);
}

INSTANTIATE_TEST_SUITE_P(Adds, BesideLeaseFlows, testing::ValuesIn(BESIDE_LEASE_FLOWS),
                         [](const auto &info) { return std::string(info.param.name); });

// An access point without a DHCP server: eth0 is up with a link but holds no IPv4 address.
TEST_F(WindowTest, AnInterfaceWithoutAddressIsListedAndLeftAsFoundAfterItsAdd) {
    QList<FakeInterface> interfaces = ACTION_WORLD;
    interfaces[0].ipv4.clear();
    interfaces[0].dhcp = true;
    open(interfaces);
    const QString waiting = "eth0 ( no IPv4 address yet )  [DHCP] ";
    ASSERT_EQ(entryTexts().at(0), waiting);
    EXPECT_EQ(window->var(), 1);

    click("addButton");
    EXPECT_EQ(status(), "Added 192.168.188.250/255.255.255.0 to eth0; it stays on DHCP.");
    EXPECT_EQ(entryTexts().at(0), "eth0 ( 192.168.188.250 )  [DHCP] ");

    click("deleteButton");
    EXPECT_EQ(status(), "Deleted 192.168.188.250 from eth0, which is on DHCP only again.");
    EXPECT_EQ(entryTexts().at(0), waiting);
    EXPECT_EQ(world.find("eth0")->coexistence, false);
}

// A Windows without coexistence takes the adapter off DHCP on an add, and with it the
// autoconfiguration address it had made while DHCP found no server.
TEST_F(WindowTest, AnAutoconfigurationAddressLostOnAnAddIsNotPutBack) {
    QList<FakeInterface> interfaces = ACTION_WORLD;
    interfaces[0].ipv4 = {{"169.254.7.9", "255.255.0.0"}};
    interfaces[0].dhcp = true;
    interfaces[0].coexistence = {};
    open(interfaces);
    world.dropOnNextAdd("eth0", {"169.254.7.9"});

    click("addButton");
    EXPECT_EQ(status(), "Added 192.168.188.250/255.255.255.0 to eth0, which left DHCP: its "
                        "automatic address 169.254.7.9 went and is not put back as static. Set "
                        "DHCP returns eth0 to DHCP when you are done.");
    EXPECT_EQ(world.addresses("eth0"), QStringList{"192.168.188.250"});
    EXPECT_EQ(entryTexts().at(0), "eth0 ( 192.168.188.250 ) ");
}

TEST_F(WindowTest, SetDhcpThatCannotRemoveAnAddressBesideTheLeaseSaysSo) {
    QList<FakeInterface> interfaces = ACTION_WORLD;
    interfaces[0].dhcp = true;
    open(interfaces);
    click("addButton");
    world.failRunsMatching([](const QStringList &command) { return command.value(3) == "delete"; },
                           "Element not found.\r\n");

    click("dhcpButton");
    EXPECT_EQ(status(), "Could not return eth0 to DHCP only: Element not found.");
    EXPECT_EQ(world.find("eth0")->coexistence, true) << "still needed beside the lease";
}

// After a restart the window has added nothing, yet the addresses set by hand beside the lease
// still stand there; coexistence, whose earlier state it cannot know, stays on.
struct RestartedDhcpCase {
    const char *name;
    bool secondDeleteFails;
    QList<QStringList> commands;
    QString status;
};

void PrintTo(const RestartedDhcpCase &c, std::ostream *os) {
    *os << c.name;
}

const RestartedDhcpCase RESTARTED_DHCP_CASES[] = {
    {"RemovesThem",
     false,
     {showAddressesCommand("eth0"), deleteAddressCommand("eth0", "192.168.188.250"),
      deleteAddressCommand("eth0", "10.9.9.9")},
     "eth0 is on DHCP only again: removed 192.168.188.250, 10.9.9.9."},
    {"NamesWhatWentBeforeAFailure",
     true,
     {showAddressesCommand("eth0"), deleteAddressCommand("eth0", "192.168.188.250"),
      deleteAddressCommand("eth0", "10.9.9.9")},
     "Removed 192.168.188.250 from eth0, but could not return eth0 to DHCP only: Element not "
     "found."},
};

class RestartedDhcp : public WindowTest, public testing::WithParamInterface<RestartedDhcpCase> {};

TEST_P(RestartedDhcp, SetDhcpRemovesWhatWasSetByHandBesideTheLease) {
    const RestartedDhcpCase &c = GetParam();
    QList<FakeInterface> interfaces = ACTION_WORLD;
    interfaces[0].dhcp = true;
    interfaces[0].coexistence = true;
    interfaces[0].ipv4.append({{"192.168.188.250", "255.255.255.0"}, {"10.9.9.9", "255.0.0.0"}});
    interfaces[0].manual = {"192.168.188.250", "10.9.9.9"};
    open(interfaces);
    if (c.secondDeleteFails) {
        world.failRunsMatching(
            [](const QStringList &command) {
                return command == deleteAddressCommand("eth0", "10.9.9.9");
            },
            "Element not found.\r\n");
    }

    click("dhcpButton");
    EXPECT_TRUE(statusBecomes(c.status)) << status().toStdString();
    EXPECT_EQ(world.commands(), withProbes(c.commands, ACTION_NAMES));
    EXPECT_EQ(world.find("eth0")->coexistence, true);
    EXPECT_TRUE(world.find("eth0")->dhcp);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestartedDhcp, testing::ValuesIn(RESTARTED_DHCP_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WindowTest, WithoutInterfacesTheAddressActionsDoNothing) {
    open({});
    ASSERT_EQ(window->var(), 0);
    for (const char *button : {"addButton", "deleteButton", "dhcpButton"}) {
        click(button);
        EXPECT_TRUE(world.commands().isEmpty()) << button;
        EXPECT_EQ(world.queryCount(), 0) << button;
        EXPECT_EQ(colour("localIpLabel"), untouched) << button;
        EXPECT_EQ(status(), "There is no network interface to act on.") << button;
    }
}

TEST_F(WindowTest, CommandsRunUnderTheBusyCursor) {
    netconfig::Host host = world.host();
    QList<Qt::CursorShape> cursors;
    const auto cursorNow = [&cursors] {
        const QCursor *cursor = QApplication::overrideCursor();
        cursors.append(cursor != nullptr ? cursor->shape() : Qt::ArrowCursor);
    };
    host.runCommand = [run = host.runCommand, cursorNow](const QStringList &command) {
        cursorNow();
        return run(command);
    };
    // A probe is under the busy cursor from its start to its answer.
    host.startCommand = [start = host.startCommand, cursorNow](const QStringList &command,
                                                               QObject *context,
                                                               netconfig::CommandCallback done) {
        cursorNow();
        start(command, context, [cursorNow, done](hostshell::CommandResult result) {
            cursorNow();
            done(std::move(result));
        });
    };
    open(ACTION_WORLD, host);
    cursors.clear();

    for (const char *button : {"addButton", "deleteButton", "dhcpButton", "refreshButton"}) {
        click(button);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << button;
    }
    // Add, delete and DHCP run their command and a refresh, Refresh its probes alone.
    EXPECT_EQ(cursors.size(), 3 * (1 + 2 * ACTION_NAMES.size()) + 2 * ACTION_NAMES.size());
    EXPECT_EQ(cursors, QList<Qt::CursorShape>(cursors.size(), Qt::WaitCursor));
}

TEST_F(WindowTest, AnUnexpectedErrorEndsOnlyThatAction) {
    netconfig::Host host = world.host();
    host.runCommand = [run = host.runCommand](const QStringList &command) {
        if (command.value(3) == "add") {
            throw std::runtime_error("the adapter table changed");
        }
        return run(command);
    };
    open(ACTION_WORLD, host);

    click("addButton");
    EXPECT_EQ(status(), "Unexpected error: the adapter table changed");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    click("dhcpButton");
    EXPECT_EQ(status(), "Switched eth0 to DHCP.");
    EXPECT_EQ(world.commands().first(), setDhcpCommand("eth0"));
}

// --- Refresh --------------------------------------------------------------------------------

const QList<FakeInterface> REFRESH_WORLD = {
    {.name = "eth0", .ipv4 = {{"10.1.2.3", "255.255.255.0"}}},
    {.name = "wlan0", .ipv4 = {{"192.168.1.20", "255.255.255.0"}}},
    {.name = "usb0", .up = false, .ipv4 = {{"172.16.0.2", "255.255.0.0"}}},
};

struct Refresh {
    const char *name;
    std::function<void(FakeNetsh &)> change;
    QStringList entries;
    QList<bool> enabled;
    QString told = {}; ///< what the refresh itself has to say, beside its report
};

void PrintTo(const Refresh &c, std::ostream *os) {
    *os << c.name;
}

const Refresh REFRESHES[] = {
    {"SelectedInterfaceGoesDown",
     [](FakeNetsh &world) { world.find("eth0")->up = false; },
     {"eth0 ( 10.1.2.3 ) ", "wlan0 ( 192.168.1.20 ) ", "usb0 ( 172.16.0.2 ) "},
     {false, true, false}},
    {"DownInterfaceComesUp",
     [](FakeNetsh &world) { world.find("usb0")->up = true; },
     {"eth0 ( 10.1.2.3 ) ", "wlan0 ( 192.168.1.20 ) ", "usb0 ( 172.16.0.2 ) "},
     {true, true, true}},
    {"InterfaceGainsAnAddress",
     [](FakeNetsh &world) {
         world.find("eth0")->ipv4.append(FakeAddress{"10.9.9.9", "255.0.0.0"});
     },
     {"eth0 ( 10.1.2.3 10.9.9.9 ) ", "wlan0 ( 192.168.1.20 ) ", "usb0 ( 172.16.0.2 ) "},
     {true, true, false}},
    {"NewAdapterAheadOfTheOthersGetsNoEntry",
     [](FakeNetsh &world) {
         world.interfaces().prepend({.name = "eth1", .ipv4 = {{"10.5.5.5", "255.0.0.0"}}});
     },
     {"eth0 ( 10.1.2.3 ) ", "wlan0 ( 192.168.1.20 ) ", "usb0 ( 172.16.0.2 ) "},
     {true, true, false},
     "A new interface, eth1, is there: start the program again to pick it."},
    {"TwoNewAdaptersAreNamedTogether",
     [](FakeNetsh &world) {
         world.interfaces().append({.name = "eth1", .ipv4 = {{"10.5.5.5", "255.0.0.0"}}});
         world.interfaces().append(
             {.name = "eth2", .up = false, .ipv4 = {{"10.6.6.6", "255.0.0.0"}}});
     },
     {"eth0 ( 10.1.2.3 ) ", "wlan0 ( 192.168.1.20 ) ", "usb0 ( 172.16.0.2 ) "},
     {true, true, false},
     "New interfaces, eth1, eth2, are there: start the program again to pick one."},
    {"UnpluggedAdapterShowsNoAddresses",
     [](FakeNetsh &world) { world.removeInterface("eth0"); },
     {"eth0 ( no IPv4 address yet ) ", "wlan0 ( 192.168.1.20 ) ", "usb0 ( 172.16.0.2 ) "},
     {true, true, false}},
    {"InterfaceLosingItsAddressShiftsNoOtherEntry",
     [](FakeNetsh &world) {
         world.find("wlan0")->ipv4.clear();
         world.find("wlan0")->up = false;
     },
     {"eth0 ( 10.1.2.3 ) ", "wlan0 ( no IPv4 address yet ) ", "usb0 ( 172.16.0.2 ) "},
     {true, true, false}},
    // Up with a link, it stays listed and can be picked, for Add IP.
    {"InterfaceLosingItsOnlyAddressKeepsItsEntry",
     [](FakeNetsh &world) { world.find("wlan0")->ipv4.clear(); },
     {"eth0 ( 10.1.2.3 ) ", "wlan0 ( no IPv4 address yet ) ", "usb0 ( 172.16.0.2 ) "},
     {true, true, false}},
};

class Refreshes : public WindowTest, public testing::WithParamInterface<Refresh> {};

TEST_P(Refreshes, RewriteEachEntryForItsOwnInterface) {
    const Refresh &c = GetParam();
    open(REFRESH_WORLD);
    ASSERT_EQ(window->var(), 1);
    c.change(world);

    click("refreshButton");

    EXPECT_EQ(entryTexts(), c.entries);
    EXPECT_EQ(entryStates(), c.enabled);
    EXPECT_EQ(window->var(), 1);
    EXPECT_TRUE(entries().at(0)->isChecked());
    EXPECT_EQ(world.queryCount(), 1) << "one reading of the interfaces";
    EXPECT_EQ(status(), c.told.isEmpty() ? "Refreshed the list of network interfaces." : c.told);
}

// The same changes, told by the system's notification instead of a click: the same refresh,
// once, and silent but for what the reading itself has to tell.
TEST_P(Refreshes, FollowTheSystemWithoutAClick) {
    const Refresh &c = GetParam();
    open(REFRESH_WORLD);
    c.change(world);

    world.announceChange();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !world.commands().isEmpty(); }, EVENT_BOUND))
        << "no refresh after the change";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return entryTexts() == c.entries && entryStates() == c.enabled; }, EVENT_BOUND));
    QTest::qWait(SETTLE);

    EXPECT_EQ(world.commands(), withProbes({}, qualifyingNames()));
    EXPECT_EQ(world.queryCount(), 1) << "one reading of the interfaces";
    EXPECT_EQ(status(), c.told);
    EXPECT_EQ(window->var(), 1);
    EXPECT_FALSE(window->isBusy());
}

INSTANTIATE_TEST_SUITE_P(Clicks, Refreshes, testing::ValuesIn(REFRESHES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WindowTest, BurstOfChangesGivesOneRefresh) {
    open(REFRESH_WORLD);
    // Told before the window handles any of them: all of them within one burst, however slow
    // the machine.
    for (int i = 1; i <= 5; ++i) {
        world.find("eth0")->ipv4.append(
            FakeAddress{QStringLiteral("10.9.9.%1").arg(i), "255.0.0.0"});
        world.announceChange();
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return entryTexts().at(0) ==
                   "eth0 ( 10.1.2.3 10.9.9.1 10.9.9.2 10.9.9.3 10.9.9.4 10.9.9.5 ) ";
        },
        EVENT_BOUND));
    // Time for a second refresh, were there one.
    QTest::qWait(3 * SETTLE);

    EXPECT_EQ(world.commands(), withProbes({}, qualifyingNames()));
    EXPECT_EQ(world.queryCount(), 1) << "one reading of the interfaces";
}

TEST_F(WindowTest, QuietSystemCostsNoReadingAndNoProbe) {
    open(REFRESH_WORLD);
    QTest::qWait(4 * SETTLE);
    EXPECT_EQ(world.queryCount(), 0);
    EXPECT_TRUE(world.commands().isEmpty());

    // A notification of something the list does not show is read once and probed never.
    world.find("eth0")->otherRecords.append({netconfig::AddressFamily::IPv6, "fe80::1", "ffff::"});
    world.announceChange();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.queryCount() == 1; }, EVENT_BOUND));
    // Time for a probe, were there one.
    QTest::qWait(2 * SETTLE);
    EXPECT_EQ(world.queryCount(), 1);
    EXPECT_TRUE(world.commands().isEmpty());
}

TEST_F(WindowTest, NewInterfaceIsNamedOnce) {
    const QString told = "A new interface, eth1, is there: start the program again to pick it.";
    open(REFRESH_WORLD);
    world.interfaces().append({.name = "eth1", .ipv4 = {{"10.5.5.5", "255.0.0.0"}}});
    world.announceChange();
    ASSERT_TRUE(statusBecomes(told));

    click("refreshButton");
    EXPECT_EQ(status(), "Refreshed the list of network interfaces.");
    world.find("eth1")->ipv4.append(FakeAddress{"10.6.6.6", "255.0.0.0"});
    world.find("eth0")->up = false;
    world.announceChange();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !entryStates().at(0); }, EVENT_BOUND));
    EXPECT_EQ(status(), "Refreshed the list of network interfaces.");
    EXPECT_EQ(entries().size(), REFRESH_WORLD.size());
}

// --- The way to the access point, checked after Connect to AP --------------------------------

const QString AP = QStringLiteral("192.168.188.253");
const FakeInterface PC0{.name = "pc0", .ipv4 = {{"192.168.188.250", "255.255.255.0"}}};
const FakeInterface PC1{.name = "pc1", .ipv4 = {{"192.168.188.251", "255.255.255.0"}}};
const FakeInterface OUTSIDE_PC0{.name = "pc0", .ipv4 = {{"10.1.2.3", "255.255.255.0"}}};

struct ReachView {
    const char *name;
    QList<FakeInterface> interfaces;
    FakeAccessPoint accessPoint = {};
    QList<std::pair<QString, QString>> typed = {};
    QStringList clicks = {"launchButton"}; ///< "radioButton_2" picks the second entry
    bool browserStarts = true;
    QString status = {};
    qsizetype probes = 1;                     ///< link probes the check makes
    QList<netconfig::ApCandidate> found = {}; ///< what a search of the link would find
    qsizetype searches = 0;                   ///< searches of the link made
    /// The fields afterwards: Access Point IP, Local IP, Local Mask.
    std::array<QString, 3> fields = {AP, "192.168.188.250", "255.255.255.0"};
};

void PrintTo(const ReachView &c, std::ostream *os) {
    *os << c.name;
}

const ReachView REACH_VIEWS[] = {
    {.name = "NoAddressInTheSubnet",
     .interfaces = {OUTSIDE_PC0},
     .accessPoint = {.address = AP, .answersOn = {"pc0"}},
     .status = "pc0 has no address in 192.168.188.0/24: press Add IP first.",
     .probes = 0},
    {.name = "TheLocalMaskDrawsTheSubnet",
     .interfaces = {OUTSIDE_PC0},
     .typed = {{"localMaskEntry_3", "0"}},
     .status = "pc0 has no address in 192.168.0.0/16: press Add IP first.",
     .probes = 0,
     .fields = {AP, "192.168.188.250", "255.255.0.0"}},
    {.name = "AnInvalidLocalMaskGivesWayToTheDefault",
     .interfaces = {OUTSIDE_PC0},
     .typed = {{"localMaskEntry_2", "0"}},
     .status = "pc0 has no address in 192.168.188.0/24: press Add IP first.",
     .probes = 0,
     .fields = {AP, "192.168.188.250", "255.0.255.0"}},
    {.name = "NoLink",
     .interfaces = {{.name = "pc0", .up = false, .ipv4 = PC0.ipv4}},
     .accessPoint = {.address = AP, .answersOn = {"pc0"}},
     .status = "pc0 has no link: check the cable.",
     .probes = 0},
    {.name = "NothingAnswersAndTheSearchFindsNothing",
     .interfaces = {PC0},
     .accessPoint = {.address = AP},
     .status = "Nothing answers at 192.168.188.253 on pc0: is the access point on and plugged in?",
     .searches = 1},
    {.name = "TheSearchFindsAWebPageInTheSubnet",
     .interfaces = {PC0},
     .accessPoint = {.address = AP},
     .status = "Nothing at 192.168.188.253, but a web page at 192.168.188.1, now in Access "
               "Point IP: press Connect to AP.",
     .found = {{"192.168.188.1", true}},
     .searches = 1,
     .fields = {"192.168.188.1", "192.168.188.250", "255.255.255.0"}},
    {.name = "TheSearchFindsSomethingWithoutAWebPage",
     .interfaces = {PC0},
     .accessPoint = {.address = AP},
     .status = "Nothing at 192.168.188.253, but 192.168.188.7 answers (no web page yet), now in "
               "Access Point IP: press Connect to AP.",
     .found = {{"192.168.188.7", false}},
     .searches = 1,
     .fields = {"192.168.188.7", "192.168.188.250", "255.255.255.0"}},
    {.name = "TheSearchFindsItInAnotherSubnetAndOffersAFreeLocalAddress",
     .interfaces = {PC0},
     .accessPoint = {.address = AP},
     .typed = {{"localMaskEntry_3", "0"}},
     .status =
         "Nothing at 192.168.188.253, but 192.168.1.1 answers in another subnet: press Add IP "
         "for 192.168.1.250, then Connect to AP.",
     .found = {{"192.168.1.1", false, "192.168.1.250"}},
     .searches = 1,
     .fields = {"192.168.1.1", "192.168.1.250", "255.255.255.0"}},
    {.name = "TheSearchFindsItInASubnetAnotherInterfaceHasAndFillsNothingIn",
     .interfaces = {PC0},
     .accessPoint = {.address = AP},
     .status = "Nothing at 192.168.188.253, but 10.0.0.138 answers in a subnet that pc1 already "
               "has, so nothing was filled in: unplug or disable pc1, then press Connect to AP "
               "again. 1 more found.",
     .found = {{"10.0.0.138", false, {}, "pc1"}, {"192.168.1.1", false, "192.168.1.250"}},
     .searches = 1},
    {.name = "TheSearchNamesHowManyMoreItFound",
     .interfaces = {PC0},
     .accessPoint = {.address = AP},
     .status = "Nothing at 192.168.188.253, but a web page at 192.168.188.20, now in Access "
               "Point IP: press Connect to AP. 2 more found.",
     .found = {{"192.168.188.20", true},
               {"192.168.188.30", false},
               {"192.168.1.1", false, "192.168.1.250"}},
     .searches = 1,
     .fields = {"192.168.188.20", "192.168.188.250", "255.255.255.0"}},
    {.name = "AnswersOnAnotherInterfaceWithoutASearch",
     .interfaces = {PC0, PC1},
     .accessPoint = {.address = AP, .answersOn = {"pc1"}},
     .status = "Nothing answers at 192.168.188.253 on pc0, but it answers on pc1: select pc1 and "
               "press Connect to AP again.",
     .found = {{"192.168.188.1", true}}},
    {.name = "AnswersOnThePickedInterface",
     .interfaces = {PC0, PC1},
     .accessPoint = {.address = AP, .answersOn = {"pc1"}},
     .clicks = {"radioButton_2", "launchButton"},
     .status = "192.168.188.253 answers on pc1."},
    {.name = "AnswersWithoutAWebServer",
     .interfaces = {PC0},
     .accessPoint = {.address = AP, .answersOn = {"pc0"}, .webServer = false},
     .status = "Something answers at 192.168.188.253 on pc0, but serves no web page: wait for the "
               "access point to start up."},
    {.name = "ReachableWithoutASearch",
     .interfaces = {PC0},
     .accessPoint = {.address = AP, .answersOn = {"pc0"}},
     .status = "192.168.188.253 answers on pc0.",
     .found = {{"192.168.188.1", true}}},
    {.name = "ReachableRightAfterAddIpOnceTheAddressIsUsable",
     .interfaces = {OUTSIDE_PC0},
     .accessPoint = {.address = AP, .answersOn = {"pc0"}, .notReadyProbes = 2},
     .clicks = {"addButton", "launchButton"},
     .status = "192.168.188.253 answers on pc0.",
     .probes = 3},
    {.name = "TheBrowserFailsAndTheCheckStillTells",
     .interfaces = {PC0},
     .accessPoint = {.address = AP, .answersOn = {"pc0"}},
     .browserStarts = false,
     .status = "Could not open a web browser for 192.168.188.253. 192.168.188.253 answers on pc0."},
    {.name = "AnIpv6AccessPointIsOpenedUnchecked",
     .interfaces = {PC0},
     .accessPoint = {.address = AP, .answersOn = {"pc0"}},
     .typed = {{"apIpEntry_1", "::ffff:192"}},
     .status = "Opened ::ffff:192.168.188.253 in the web browser.",
     .probes = 0,
     .fields = {"::ffff:192.168.188.253", "192.168.188.250", "255.255.255.0"}},
};

class Reach : public WindowTest, public testing::WithParamInterface<ReachView> {};

TEST_P(Reach, TheBrowserOpensAndTheStatusLineTellsTheWay) {
    const ReachView &c = GetParam();
    open(c.interfaces);
    world.accessPoint() = c.accessPoint;
    world.searchResult() = c.found;
    browserStarts = c.browserStarts;
    for (const auto &[field, text] : c.typed) {
        type(field, text);
    }
    for (const QString &button : c.clicks) {
        click(button);
    }
    const QString apAddress = find<QLineEdit>("apIpEntry_1")->text() + ".168.188.253";
    EXPECT_EQ(launched, QStringList{apAddress}) << "opened at once, before the check ends";

    EXPECT_TRUE(statusBecomes(c.status)) << status().toStdString();
    // Nothing further arrives later.
    QTest::qWait(50);
    EXPECT_EQ(status(), c.status);
    EXPECT_EQ(world.probeCalls().size(), c.probes);
    EXPECT_EQ(colour("apIpLabel"), untouched);
    EXPECT_EQ(world.searchCalls(),
              QList<FakeSearch>(c.searches, {"pc0", AP, std::chrono::milliseconds(2000)}));
    EXPECT_EQ((std::array<QString, 3>{dottedFields("apIpEntry_"), dottedFields("localIpEntry_"),
                                      dottedFields("localMaskEntry_")}),
              c.fields);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, Reach, testing::ValuesIn(REACH_VIEWS),
                         [](const auto &info) { return std::string(info.param.name); });

/// A probe that stays inside until released or until its deadline, as a silent link does.
struct SlowProbe {
    std::atomic<bool> inside = false;
    std::atomic<int> ended = 0;
    QSemaphore release;

    netconfig::AddressProbe probe() {
        return [this](const QList<netconfig::LinkProbe> &probes, const QString &,
                      std::chrono::steady_clock::time_point deadline) {
            inside = true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            const bool released = release.tryAcquire(1, static_cast<int>(left.count()));
            inside = false;
            ++ended;
            return QList<netconfig::LinkAnswer>(probes.size(),
                                                released ? netconfig::LinkAnswer::WebServer
                                                         : netconfig::LinkAnswer::Silent);
        };
    }
};

/// The window on pc0 with a check of the way to the access point held inside its probe.
class SlowCheck : public WindowTest {
protected:
    void startSlowCheck() {
        netconfig::Host host = world.host();
        host.probeAddress = slow.probe();
        open({PC0}, host);
        click("launchButton");
        ASSERT_TRUE(QTest::qWaitFor([&] { return slow.inside.load(); }, EVENT_BOUND));
    }

    SlowProbe slow;
};

TEST_F(SlowCheck, TheWindowKeepsWorkingWhileItRuns) {
    ASSERT_NO_FATAL_FAILURE(startSlowCheck());
    EXPECT_EQ(launched, QStringList{AP});
    EXPECT_EQ(status(), "Opened 192.168.188.253 in the web browser.");

    // The click has returned with the check still inside its probe: the window takes input.
    type("localIpEntry_4", "251");
    EXPECT_EQ(find<QLineEdit>("localIpEntry_4")->text(), "251");
    click("refreshButton");
    EXPECT_EQ(status(), "Refreshed the list of network interfaces.");
    EXPECT_TRUE(slow.inside) << "the check ended before the window was used";

    // The late outcome does not overwrite what was reported after it started.
    slow.release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow.ended == 1; }, EVENT_BOUND));
    QTest::qWait(100);
    EXPECT_EQ(status(), "Refreshed the list of network interfaces.");

    slow.release.release();
    click("launchButton");
    EXPECT_TRUE(statusBecomes("192.168.188.253 answers on pc0.")) << status().toStdString();
}

TEST_F(SlowCheck, ClosingTheWindowWaitsForIt) {
    ASSERT_NO_FATAL_FAILURE(startSlowCheck());
    window.reset();
    EXPECT_EQ(slow.ended, 1);
    EXPECT_FALSE(slow.inside);
}

/// A search of the link that stays inside until released, or until the window asks it to stop.
struct SlowSearch {
    std::atomic<bool> inside = false;
    std::atomic<bool> stopped = false;
    std::atomic<bool> released = false;

    netconfig::AccessPointSearch search() {
        return [this](const QString &, const QString &, std::chrono::milliseconds,
                      std::stop_token stop) {
            inside = true;
            const QDeadlineTimer limit(30000);
            while (!released && !stop.stop_requested() && !limit.hasExpired()) {
                QThread::msleep(5);
            }
            stopped = stop.stop_requested();
            inside = false;
            return QList<netconfig::ApCandidate>{{"192.168.188.1", true}};
        };
    }
};

/// The window on pc0, where nothing answers at the access point's address, with the search
/// after the check held inside.
class HeldSearch : public WindowTest {
protected:
    void startSearch() {
        netconfig::Host host = world.host();
        host.findAccessPoint = held.search();
        open({PC0}, host);
        world.accessPoint() = {.address = AP};
        click("launchButton");
        ASSERT_TRUE(QTest::qWaitFor([&] { return held.inside.load(); }, EVENT_BOUND));
    }

    SlowSearch held;
};

TEST_F(HeldSearch, ALateFindGivesWayToANewerAction) {
    ASSERT_NO_FATAL_FAILURE(startSearch());
    EXPECT_EQ(launched, QStringList{AP}) << "opened at once, before the search ends";
    click("refreshButton");
    held.released = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held.inside; }, EVENT_BOUND));
    QTest::qWait(100);
    EXPECT_EQ(status(), "Refreshed the list of network interfaces.");
    EXPECT_EQ(dottedFields("apIpEntry_"), AP) << "the late find fills nothing in";
}

TEST_F(HeldSearch, ClosingTheWindowEndsItAtOnce) {
    ASSERT_NO_FATAL_FAILURE(startSearch());
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !held.inside; }, EVENT_BOUND));
    EXPECT_TRUE(held.stopped);
    window.reset();
}

// --- A slow netsh ---------------------------------------------------------------------------
// netsh on Windows can take seconds, above all for "set address ... dhcp". These netsh worlds
// answer only when the test lets them, so the test looks at the window while a command runs.

/// Holds every blocking run that reaches it until opened. Runs come from the window's worker
/// thread; the wait is bounded, so a window that blocked on its command fails the test instead
/// of hanging it.
class Gate {
public:
    void pass() {
        QMutexLocker lock(&mutex_);
        ++arrived_;
        const QDeadlineTimer deadline(30000);
        while (!open_ && !deadline.hasExpired()) {
            opened_.wait(&mutex_, deadline);
        }
    }
    void open() {
        QMutexLocker lock(&mutex_);
        open_ = true;
        opened_.wakeAll();
    }
    int arrived() {
        QMutexLocker lock(&mutex_);
        return arrived_;
    }

private:
    QMutex mutex_;
    QWaitCondition opened_;
    bool open_ = false;
    int arrived_ = 0;
};

/// Counts the paint and move events of the window it watches.
class EventCounter : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        } else if (event->type() == QEvent::Move) {
            ++moves;
        }
        return QObject::eventFilter(watched, event);
    }
    int paints = 0;
    int moves = 0;
};

class SlowNetsh : public WindowTest {
protected:
    /// The fake world's host, with address commands held at the gate and probe answers held
    /// until releaseProbes().
    netconfig::Host slowHost() {
        netconfig::Host host = world.host();
        host.runCommand = [run = host.runCommand, this](const QStringList &command) {
            gate.pass();
            return run(command);
        };
        host.startCommand = [start = host.startCommand, this](const QStringList &command,
                                                              QObject *context,
                                                              netconfig::CommandCallback done) {
            start(command, context,
                  [this, alive = QPointer<QObject>(context), done](hostshell::CommandResult r) {
                      heldProbes.append([alive, done, r] {
                          if (alive) {
                              done(r);
                          }
                      });
                  });
        };
        return host;
    }

    /// Waits until every probe started so far has reached the test, then answers them all.
    void releaseProbes(qsizetype started) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return heldProbes.size() == started; }, EVENT_BOUND));
        const QList<std::function<void()>> answers = std::exchange(heldProbes, {});
        for (const std::function<void()> &answer : answers) {
            answer();
        }
    }

    qsizetype probesStarted() const {
        return std::count_if(world.commands().begin(), world.commands().end(),
                             [](const QStringList &command) { return command.value(3) == "show"; });
    }

    /// Builds and shows the window and answers its start-up probes.
    void openSlow(const QList<FakeInterface> &interfaces) {
        world.interfaces() = interfaces;
        window =
            std::make_unique<maro::MainWindow>(slowHost(), [](const QString &) { return true; });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        releaseProbes(interfaces.size());
        ASSERT_TRUE(waitUntilIdle());
        world.clearRecords();
    }

    /// Whether the window repaints and moves when asked, which takes a running event loop.
    void expectResponsive() {
        EventCounter counter;
        window->installEventFilter(&counter);
        window->update();
        EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, EVENT_BOUND))
            << "no repaint";
        const QPoint target = window->pos() + QPoint(40, 30);
        window->move(target);
        EXPECT_TRUE(QTest::qWaitFor([&] { return counter.moves > 0; }, EVENT_BOUND)) << "no move";
        EXPECT_EQ(window->pos(), target);
        window->removeEventFilter(&counter);
    }

    /// The window while a command runs: busy cursor, status line, no second command.
    void expectBusyWith(const QString &running) {
        EXPECT_TRUE(window->isBusy());
        EXPECT_EQ(status(), running);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        const QList<QStringList> before = world.commands();
        const int arrived = gate.arrived();
        for (const char *button : COMMAND_BUTTONS) {
            EXPECT_FALSE(find<QAbstractButton>(button)->isEnabled()) << button;
            press(button);
        }
        QTest::qWait(20);
        EXPECT_EQ(world.commands(), before) << "a second click started something";
        EXPECT_EQ(gate.arrived(), arrived);
        EXPECT_TRUE(window->isBusy());
    }

    void expectIdle() {
        EXPECT_FALSE(window->isBusy());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        for (const char *button : COMMAND_BUTTONS) {
            EXPECT_TRUE(find<QAbstractButton>(button)->isEnabled()) << button;
        }
    }

    void TearDown() override {
        gate.open();
        WindowTest::TearDown();
    }

    static constexpr const char *COMMAND_BUTTONS[] = {"refreshButton", "addButton", "deleteButton",
                                                      "dhcpButton"};
    Gate gate;
    QList<std::function<void()>> heldProbes;
};

struct SlowAction {
    const char *name;
    int pick;
    const char *button;
    QString running;
    QStringList command;
    QStringList entries;
    QString status;
};

void PrintTo(const SlowAction &c, std::ostream *os) {
    *os << c.name;
}

const SlowAction SLOW_ACTIONS[] = {
    {"Add",
     1,
     "addButton",
     "Adding 192.168.188.250/255.255.255.0 to eth0...",
     addAddressCommand("eth0", "192.168.188.250", "255.255.255.0"),
     {"eth0 ( 10.1.2.3 192.168.188.250 ) ", ENTRIES_AT_START.at(1)},
     "Added 192.168.188.250/255.255.255.0 to eth0."},
    {"Delete",
     2,
     "deleteButton",
     "Deleting 192.168.188.250 from wlan0...",
     deleteAddressCommand("wlan0", "192.168.188.250"),
     {ENTRIES_AT_START.at(0), "wlan0 ( 10.0.0.5 ) "},
     "Deleted 192.168.188.250 from wlan0."},
    {"SetDhcp",
     1,
     "dhcpButton",
     "Switching eth0 to DHCP...",
     setDhcpCommand("eth0"),
     {"eth0 ( 192.168.188.77 )  [DHCP] ", ENTRIES_AT_START.at(1)},
     "Switched eth0 to DHCP."},
};

class SlowActions : public SlowNetsh, public testing::WithParamInterface<SlowAction> {};

TEST_P(SlowActions, WindowStaysResponsiveAndTheResultStillLands) {
    const SlowAction &c = GetParam();
    openSlow(ACTION_WORLD);
    click(QStringLiteral("radioButton_%1").arg(c.pick));

    press(c.button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.arrived() == 1; }, EVENT_BOUND));
    expectResponsive();
    expectBusyWith(c.running);
    EXPECT_EQ(entryTexts(), ENTRIES_AT_START);

    gate.open();
    // The command's refresh probes every interface, all at once.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return probesStarted() == ACTION_NAMES.size(); }, EVENT_BOUND));
    expectBusyWith(c.running);
    releaseProbes(ACTION_NAMES.size());
    ASSERT_TRUE(waitUntilIdle());

    EXPECT_EQ(world.commands(), withProbes({c.command}, ACTION_NAMES));
    EXPECT_EQ(entryTexts(), c.entries);
    EXPECT_EQ(status(), c.status);
    expectIdle();
}

INSTANTIATE_TEST_SUITE_P(Held, SlowActions, testing::ValuesIn(SLOW_ACTIONS),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SlowNetsh, EnterStartsNothingWhileBusy) {
    openSlow(ACTION_WORLD);
    enter("localIpEntry_1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.arrived() == 1; }, EVENT_BOUND));
    enter("localIpEntry_1");
    enter("localMaskEntry_1");
    QTest::qWait(20);
    EXPECT_EQ(gate.arrived(), 1) << "a second add started";

    gate.open();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return probesStarted() == ACTION_NAMES.size(); }, EVENT_BOUND));
    releaseProbes(ACTION_NAMES.size());
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(
        world.commands(),
        withProbes({addAddressCommand("eth0", "192.168.188.250", "255.255.255.0")}, ACTION_NAMES));
}

TEST_F(SlowNetsh, RefreshProbesEveryInterfaceAtOnceAndRewritesWhenAllHaveAnswered) {
    openSlow(REFRESH_WORLD);
    world.find("wlan0")->dhcp = true;
    world.find("usb0")->up = true;

    press("refreshButton");
    EXPECT_EQ(world.commands(), withProbes({}, {"eth0", "wlan0", "usb0"}));
    expectResponsive();
    expectBusyWith("Refreshing the list of network interfaces...");
    EXPECT_EQ(entryStates(), (QList<bool>{true, true, false})) << "rewritten before the answers";

    releaseProbes(3);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(entryTexts(), (QStringList{"eth0 ( 10.1.2.3 ) ", "wlan0 ( 192.168.1.20 )  [DHCP] ",
                                         "usb0 ( 172.16.0.2 ) "}));
    EXPECT_EQ(entryStates(), (QList<bool>{true, true, true}));
    EXPECT_EQ(status(), "Refreshed the list of network interfaces.");
    EXPECT_EQ(world.queryCount(), 1);
    expectIdle();
}

TEST_F(SlowNetsh, ListShowsBeforeTheProbesAnswerAndGetsItsMarksAfter) {
    world.interfaces() = {{.name = "eth0", .ipv4 = {{"10.1.2.3", "255.255.255.0"}}, .dhcp = true},
                          {.name = "wlan0", .ipv4 = {{"192.168.1.20", "255.255.255.0"}}}};
    window = std::make_unique<maro::MainWindow>(slowHost(), [](const QString &) { return true; });
    EXPECT_TRUE(world.commands().isEmpty()) << "no probe before the first paint";
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    EXPECT_EQ(entryTexts(), (QStringList{"eth0 ( 10.1.2.3 ) ", "wlan0 ( 192.168.1.20 ) "}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return probesStarted() == 2; }, EVENT_BOUND));
    expectResponsive();
    expectBusyWith("Asking netsh which interfaces use DHCP...");

    releaseProbes(2);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(entryTexts(), (QStringList{"eth0 ( 10.1.2.3 )  [DHCP] ", "wlan0 ( 192.168.1.20 ) "}));
    EXPECT_EQ(status(), "");
    EXPECT_EQ(world.queryCount(), 1) << "the marks belong to the start-up reading";
    expectIdle();
}

TEST_F(SlowNetsh, ClosingDuringAnAddWaitsUntilItsLostAddressesAreBack) {
    openSlow(ACTION_WORLD);
    world.dropOnNextAdd("eth0", {"10.1.2.3"});

    press("addButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.arrived() == 1; }, EVENT_BOUND));
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(status(), "The window closes as soon as netsh has finished...");
    expectResponsive();

    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, EVENT_BOUND));
    EXPECT_EQ(world.commands(),
              (QList<QStringList>{addAddressCommand("eth0", "192.168.188.250", "255.255.255.0"),
                                  addAddressCommand("eth0", "10.1.2.3", "255.255.255.0")}));
    EXPECT_EQ(world.addresses("eth0"), (QStringList{"192.168.188.250", "10.1.2.3"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(SlowNetsh, NoRefreshFollowsAChangeDuringACommandButOneFollowsIt) {
    openSlow(ACTION_WORLD);
    press("addButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.arrived() == 1; }, EVENT_BOUND));
    // Read by the command's own refresh.
    world.find("wlan0")->up = false;
    world.announceChange();
    QTest::qWait(2 * SETTLE);
    EXPECT_EQ(world.commands(), QList<QStringList>{}) << "a refresh ran beside the command";

    gate.open();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return probesStarted() == ACTION_NAMES.size(); }, EVENT_BOUND));
    // Comes after the command's reading.
    world.find("wlan0")->up = true;
    world.announceChange();
    QTest::qWait(2 * SETTLE);
    EXPECT_EQ(probesStarted(), ACTION_NAMES.size()) << "a refresh ran beside the command's";
    releaseProbes(ACTION_NAMES.size());
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(entryStates(), (QList<bool>{true, false}));
    EXPECT_EQ(status(), "Added 192.168.188.250/255.255.255.0 to eth0.");

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return probesStarted() == 2 * ACTION_NAMES.size(); }, EVENT_BOUND))
        << "no refresh after the command";
    releaseProbes(ACTION_NAMES.size());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return entryStates() == QList<bool>{true, true};
        },
        EVENT_BOUND));
    QTest::qWait(2 * SETTLE);
    EXPECT_EQ(probesStarted(), 2 * ACTION_NAMES.size()) << "more than one refresh after it";
    EXPECT_EQ(status(), "Added 192.168.188.250/255.255.255.0 to eth0.");
    expectIdle();
}

TEST_F(SlowNetsh, ClickOvertakesARefreshAfterAChange) {
    openSlow(REFRESH_WORLD);
    world.find("usb0")->up = true;
    world.announceChange();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heldProbes.size() == 3; }, EVENT_BOUND));
    EXPECT_FALSE(window->isBusy());
    expectIdle();

    world.find("wlan0")->dhcp = true;
    press("refreshButton");
    expectBusyWith("Refreshing the list of network interfaces...");
    // The click's answers first; the earlier round's come late and find their probes gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heldProbes.size() == 6; }, EVENT_BOUND));
    const QList<std::function<void()>> answers = std::exchange(heldProbes, {});
    for (const qsizetype i : {3, 4, 5, 0, 1, 2}) {
        answers.at(i)();
    }
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(entryTexts(), (QStringList{"eth0 ( 10.1.2.3 ) ", "wlan0 ( 192.168.1.20 )  [DHCP] ",
                                         "usb0 ( 172.16.0.2 ) "}));
    EXPECT_EQ(entryStates(), (QList<bool>{true, true, true}));
    EXPECT_EQ(status(), "Refreshed the list of network interfaces.");
    expectIdle();
}

TEST_F(SlowNetsh, ClosingDuringARefreshEndsItsProbesAtOnce) {
    openSlow(REFRESH_WORLD);

    press("refreshButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return heldProbes.size() == 3; }, EVENT_BOUND));
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The answers find their probes gone and change nothing.
    releaseProbes(3);
    EXPECT_EQ(entryTexts(), (QStringList{"eth0 ( 10.1.2.3 ) ", "wlan0 ( 192.168.1.20 ) ",
                                         "usb0 ( 172.16.0.2 ) "}));
}

} // namespace
