#include "toolutils.h"

#include "toolutils_platform.h"

#include <QDebug>
#include <QTemporaryFile>
#include <QTimer>
#include <memory>
#include <stdexcept>

namespace hostshell {

namespace {

void apply(QProcess &process, const LaunchOptions &options) {
    if (!options.capture_stdout) {
        process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    }
    if (options.drop_stderr) {
        process.setStandardErrorFile(QProcess::nullDevice());
    }
    if (options.startupinfo) {
        platform::apply_startupinfo(process, *options.startupinfo);
    }
    if (options.env) {
        process.setProcessEnvironment(*options.env);
    }
}

struct Run {
    bool started = false;
    bool exited_zero = false;
    QByteArray output;
    QString start_error;
};

// Starts the prepared process with our launch options and waits for it, as long as it takes.
Run run_to_end(QProcess &process) {
    LaunchOptions options = subprocess_args(false);
    options.capture_stdout = true;
    apply(process, options);

    process.start();
    if (options.close_stdin) {
        process.closeWriteChannel();
    }
    Run run;
    if (!process.waitForStarted(-1)) {
        run.start_error = process.errorString();
        return run;
    }
    run.started = true;
    process.waitForFinished(-1);
    run.output = process.readAllStandardOutput();
    run.exited_zero = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

// The result of a run that has ended, and its error records when it failed.
CommandResult logged_outcome(const Run &run, const QString &shown) {
    if (!run.started) {
        qCritical().noquote() << QStringLiteral("OSError") + run.start_error;
        return {false, run.start_error.toUtf8()};
    }
    if (!run.exited_zero) {
        qCritical().noquote() << "CalledProcessError";
        qCritical().noquote() << shown;
        qCritical().noquote() << QString::fromLocal8Bit(run.output);
        return {false, run.output};
    }
    return {true, run.output};
}

CommandResult run_logged(QProcess &process, const QString &shown) {
    qInfo().noquote() << shown;
    return logged_outcome(run_to_end(process), shown);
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

LaunchOptions subprocess_args(bool include_stdout) {
    LaunchOptions options;
    options.capture_stdout = include_stdout;
    options.startupinfo = platform::startupinfo();
    options.env = platform::environment();
    return options;
}

CommandResult safe_subprocess(const QStringList &command_array) {
    QProcess process;
    if (!command_array.isEmpty()) {
        process.setProgram(command_array.first());
        process.setArguments(command_array.mid(1));
    }
    return run_logged(process, shown_arguments(command_array));
}

CommandResult safe_subprocess(const QString &command_line) {
    QProcess process;
    platform::set_command_line(process, command_line);
    return run_logged(process, command_line);
}

void start_subprocess(const QStringList &command_array, std::chrono::milliseconds time_limit,
                      QObject *context, std::function<void(CommandResult)> done) {
    const QString shown = shown_arguments(command_array);
    qInfo().noquote() << shown;
    // A child of context: destroying context destroys the process, which kills and reaps it.
    auto *process = new QProcess(context);
    if (!command_array.isEmpty()) {
        process->setProgram(command_array.first());
        process->setArguments(command_array.mid(1));
    }
    LaunchOptions options = subprocess_args(false);
    options.capture_stdout = true;
    apply(*process, options);

    // The result goes out through context's event queue rather than from inside QProcess's own
    // signal, so done may destroy context, and with it the process, without pulling the process
    // out from under its own code.
    auto finish = [process, context, shown, done = std::move(done)](const Run &run) {
        const CommandResult result = logged_outcome(run, shown);
        process->disconnect();
        process->deleteLater();
        QMetaObject::invokeMethod(
            context, [done, result] { done(result); }, Qt::QueuedConnection);
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, finish](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             finish({false, false, {}, process->errorString()});
                         }
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, finish](int exit_code, QProcess::ExitStatus status) {
                         finish({true,
                                 status == QProcess::NormalExit && exit_code == 0,
                                 process->readAllStandardOutput(),
                                 {}});
                     });
    auto *limit = new QTimer(process);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, process, &QProcess::kill);

    process->start();
    if (options.close_stdin) {
        process->closeWriteChannel();
    }
    limit->start(time_limit);
}

QString call_subprocess(const QString &command) {
    QProcess process;
    platform::set_command_line(process, command);
    const Run run = run_to_end(process);
    if (!run.started) {
        return QStringLiteral("OSERROR ") + run.start_error;
    }
    const QString output = QString::fromLocal8Bit(run.output);
    return run.exited_zero ? output : command + u' ' + output;
}

void atomic_write(const std::filesystem::path &filepath,
                  const std::function<void(QTextStream &)> &write) {
    const std::filesystem::path target =
        std::filesystem::weakly_canonical(std::filesystem::absolute(filepath));

    // The creation handle holds the exclusively created name until the rename is done.
    QTemporaryFile creation(QString::fromStdU16String(target.u16string()) +
                            QStringLiteral(".XXXXXX.tmp"));
    creation.setAutoRemove(false);
    if (!creation.open()) {
        throw std::runtime_error("cannot create a temporary file beside " + target.string() + ": " +
                                 creation.errorString().toStdString());
    }
    const std::filesystem::path temporary(creation.fileName().toStdU16String());

    QFile writer(creation.fileName());
    if (!writer.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text)) {
        throw std::runtime_error("cannot open " + temporary.string() + ": " +
                                 writer.errorString().toStdString());
    }
    QTextStream stream(&writer);
    stream.setEncoding(QStringConverter::System);
    write(stream);

    stream.flush();
    if (stream.status() != QTextStream::Ok || !writer.flush()) {
        throw std::runtime_error("cannot write " + temporary.string() + ": " +
                                 writer.errorString().toStdString());
    }
    platform::sync_to_disk(writer);
    writer.close();

    std::filesystem::rename(temporary, target);
    using std::filesystem::perms;
    std::filesystem::permissions(target, perms::owner_read | perms::owner_write |
                                             perms::group_read | perms::others_read);
    creation.close();
}

} // namespace hostshell
