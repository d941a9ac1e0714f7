#include "toolutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using hostshell::CommandResult;
using Kind = hostshell::CommandResult::Kind;

namespace hostshell {
// GoogleTest finds this through the type's namespace and prints results readably.
void PrintTo(const CommandResult &result, std::ostream *out) {
    *out << "{ok=" << result.ok << ", output=\"" << result.output.toStdString() << "\"}";
}
} // namespace hostshell

namespace {

// What differs between Windows and the others: the command interpreter (cmd.exe or /bin/sh),
// line ends, the hidden-console start-up, and files without POSIX permission bits and with
// symbolic links that need a privilege.
struct Platform {
    const char *pipeline;           ///< prints "a_b" and a line end through a pipe
    const char *exitThree;          ///< ends with status 3
    const char *echoFine;           ///< prints "fine" and a line end
    const char *echoBrokenExitFour; ///< prints "broken" and a line end, ends with status 4
    const char *waitLong;           ///< runs for seconds
    const char *lineEnd;
    bool windows;
};
#ifdef _WIN32
// Whether the process with this id has ended, or ends within wait.
bool processEnds(long pid, std::chrono::milliseconds wait) {
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process) {
        return true;
    }
    const bool ended =
        WaitForSingleObject(process, static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}
// Whether the process with this id has ended and been reaped.
bool processGone(long pid) {
    return processEnds(pid, std::chrono::milliseconds(0));
}
void endProcess(long pid) {
    if (const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid))) {
        TerminateProcess(process, 1);
        CloseHandle(process);
    }
}
// cmd.exe starts every program of its line as a child of its own. The tests' paths hold no
// blanks, and cmd.exe's rules for quotes after /c would take a quoted program apart.
QString lineStartingAChild(const QStringList &command) {
    QStringList native;
    for (const QString &element : command) {
        native << QDir::toNativeSeparators(element);
    }
    return native.join(u' ');
}
constexpr Platform platform{.pipeline = "echo a_b| more",
                            .exitThree = "exit 3",
                            .echoFine = "echo fine",
                            .echoBrokenExitFour = "echo broken& exit 4",
                            .waitLong = "ping -n 5 127.0.0.1 > nul",
                            .lineEnd = "\r\n",
                            .windows = true};
#else
// Whether the process with this id has ended, or ends within wait; it may be a zombie still.
bool processEnds(long pid, std::chrono::milliseconds wait) {
    // Through syscall: Debian 12's <sys/pidfd.h> declares pidfd_open without C linkage.
    const auto process = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (process < 0) {
        return errno == ESRCH;
    }
    pollfd ended{process, POLLIN, 0};
    const bool answered = ::poll(&ended, 1, static_cast<int>(wait.count())) == 1;
    ::close(process);
    return answered;
}
bool processGone(long pid) {
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}
void endProcess(long pid) {
    ::kill(static_cast<pid_t>(pid), SIGKILL);
}
// The shell runs a program in its place when the program is the whole line; the line goes on
// after it here, so that it runs as the shell's child.
QString lineStartingAChild(const QStringList &command) {
    QStringList quoted;
    for (const QString &element : command) {
        quoted << u'\'' + element + u'\'';
    }
    return quoted.join(u' ') + QStringLiteral("; true");
}
constexpr Platform platform{.pipeline = "printf 'a b\\n' | tr ' ' _",
                            .exitThree = "exit 3",
                            .echoFine = "echo fine",
                            .echoBrokenExitFour = "echo broken; exit 4",
                            .waitLong = "sleep 30",
                            .lineEnd = "\n",
                            .windows = false};
#endif

struct Record {
    QtMsgType type;
    QString text;
};

// Collects the log records a runner call makes.
class RecordLog {
public:
    RecordLog() {
        records().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &text) {
                records().push_back({type, text});
            });
    }
    ~RecordLog() { qInstallMessageHandler(previous_); }

    static std::vector<Record> &records() {
        static std::vector<Record> all;
        return all;
    }
    QStringList errors() const {
        QStringList texts;
        for (const Record &record : records()) {
            if (record.type == QtCriticalMsg) {
                texts << record.text;
            }
        }
        return texts;
    }
    qsizetype infos() const {
        return std::count_if(records().begin(), records().end(),
                             [](const Record &r) { return r.type == QtInfoMsg; });
    }

private:
    QtMessageHandler previous_;
};

QStringList child(const QStringList &arguments) {
    return QStringList{QStringLiteral(TESTCHILD_PATH)} + arguments;
}

using std::chrono_literals::operator""ms;

/// The pid the hanging child wrote, or 0.
long recordedPid(const QString &pidFile) {
    QFile recorded(pidFile);
    return recorded.open(QIODevice::ReadOnly) ? recorded.readAll().trimmed().toLong() : 0;
}

/// A time limit and the message of a run it ends.
struct Limit {
    std::chrono::milliseconds time;
    QByteArray message;
};

const Limit LIMITS[] = {
    {300ms, "The command did not finish within 0.3 s and was ended."},
    {3000ms, "The command did not finish within 3 s and was ended."},
    {30000ms, "The command did not finish within 30 s and was ended."},
};

/// Runs a command that starts a child which writes its pid to pidFile and never ends, under
/// each limit of LIMITS in turn, until the child had written its pid when the limit ended it:
/// a busy machine can take longer than a short limit just to start a program, and a child ended
/// before it ran shows nothing of how the limit ends it. Every run must end with its limit's
/// message. The pid, or 0.
long pidEndedByTheLimit(
    const std::function<std::optional<CommandResult>(const QString &pidFile, const Limit &limit)>
        &run) {
    QTemporaryDir scratch;
    EXPECT_TRUE(scratch.isValid());
    for (const Limit &limit : LIMITS) {
        const QString pidFile = scratch.filePath(QString::number(limit.time.count()));
        RecordLog::records().clear();
        EXPECT_EQ(run(pidFile, limit), std::optional(CommandResult{Kind::TimedOut, limit.message}));
        if (const long pid = recordedPid(pidFile); pid > 0) {
            return pid;
        }
    }
    return 0;
}

TEST(SafeSubprocess, MissingProgramGivesTheSystemMessageAndOneOSErrorRecord) {
    RecordLog log;
    const CommandResult result = hostshell::safe_subprocess(QStringList{"/nonexistent/maro-tool"});

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.kind, Kind::NotStarted);
    EXPECT_FALSE(result.output.isEmpty());
    ASSERT_EQ(log.errors().size(), 1);
    EXPECT_TRUE(log.errors()[0].startsWith("OSError")) << log.errors()[0].toStdString();
    EXPECT_EQ(log.errors()[0], "OSError" + QString::fromUtf8(result.output));
    EXPECT_EQ(log.infos(), 1);
}

TEST(SafeSubprocess, NonZeroExitLogsCalledProcessErrorCommandAndOutputInOrder) {
    RecordLog log;
    const CommandResult result = hostshell::safe_subprocess(child({"print", "refused\n", "1"}));

    EXPECT_EQ(result, (CommandResult{Kind::NonZeroExit, "refused\n"}));
    const QStringList errors = log.errors();
    ASSERT_EQ(errors.size(), 3);
    EXPECT_EQ(errors[0], "CalledProcessError");
    EXPECT_TRUE(errors[1].contains("print")) << errors[1].toStdString();
    EXPECT_EQ(errors[2], "refused\n");
}

TEST(SafeSubprocess, SilentSuccessGivesEmptyOutputAndNoErrorRecord) {
    RecordLog log;
    EXPECT_EQ(hostshell::safe_subprocess(child({"print", "", "0"})), (CommandResult{Kind::Ok, ""}));
    EXPECT_TRUE(log.errors().isEmpty());
    EXPECT_EQ(log.infos(), 1);
}

TEST(SafeSubprocess, OutputArrivesAsBytesWithLineEndsUntouched) {
    const QByteArray text = "first\r\nsecond\nno end";
    EXPECT_EQ(hostshell::safe_subprocess(child({"print", QString::fromLatin1(text), "0"})).output,
              text);
}

TEST(SafeSubprocess, ChildReadingStandardInputSeesEndOfFileAtOnce) {
    EXPECT_EQ(hostshell::safe_subprocess(child({"stdin"})),
              (CommandResult{Kind::Ok, "end of input after 0 bytes\n"}));
}

TEST(SafeSubprocess, EveryArgumentReachesTheChildUnchangedAsOneArgument) {
    const QStringList arguments{"Ethernet 2", "本地连接", R"(say "hi")",  "a&b",
                                "a|b",        "-x",       "--name=Wi-Fi", "$HOME",
                                "*",          "",         "back\\slash",  "semi;colon"};
    const CommandResult result = hostshell::safe_subprocess(child(QStringList{"args"} + arguments));

    ASSERT_TRUE(result.ok);
    QByteArray expected;
    for (const QString &argument : arguments) {
        expected += argument.toUtf8() + '\0';
    }
    EXPECT_EQ(result.output, expected);
}

TEST(SafeSubprocess, ChildFloodingBothStreamsFinishesAndStdoutArrivesWhole) {
    constexpr int mebibyte = 1 << 20;
    const CommandResult result =
        hostshell::safe_subprocess(child({"flood", QString::number(mebibyte)}));

    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.output, QByteArray(mebibyte, 'x'));
}

TEST(SafeSubprocess, CommandLineRunsThroughTheCommandInterpreter) {
    EXPECT_EQ(hostshell::safe_subprocess(QString(platform.pipeline)),
              (CommandResult{Kind::Ok, QByteArray("a_b") + platform.lineEnd}));
    EXPECT_FALSE(hostshell::safe_subprocess(QString(platform.exitThree)).ok);
}

TEST(SafeSubprocess, ChildOutlivingTheTimeLimitIsKilledAndReportedAsFailed) {
    RecordLog log;
    const long pid = pidEndedByTheLimit([&log](const QString &pidFile, const Limit &limit) {
        const CommandResult result =
            hostshell::safe_subprocess(child({"hang", pidFile}), limit.time);
        const QStringList errors = log.errors();
        EXPECT_EQ(errors.size(), 3);
        if (errors.size() == 3) {
            EXPECT_EQ(errors[0], "TimeoutExpired");
            EXPECT_TRUE(errors[1].contains("hang")) << errors[1].toStdString();
            EXPECT_EQ(errors[2], QString::fromUtf8(limit.message));
        }
        return std::optional(result);
    });
    ASSERT_GT(pid, 0);
    // Killed and reaped: not even a zombie keeps the pid.
    EXPECT_TRUE(processGone(pid)) << pid;
}

TEST(SafeSubprocess, CommandLineOutlivingTheTimeLimitIsEndedToo) {
    EXPECT_FALSE(
        hostshell::safe_subprocess(QString(platform.waitLong), std::chrono::milliseconds(200)).ok);
}

struct OsTextCase {
    const char *name;
    QByteArray bytes;
    QString text;
};

void PrintTo(const OsTextCase &c, std::ostream *out) {
    *out << c.name;
}

class OsText : public ::testing::TestWithParam<OsTextCase> {};

TEST_P(OsText, DecodesUtf8EscapesOtherBytesAndGivesTheBytesBack) {
    EXPECT_EQ(hostshell::os_text(GetParam().bytes), GetParam().text);
    EXPECT_EQ(hostshell::os_bytes(GetParam().text), GetParam().bytes);
}

QString escaped(std::initializer_list<char16_t> units) {
    QString text;
    for (const char16_t unit : units) {
        text += QChar(unit);
    }
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Names, OsText,
    ::testing::Values(
        OsTextCase{"ascii", "pc0", "pc0"},
        OsTextCase{"utf8", "e\xc3\xa9", QString::fromUtf8("e\xc3\xa9")},
        OsTextCase{"four_byte_utf8", "\xf0\x9f\x93\xb6", QString::fromUtf8("\xf0\x9f\x93\xb6")},
        OsTextCase{"byte_order_mark", "\xef\xbb\xbfpc0", QStringLiteral("\ufeffpc0")},
        OsTextCase{"latin1_byte", "e\xe9", u'e' + escaped({0xdce9})},
        OsTextCase{"truncated_sequence", "\xc3", escaped({0xdcc3})},
        OsTextCase{"overlong_slash", "\xc0\xaf", escaped({0xdcc0, 0xdcaf})},
        OsTextCase{"encoded_surrogate", "\xed\xa0\x80", escaped({0xdced, 0xdca0, 0xdc80})},
        OsTextCase{"beyond_unicode", "\xf4\x90\x80\x80",
                   escaped({0xdcf4, 0xdc90, 0xdc80, 0xdc80})}),
    [](const auto &info) { return info.param.name; });

TEST(ConsoleText, ReadsWhatConsoleBytesWrites) {
    const QString text = QStringLiteral("F\u00fcr p\u00e9"
                                        "1");
    EXPECT_EQ(hostshell::console_text(hostshell::console_bytes(text)), text);
    if (platform.windows) {
        // An OEM code page: one byte a letter.
        EXPECT_EQ(hostshell::console_bytes(text).size(), text.size());
    } else {
        EXPECT_EQ(hostshell::console_bytes(text), text.toUtf8());
    }
}

TEST(SafeSubprocess, ArgumentThatIsNotUtf8ReachesTheChildAsItsBytes) {
    if (platform.windows) {
        GTEST_SKIP() << "arguments are UTF-16 text here, never bytes";
    }
    const QByteArray name("e\xe9", 2);
    const CommandResult result =
        hostshell::safe_subprocess(child({"args", hostshell::os_text(name), "pc0"}));
    EXPECT_EQ(result, (CommandResult{Kind::Ok, name + '\0' + "pc0" + '\0'}));
}

TEST(CallSubprocess, GivesOutputOrTheCommandFollowedByItsOutput) {
    RecordLog log;
    const QString lineEnd = platform.lineEnd;
    EXPECT_EQ(hostshell::call_subprocess(platform.echoFine), "fine" + lineEnd);
    EXPECT_EQ(hostshell::call_subprocess(platform.echoBrokenExitFour),
              QString(platform.echoBrokenExitFour) + " broken" + lineEnd);
    EXPECT_TRUE(RecordLog::records().empty());
}

// --- start_subprocess: the same run, answered through the event loop ---------------------------

/// The event loop start_subprocess answers through; one for the whole test program.
QCoreApplication &application() {
    static int argc = 1;
    static char name[] = "hostshell_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

/// When start_subprocess's limit starts to count, as the test sees it.
enum class LimitCounts {
    FromTheStart,
    /// Only once the child has written a first line: until then no event, the limit's timer
    /// among them, is handled.
    OnceTheChildSpeaks,
};

/// Starts command and runs the event loop until its result arrives or wait has passed.
std::optional<CommandResult> startAndWait(const QStringList &command,
                                          std::chrono::milliseconds limit,
                                          std::chrono::milliseconds wait = 20000ms,
                                          LimitCounts counts = LimitCounts::FromTheStart) {
    application();
    QObject context;
    QEventLoop loop;
    std::optional<CommandResult> result;
    hostshell::start_subprocess(command, limit, &context, [&](CommandResult answer) {
        result = std::move(answer);
        loop.quit();
    });
    if (counts == LimitCounts::OnceTheChildSpeaks) {
        auto *process = context.findChild<QProcess *>();
        if (process == nullptr || !process->waitForReadyRead(static_cast<int>(wait.count()))) {
            return std::nullopt;
        }
    }
    QTimer::singleShot(wait, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
}

struct Started {
    const char *name;
    QStringList command;
};

void PrintTo(const Started &c, std::ostream *os) {
    *os << c.name;
}

const Started STARTED[] = {
    {"Success", child({"print", "first\r\nsecond", "0"})},
    {"SilentSuccess", child({"print", "", "0"})},
    {"NonZeroExit", child({"print", "refused\n", "3"})},
    {"MissingProgram", {"/nonexistent/maro-tool"}},
    {"ArgumentsUnchanged", child({"args", "Ethernet 2", R"(say "hi")", "", "a;b", "$HOME"})},
    {"StandardInputAtEndOfFile", child({"stdin"})},
};

class StartSubprocess : public testing::TestWithParam<Started> {};

TEST_P(StartSubprocess, GivesWhatSafeSubprocessGivesWithTheSameRecords) {
    const Started &c = GetParam();
    RecordLog log;
    const CommandResult blocking = hostshell::safe_subprocess(c.command);
    const std::vector<Record> blockingRecords = RecordLog::records();
    RecordLog::records().clear();

    const std::optional<CommandResult> started = startAndWait(c.command, 20000ms);

    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(*started, blocking);
    ASSERT_EQ(RecordLog::records().size(), blockingRecords.size());
    for (std::size_t i = 0; i < blockingRecords.size(); ++i) {
        EXPECT_EQ(RecordLog::records()[i].type, blockingRecords[i].type) << i;
        EXPECT_EQ(RecordLog::records()[i].text, blockingRecords[i].text) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, StartSubprocess, testing::ValuesIn(STARTED),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StartSubprocessLimit, ChildOutlivingTheTimeLimitIsKilledAndCountsAsFailed) {
    RecordLog log;
    // Far longer than the wait: only the time limit can end it in time.
    const std::optional<CommandResult> result =
        startAndWait(child({"sleep", "60000"}), 100ms, 30000ms);

    ASSERT_TRUE(result.has_value());
    const QByteArray message = "The command did not finish within 0.1 s and was ended.";
    EXPECT_EQ(*result, (CommandResult{Kind::TimedOut, message}));
    ASSERT_EQ(log.errors().size(), 3);
    EXPECT_EQ(log.errors()[0], "TimeoutExpired");
    EXPECT_EQ(log.errors()[2], QString::fromUtf8(message));
}

TEST(StartSubprocessContext, DestroyingTheContextEndsTheChildAndDropsItsResult) {
    application();
    bool answered = false;
    qint64 pid = 0;
    {
        QObject context;
        hostshell::start_subprocess(child({"sleep", "60000"}), 60000ms, &context,
                                    [&](const CommandResult &) { answered = true; });
        auto *process = context.findChild<QProcess *>();
        ASSERT_NE(process, nullptr);
        ASSERT_TRUE(process->waitForReadyRead(20000));
        pid = process->processId();
        ASSERT_GT(pid, 0);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
    // Killed and reaped: no such process is left, not even a zombie.
    EXPECT_TRUE(processGone(static_cast<long>(pid))) << pid;
}

// --- The time limit ends everything the command has started -------------------------------

/// One way of running, under a time limit, a command that starts a child which never ends and
/// writes its pid to pidFile; its result.
struct TreeRun {
    const char *name;
    std::function<std::optional<CommandResult>(const QString &pidFile, const Limit &limit)> run;
};

void PrintTo(const TreeRun &c, std::ostream *os) {
    *os << c.name;
}

const TreeRun TREE_RUNS[] = {
    {"CommandLine",
     [](const QString &pidFile, const Limit &limit) {
         return std::optional(
             hostshell::safe_subprocess(lineStartingAChild(child({"hang", pidFile})), limit.time));
     }},
    {"ArgumentList",
     [](const QString &pidFile, const Limit &limit) {
         return std::optional(
             hostshell::safe_subprocess(child({"spawn", "hang", pidFile}), limit.time));
     }},
    {"Started",
     [](const QString &pidFile, const Limit &limit) {
         // The grandchild says it hangs once its pid is written.
         return startAndWait(child({"spawn", "hang", pidFile}), limit.time, 30000ms,
                             LimitCounts::OnceTheChildSpeaks);
     }},
};

/// Expects the process to end, as it has been killed (the system may take a moment to record
/// it); one still running is ended here, so that a failure leaves nothing behind.
void expectEnded(long pid) {
    const bool ended = processEnds(pid, 10000ms);
    EXPECT_TRUE(ended) << pid;
    if (!ended) {
        endProcess(pid);
    }
}

class TimeLimit : public testing::TestWithParam<TreeRun> {};

TEST_P(TimeLimit, EndsTheProcessesTheChildHasStartedToo) {
    const long pid = pidEndedByTheLimit(GetParam().run);
    ASSERT_GT(pid, 0);
    expectEnded(pid);
}

INSTANTIATE_TEST_SUITE_P(Runs, TimeLimit, testing::ValuesIn(TREE_RUNS),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StartSubprocessContext, DestroyingTheContextEndsWhatTheChildHasStarted) {
    application();
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString pidFile = scratch.filePath("pid");
    {
        QObject context;
        hostshell::start_subprocess(child({"spawn", "hang", pidFile}), 60000ms, &context,
                                    [](const CommandResult &) {});
        auto *process = context.findChild<QProcess *>();
        ASSERT_NE(process, nullptr);
        // The grandchild says it hangs once its pid is written.
        ASSERT_TRUE(process->waitForReadyRead(20000));
    }
    const long pid = recordedPid(pidFile);
    ASSERT_GT(pid, 0);
    expectEnded(pid);
}

TEST(StartSubprocessLimit, LeavesAProcessInASessionOfItsOwnRunning) {
    if (platform.windows) {
        GTEST_SKIP() << "POSIX sessions";
    }
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString pidFile = scratch.filePath("pid");
    // As a command leaves a daemon behind: no longer part of the command that started it. The
    // daemon says it hangs once it runs in its own session and its pid is written.
    const QString line = "setsid -f " + lineStartingAChild(child({"hang", pidFile})) + "; sleep 30";
    const std::optional<CommandResult> result =
        startAndWait({"/bin/sh", "-c", line}, 300ms, 30000ms, LimitCounts::OnceTheChildSpeaks);

    const long pid = recordedPid(pidFile);
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(processEnds(pid, 0ms)) << pid;
    endProcess(pid);
    EXPECT_EQ(result, std::optional(CommandResult{Kind::TimedOut, LIMITS[0].message}));
}

// The runners start every child with the launch options subprocess_args states: a child shows
// the start-up record it was given, where the system has one, and the environment, stated or
// inherited.
TEST(SubprocessArgs, ChildrenStartWithTheLaunchOptionsItStates) {
    EXPECT_TRUE(hostshell::subprocess_args(true).capture_stdout);
    EXPECT_FALSE(hostshell::subprocess_args(false).capture_stdout);

    const char *const name = "HOSTSHELL_TEST_LAUNCH";
    ASSERT_TRUE(qputenv(name, "handed on"));
    const hostshell::LaunchOptions options = hostshell::subprocess_args(false);
    QByteArray record = "startup none";
    if (options.startupinfo) {
        record = "startup " +
                 QByteArray::number(static_cast<qulonglong>(options.startupinfo->flags)) + ' ' +
                 QByteArray::number(options.startupinfo->show_window);
    }
    // Windows: a hidden console (STARTF_USESHOWWINDOW with show-window 0) and the whole
    // environment; elsewhere no console exists and children inherit.
    EXPECT_EQ(record, platform.windows ? "startup 1 0" : "startup none");
    ASSERT_EQ(options.env.has_value(), platform.windows);
    if (options.env) {
        EXPECT_EQ(*options.env, QProcessEnvironment::systemEnvironment());
    }
    const QString value = options.env ? options.env->value(name) : qEnvironmentVariable(name);
    EXPECT_EQ(value, "handed on");
    const QByteArray expected = record + '\n' + name + '=' + value.toUtf8() + '\n';

    const CommandResult blocking = hostshell::safe_subprocess(child({"launch", name}));
    const std::optional<CommandResult> started = startAndWait(child({"launch", name}), 20000ms);
    qunsetenv(name);

    EXPECT_EQ(blocking, (CommandResult{Kind::Ok, expected}));
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(*started, (CommandResult{Kind::Ok, expected}));
}

namespace fs = std::filesystem;

class AtomicWrite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temporary_.isValid());
        dir_ = temporary_.path().toStdString();
        // A tight umask shows that the writer sets the bits itself.
        previousUmask_ = ::umask(077);
    }
    void TearDown() override { ::umask(previousUmask_); }

    static std::string read(const fs::path &path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void put(const fs::path &path, const std::string &content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    static fs::perms bits(const fs::path &path) {
        return fs::status(path).permissions() & fs::perms::mask;
    }
    std::vector<fs::path> entries() const {
        std::vector<fs::path> found;
        for (const auto &entry : fs::directory_iterator(dir_)) {
            found.push_back(entry.path().filename());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    static constexpr auto mode644 = fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::group_read | fs::perms::others_read;
    QTemporaryDir temporary_;
    fs::path dir_;
    int previousUmask_ = 0;
};

TEST_F(AtomicWrite, NewTargetGetsTheContentAndMode644WithNothingLeftBeside) {
    const fs::path target = dir_ / "settings.txt";
    hostshell::atomic_write(target, [](QTextStream &out) { out << "line 1\nline 2\n"; });

    // Text mode: the platform's own line ends.
    EXPECT_EQ(read(target), std::string("line 1") + platform.lineEnd + "line 2" + platform.lineEnd);
    if (!platform.windows) {
        EXPECT_EQ(bits(target), mode644);
    }
    EXPECT_EQ(entries(), std::vector<fs::path>{"settings.txt"});
}

TEST_F(AtomicWrite, ExistingTargetWithOtherPermissionsIsReplacedAndEndsAt644) {
    const fs::path target = dir_ / "hosts";
    put(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);

    hostshell::atomic_write(target, [](QTextStream &out) { out << "new"; });

    EXPECT_EQ(read(target), "new");
    if (!platform.windows) {
        EXPECT_EQ(bits(target), mode644);
    }
    EXPECT_EQ(entries(), std::vector<fs::path>{"hosts"});
}

TEST_F(AtomicWrite, SymbolicLinkStaysALinkAndThePointedToFileIsReplaced) {
    if (platform.windows) {
        GTEST_SKIP() << "symbolic links need a privilege here";
    }
    fs::create_directory(dir_ / "real");
    const fs::path file = dir_ / "real" / "data";
    put(file, "old");
    const fs::path link = dir_ / "link";
    fs::create_symlink("real/data", link);

    hostshell::atomic_write(link, [](QTextStream &out) { out << "replaced"; });

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "real/data");
    EXPECT_EQ(read(file), "replaced");
    EXPECT_EQ(fs::directory_iterator(dir_ / "real")->path(), file) << "temporary file left";
}

TEST_F(AtomicWrite, ErrorInsideTheBlockLeavesTheTargetByteForByteAndReachesTheCaller) {
    const fs::path target = dir_ / "config";
    const std::string original("keep\r\nme\0exactly", 16);
    put(target, original);

    EXPECT_THROW(hostshell::atomic_write(target,
                                         [](QTextStream &out) {
                                             out << "half written";
                                             out.flush();
                                             throw std::runtime_error("caller failed");
                                         }),
                 std::runtime_error);
    EXPECT_EQ(read(target), original);
}

TEST_F(AtomicWrite, MissingDirectoryIsAnError) {
    EXPECT_THROW(
        hostshell::atomic_write(dir_ / "absent" / "file", [](QTextStream &out) { out << "x"; }),
        std::exception);
}

} // namespace
