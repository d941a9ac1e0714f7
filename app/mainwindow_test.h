#pragma once

// The real window on a fake netsh world, as the window tests drive it, and the worlds that
// more than one of them uses.

#include "default_addresses.h"
#include "default_texts.h"
#include "fake_netsh.h"
#include "mainwindow.h"
#include "test_printers.h"
#include "texts.h"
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

inline void PrintTo(const QColor &colour, std::ostream *os) {
    *os << colour.name().toStdString();
}

namespace window_test {

using namespace netconfig::fakes;

/// How a check left an address row's caption.
enum class Caption { Valid, Refused };

// Longer than the window waits for a burst of changes to pass.
inline constexpr int SETTLE = 300;
/// How long a test waits at most for something the window is to do: far beyond what it takes,
/// so that only a fault, never a busy machine, runs it out.
inline constexpr int EVENT_BOUND = 20000;

inline QList<QStringList> withProbes(QList<QStringList> commands, const QStringList &names) {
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

// The address commands' world: eth0, selected at start, with a lease to hand out, and wlan0,
// which holds the default local address beside another.
inline const QList<FakeInterface> ACTION_WORLD = {
    {.name = "eth0",
     .ipv4 = {{"10.1.2.3", "255.255.255.0"}},
     .lease = FakeAddress{"192.168.188.77", "255.255.255.0"}},
    {.name = "wlan0", .ipv4 = {{DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK}, {"10.0.0.5", "255.0.0.0"}}},
};
inline const QStringList ACTION_NAMES = {"eth0", "wlan0"};
inline const QStringList ENTRIES_AT_START = {"eth0 ( 10.1.2.3 ) ",
                                             withDefaults("wlan0 ( {local} 10.0.0.5 ) ")};

// Three interfaces whose entries each refresh rewrites; the last one is down.
inline const QList<FakeInterface> REFRESH_WORLD = {
    {.name = "eth0", .ipv4 = {{"10.1.2.3", "255.255.255.0"}}},
    {.name = "wlan0", .ipv4 = {{"192.168.1.20", "255.255.255.0"}}},
    {.name = "usb0", .up = false, .ipv4 = {{"172.16.0.2", "255.255.0.0"}}},
};

} // namespace window_test
