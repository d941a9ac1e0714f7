// The command runner: safe_subprocess, start_subprocess and call_subprocess, and the launch
// options every child starts with.

#include "toolutils.h"
#include "toolutils_platform.h"

#include <QDebug>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <vector>

namespace hostshell {

LaunchOptions subprocess_args(bool include_stdout) {
    LaunchOptions options;
    options.capture_stdout = include_stdout;
    options.startupinfo = platform::hidden_console();
    options.env = platform::stated_environment();
    return options;
}

namespace {

// Every child starts with the launch options of subprocess_args(false), its standard output
// captured as QProcess does by default: its error output dropped, so it can never block on it,
// where the system has them its console hidden and its environment stated, and its standard
// input closed once it runs (see start).
void prepare(QProcess &process, const LaunchOptions &options) {
    if (options.drop_stderr) {
        process.setStandardErrorFile(QProcess::nullDevice());
    }
    if (options.startupinfo) {
        platform::set_startup_info(process, *options.startupinfo);
    }
    if (options.env) {
        process.setProcessEnvironment(*options.env);
    }
}

// The child reads end-of-file at once rather than waiting for input nobody gives.
void start(platform::ProcessTree &process, const LaunchOptions &options) {
    process.start_tree();
    if (options.close_stdin) {
        process.closeWriteChannel();
    }
}

// The program command_array names, with the further elements as its arguments, each reaching it
// as the bytes os_bytes gives for it.
void set_argument_list(QProcess &process, const QStringList &command_array) {
    process.setProgram(command_array.first());
    process.setArguments(command_array.mid(1));
    std::vector<QByteArray> command_bytes;
    command_bytes.reserve(static_cast<std::size_t>(command_array.size()));
    for (const QString &element : command_array) {
        command_bytes.push_back(os_bytes(element));
    }
    platform::set_argument_bytes(process, std::move(command_bytes));
}

struct Run {
    bool started = false;
    bool exited_zero = false;
    bool timed_out = false;
    QByteArray output;
    QString start_error;
};

int as_wait_time(std::chrono::milliseconds time_limit) {
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
        time_limit.count(), 0, std::numeric_limits<int>::max()));
}

QString time_limit_text(std::chrono::milliseconds time_limit) {
    return QString::number(static_cast<double>(time_limit.count()) / 1000.0);
}

// Starts the process, its program set, and waits for it, at most time_limit; a child still
// running then is killed with all it has started, and waited for until it has gone.
Run run_to_end(platform::ProcessTree &process, std::chrono::milliseconds time_limit) {
    const LaunchOptions options = subprocess_args(false);
    prepare(process, options);
    start(process, options);
    Run run;
    if (!process.waitForStarted(-1)) {
        run.start_error = process.errorString();
        return run;
    }
    run.started = true;
    if (!process.waitForFinished(as_wait_time(time_limit)) &&
        process.state() != QProcess::NotRunning) {
        process.end_tree();
        process.waitForFinished(-1);
        run.timed_out = true;
    }
    run.output = process.readAllStandardOutput();
    run.exited_zero =
        !run.timed_out && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

// The result of a run that has ended, and its error records when it failed.
CommandResult logged_outcome(const Run &run, const QString &shown,
                             std::chrono::milliseconds time_limit) {
    if (!run.started) {
        qCritical().noquote() << QStringLiteral("OSError") + run.start_error;
        return {CommandResult::Kind::NotStarted, run.start_error.toUtf8()};
    }
    if (run.timed_out) {
        const QString message = QStringLiteral("The command did not finish within %1 s and was "
                                               "ended.")
                                    .arg(time_limit_text(time_limit));
        qCritical().noquote() << "TimeoutExpired";
        qCritical().noquote() << shown;
        qCritical().noquote() << message;
        return {CommandResult::Kind::TimedOut, message.toUtf8()};
    }
    if (!run.exited_zero) {
        qCritical().noquote() << "CalledProcessError";
        qCritical().noquote() << shown;
        qCritical().noquote() << QString::fromLocal8Bit(run.output);
        return {CommandResult::Kind::NonZeroExit, run.output};
    }
    return {CommandResult::Kind::Ok, run.output};
}

CommandResult run_logged(platform::ProcessTree &process, const QString &shown,
                         std::chrono::milliseconds time_limit) {
    qInfo().noquote() << shown;
    return logged_outcome(run_to_end(process, time_limit), shown, time_limit);
}

// An argument list in a log record: each element quoted, so blanks inside one stay visible.
QString shown_arguments(const QStringList &command_array) {
    QStringList quoted;
    quoted.reserve(command_array.size());
    for (const QString &argument : command_array) {
        quoted << u'"' + QString(argument).replace(u'"', QStringLiteral("\\\"")) + u'"';
    }
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

} // namespace

CommandResult safe_subprocess(const QStringList &command_array,
                              std::chrono::milliseconds time_limit) {
    platform::ProcessTree process;
    if (!command_array.isEmpty()) {
        set_argument_list(process, command_array);
    }
    return run_logged(process, shown_arguments(command_array), time_limit);
}

CommandResult safe_subprocess(const QString &command_line, std::chrono::milliseconds time_limit) {
    platform::ProcessTree process;
    platform::set_command_line(process, command_line);
    return run_logged(process, command_line, time_limit);
}

void start_subprocess(const QStringList &command_array, std::chrono::milliseconds time_limit,
                      QObject *context, std::function<void(CommandResult)> done) {
    const QString shown = shown_arguments(command_array);
    qInfo().noquote() << shown;
    // A child of context: destroying context destroys the process, which kills it with all it
    // has started, and reaps it.
    auto *process = new platform::ProcessTree(context);
    if (!command_array.isEmpty()) {
        set_argument_list(*process, command_array);
    }
    const LaunchOptions options = subprocess_args(false);
    prepare(*process, options);
    auto *limit = new QTimer(process);
    limit->setSingleShot(true);

    // The result goes out through context's event queue rather than from inside QProcess's own
    // signal, so done may destroy context, and with it the process, without pulling the process
    // out from under its own code.
    auto finish = [process, context, shown, time_limit, done = std::move(done)](const Run &run) {
        const CommandResult result = logged_outcome(run, shown, time_limit);
        process->disconnect();
        process->deleteLater();
        QMetaObject::invokeMethod(
            context, [done, result] { done(result); }, Qt::QueuedConnection);
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, finish](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             Run failed;
                             failed.start_error = process->errorString();
                             finish(failed);
                         }
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, limit, finish](int exit_code, QProcess::ExitStatus status) {
                         // A timer no longer running has run out: the time limit killed the child.
                         Run ended;
                         ended.started = true;
                         ended.timed_out = !limit->isActive();
                         ended.exited_zero =
                             !ended.timed_out && status == QProcess::NormalExit && exit_code == 0;
                         ended.output = process->readAllStandardOutput();
                         finish(ended);
                     });
    QObject::connect(limit, &QTimer::timeout, process, &platform::ProcessTree::end_tree);

    start(*process, options);
    limit->start(time_limit);
}

QString call_subprocess(const QString &command) {
    platform::ProcessTree process;
    platform::set_command_line(process, command);
    const Run run = run_to_end(process, COMMAND_TIME_LIMIT);
    if (!run.started) {
        return QStringLiteral("OSERROR ") + run.start_error;
    }
    const QString output = QString::fromLocal8Bit(run.output);
    return run.exited_zero ? output : command + u' ' + output;
}

} // namespace hostshell

namespace hostshell::platform {

ProcessTree::~ProcessTree() {
    if (state() != NotRunning) {
        end_tree();
        waitForFinished(-1);
    }
}

} // namespace hostshell::platform
