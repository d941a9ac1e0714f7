#include "mainwindow_test.h"

// The window while netsh works: a command or a probe that takes its time.

namespace {

using namespace window_test;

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
     withDefaults("Adding {local}/{mask} to eth0..."),
     addAddressCommand("eth0", DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK),
     {withDefaults("eth0 ( 10.1.2.3 {local} ) "), ENTRIES_AT_START.at(1)},
     withDefaults("Added {local}/{mask} to eth0.")},
    {"Delete",
     2,
     "deleteButton",
     withDefaults("Deleting {local} from wlan0..."),
     deleteAddressCommand("wlan0", DEFAULT_LOCAL_IP),
     {ENTRIES_AT_START.at(0), "wlan0 ( 10.0.0.5 ) "},
     withDefaults("Deleted {local} from wlan0.")},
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
    EXPECT_EQ(world.commands(),
              withProbes({addAddressCommand("eth0", DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK)},
                         ACTION_NAMES));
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
              (QList<QStringList>{addAddressCommand("eth0", DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK),
                                  addAddressCommand("eth0", "10.1.2.3", "255.255.255.0")}));
    EXPECT_EQ(world.addresses("eth0"), (QStringList{DEFAULT_LOCAL_IP, "10.1.2.3"}));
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
    EXPECT_EQ(status(), withDefaults("Added {local}/{mask} to eth0."));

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
    EXPECT_EQ(status(), withDefaults("Added {local}/{mask} to eth0."));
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
