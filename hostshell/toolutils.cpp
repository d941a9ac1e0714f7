#include "toolutils.h"

#include "toolutils_platform.h"

#include <QDebug>
#include <QTemporaryFile>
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

CommandResult run_logged(QProcess &process, const QString &shown) {
    qInfo().noquote() << shown;
    Run run = run_to_end(process);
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

namespace {

// Creates a file with a unique name beside target, exclusively, and lets its handle go: the name
// stays taken, as the file is not removed, and Windows renames no file that is still open
// (QTemporaryFile::close() keeps it open; only its destruction lets go).
std::filesystem::path create_temporary_beside(const std::filesystem::path &target) {
    QTemporaryFile creation(QString::fromStdU16String(target.u16string()) +
                            QStringLiteral(".XXXXXX.tmp"));
    creation.setAutoRemove(false);
    if (!creation.open()) {
        throw std::runtime_error("cannot create a temporary file beside " + target.string() + ": " +
                                 creation.errorString().toStdString());
    }
    return std::filesystem::path(creation.fileName().toStdU16String());
}

} // namespace

void atomic_write(const std::filesystem::path &filepath,
                  const std::function<void(QTextStream &)> &write) {
    const std::filesystem::path target =
        std::filesystem::weakly_canonical(std::filesystem::absolute(filepath));
    const std::filesystem::path temporary = create_temporary_beside(target);

    QFile writer(QString::fromStdU16String(temporary.u16string()));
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
}

} // namespace hostshell
