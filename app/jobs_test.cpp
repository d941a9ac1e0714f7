#include "default_texts.h"
#include "fake_netsh.h"
#include "jobs.h"
#include "test_printers.h"

#include <QApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

using namespace netconfig::fakes;

namespace {

const QList<FakeInterface> WORLD = {
    {.name = "eth0", .ipv4 = {{"10.1.2.3", "255.255.255.0"}}, .dhcp = true},
    {.name = "wlan0", .ipv4 = {{"192.168.1.20", "255.255.255.0"}}},
};

const QStringList MARKED_INFOS = {"( 10.1.2.3 )  [DHCP] ", "( 192.168.1.20 ) "};

/// The jobs on the fake world, with everything they say and every reading they hand out
/// recorded in order.
class JobsTest : public testing::Test {
protected:
    /// Builds the jobs; host defaults to the fake world's.
    void build(std::optional<netconfig::Host> host = {}) {
        jobs = std::make_unique<maro::Jobs>(host ? *host : world.host());
        QObject::connect(jobs.get(), &maro::Jobs::statusChanged,
                         [this](const QString &text) { said.append(text); });
        QObject::connect(jobs.get(), &maro::Jobs::busyChanged,
                         [this](bool busy) { busyChanges.append(busy); });
        QObject::connect(
            jobs.get(), &maro::Jobs::interfacesRead,
            [this](const netconfig::InterfaceLists &fresh) { read.append(fresh.interfacesInfos); });
        QObject::connect(jobs.get(), &maro::Jobs::closeReady, [this] { ++closesReady; });
    }

    bool waitUntilIdle() const {
        return QTest::qWaitFor([this] { return !jobs->isBusy(); }, 20000);
    }

    /// A host whose address commands wait inside until released, on whichever thread runs them.
    netconfig::Host heldCommands() {
        netconfig::Host host = world.host();
        host.runCommand = [run = host.runCommand, this](const QStringList &command) {
            commandThread = QThread::currentThread();
            inside = true;
            release.tryAcquire(1, 30000);
            return run(command);
        };
        return host;
    }

    /// A host whose probes never answer.
    netconfig::Host silentProbes() {
        netconfig::Host host = world.host();
        host.startCommand = [this](const QStringList &command, QObject *,
                                   netconfig::CommandCallback) { unanswered.append(command); };
        return host;
    }

    void TearDown() override {
        release.release(100);
        jobs.reset();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    FakeNetsh world{WORLD};
    std::unique_ptr<maro::Jobs> jobs;
    QStringList said;
    QList<bool> busyChanges;
    QList<QStringList> read;
    int closesReady = 0;

    QSemaphore release;
    std::atomic<bool> inside = false;
    std::atomic<QThread *> commandThread = nullptr;
    QList<QStringList> unanswered;
};

TEST_F(JobsTest, ACommandRunsOffTheEventThreadThenARefreshAndItsReport) {
    build();
    ASSERT_TRUE(jobs->runCommand("Adding...", [host = heldCommands()] {
        return host.runCommand(addAddressCommand("eth0", DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK)).ok
                   ? QStringLiteral("Added.")
                   : QStringLiteral("Failed.");
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return inside.load(); }, 20000));

    // The event loop goes on while the command is held, and nothing else starts.
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return timerFired; }, 20000));
    EXPECT_NE(commandThread.load(), QThread::currentThread());
    EXPECT_TRUE(jobs->isBusy());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_FALSE(jobs->refresh());
    EXPECT_FALSE(jobs->runCommand("Again...", [] { return QStringLiteral("again"); }));
    EXPECT_EQ(world.queryCount(), 0);

    release.release();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(world.addresses("eth0"), (QStringList{"10.1.2.3", DEFAULT_LOCAL_IP}));
    EXPECT_EQ(world.queryCount(), 1) << "one refresh after the command";
    EXPECT_EQ(read,
              (QList<QStringList>{{withDefaults("( 10.1.2.3 {local} ) "), MARKED_INFOS.at(1)}}));
    EXPECT_EQ(said, (QStringList{"Adding...", "Added."}));
    EXPECT_EQ(busyChanges, (QList<bool>{true, false}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(JobsTest, ARefreshReadsOnceAndProbesEveryInterface) {
    build();
    ASSERT_TRUE(jobs->refresh());
    EXPECT_FALSE(jobs->refresh());
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(world.queryCount(), 1);
    EXPECT_EQ(world.commands(),
              (QList<QStringList>{showConfigCommand("eth0"), showConfigCommand("wlan0")}));
    EXPECT_EQ(read, QList<QStringList>{MARKED_INFOS});
    EXPECT_EQ(said, (QStringList{"Refreshing the list of network interfaces...",
                                 "Refreshed the list of network interfaces."}));
    EXPECT_EQ(busyChanges, (QList<bool>{true, false}));
}

TEST_F(JobsTest, TheStartUpIsBusyAtOnceAndProbesOnlyWhenRun) {
    build();
    jobs->startUp(netconfig::getNetInterfacesUnprobed(world.host()));
    EXPECT_TRUE(jobs->isBusy());
    EXPECT_FALSE(jobs->refresh());
    QTest::qWait(20);
    EXPECT_TRUE(world.commands().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "no cursor before it runs";

    jobs->runStartUp();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(world.queryCount(), 1) << "the marks belong to the start-up reading";
    EXPECT_EQ(read, QList<QStringList>{MARKED_INFOS});
    EXPECT_EQ(said, (QStringList{"Asking netsh which interfaces use DHCP...", ""}));
}

TEST_F(JobsTest, AnUnexpectedErrorInTheCommandEndsTheJobAndIsReported) {
    build();
    ASSERT_TRUE(jobs->runCommand(
        "Adding...", []() -> QString { throw std::runtime_error("the adapter table changed"); }));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(said.last(), "Unexpected error: the adapter table changed");
    EXPECT_TRUE(read.isEmpty());
    EXPECT_EQ(busyChanges, (QList<bool>{true, false}));

    // The next job runs as usual.
    ASSERT_TRUE(jobs->refresh());
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(said.last(), "Refreshed the list of network interfaces.");
}

TEST_F(JobsTest, ACheckHandsItsResultOverUnlessSomethingNewerWasSaid) {
    build();
    QStringList delivered;
    const auto deliver = [&delivered](const QString &found) { delivered.append(found); };

    jobs->check([] { return QStringLiteral("first"); }, deliver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.isEmpty(); }, 20000));
    EXPECT_EQ(delivered, QStringList{"first"});

    // A held check: its result comes after a newer report and is dropped.
    auto held = std::make_shared<QSemaphore>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    jobs->check(
        [held, ended] {
            held->tryAcquire(1, 30000);
            *ended = true;
            return QStringLiteral("late");
        },
        deliver);
    jobs->report("newer");
    held->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended->load(); }, 20000));
    QTest::qWait(50);
    EXPECT_EQ(delivered, QStringList{"first"});

    // A failing check says what went wrong instead.
    jobs->check([]() -> QString { throw std::runtime_error("no socket"); }, deliver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return said.last() != "newer"; }, 20000));
    EXPECT_EQ(said.last(), "Unexpected error: no socket");
    EXPECT_EQ(delivered, QStringList{"first"});
    EXPECT_TRUE(busyChanges.isEmpty()) << "a check is no job";
}

TEST_F(JobsTest, TheJobsWaitForARunningCheckWhenDestroyed) {
    build();
    auto held = std::make_shared<QSemaphore>();
    auto inCheck = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    jobs->check(
        [held, inCheck, ended] {
            *inCheck = true;
            held->tryAcquire(1, 200);
            *ended = true;
            return 0;
        },
        [](int) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return inCheck->load(); }, 20000));
    jobs.reset();
    EXPECT_TRUE(ended->load());
}

TEST_F(JobsTest, ACloseDuringProbesEndsThemAtOnce) {
    build(silentProbes());
    ASSERT_TRUE(jobs->refresh());
    EXPECT_EQ(unanswered.size(), 2);
    const std::stop_token closing = jobs->closing();
    EXPECT_FALSE(closing.stop_requested());
    EXPECT_TRUE(jobs->requestClose());
    EXPECT_TRUE(closing.stop_requested()) << "a check's search ends at once too";
    EXPECT_FALSE(jobs->isBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(busyChanges, (QList<bool>{true, false}));
    EXPECT_EQ(closesReady, 0);
    EXPECT_TRUE(read.isEmpty());
}

TEST_F(JobsTest, ACloseDuringACommandWaitsForItsEndAndSkipsTheRefresh) {
    build();
    ASSERT_TRUE(jobs->runCommand("Adding...", [host = heldCommands()] {
        host.runCommand(addAddressCommand("eth0", DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK));
        return QStringLiteral("Added.");
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return inside.load(); }, 20000));
    EXPECT_FALSE(jobs->requestClose());
    EXPECT_FALSE(jobs->closing().stop_requested()) << "the window stays until the command ends";
    EXPECT_TRUE(jobs->isBusy());
    EXPECT_EQ(said.last(), "The window closes as soon as netsh has finished...");
    EXPECT_EQ(closesReady, 0);

    release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closesReady == 1; }, 20000));
    EXPECT_FALSE(jobs->isBusy());
    EXPECT_EQ(world.addresses("eth0"), (QStringList{"10.1.2.3", DEFAULT_LOCAL_IP}));
    EXPECT_EQ(world.queryCount(), 0);
    EXPECT_TRUE(jobs->requestClose());
    EXPECT_TRUE(jobs->closing().stop_requested());
}

} // namespace
