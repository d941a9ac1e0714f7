#include "toolutils.h"

#include "toolutils_platform.h"

#include <QDebug>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

namespace hostshell {

namespace {

// Every child runs the same way: its standard output captured, its error output dropped so it
// can never block on it, its standard input closed once it runs (see start), and on Windows
// without a console window of its own. Its environment is ours, QProcess's default.
void prepare(QProcess &process) {
    process.setStandardErrorFile(QProcess::nullDevice());
    platform::hide_console(process);
}

// The child reads end-of-file at once rather than waiting for input nobody gives.
void start(platform::ProcessTree &process) {
    process.start_tree();
    process.closeWriteChannel();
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
    prepare(process);
    start(process);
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
        return {false, run.start_error.toUtf8()};
    }
    if (run.timed_out) {
        const QString message = QStringLiteral("The command did not finish within %1 s and was "
                                               "ended.")
                                    .arg(time_limit_text(time_limit));
        qCritical().noquote() << "TimeoutExpired";
        qCritical().noquote() << shown;
        qCritical().noquote() << message;
        return {false, message.toUtf8()};
    }
    if (!run.exited_zero) {
        qCritical().noquote() << "CalledProcessError";
        qCritical().noquote() << shown;
        qCritical().noquote() << QString::fromLocal8Bit(run.output);
        return {false, run.output};
    }
    return {true, run.output};
}

CommandResult run_logged(platform::ProcessTree &process, const QString &shown,
                         std::chrono::milliseconds time_limit) {
    qInfo().noquote() << shown;
    return logged_outcome(run_to_end(process, time_limit), shown, time_limit);
}

// One well-formed UTF-8 sequence at the start of bytes: its length, or 0 for none.
qsizetype utf8_sequence_length(QByteArrayView bytes) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // No overlong forms, and no UTF-16 surrogates encoded as UTF-8.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (qsizetype i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xbf) {
            return 0;
        }
    }
    return length;
}

constexpr char16_t escaped_byte_base = 0xdc00;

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
        platform::set_argument_list(process, command_array);
    }
    return run_logged(process, shown_arguments(command_array), time_limit);
}

CommandResult safe_subprocess(const QString &command_line, std::chrono::milliseconds time_limit) {
    platform::ProcessTree process;
    platform::set_command_line(process, command_line);
    return run_logged(process, command_line, time_limit);
}

QString os_text(const QByteArray &bytes) {
    QString text;
    for (qsizetype i = 0; i < bytes.size();) {
        if (const qsizetype length = utf8_sequence_length(QByteArrayView(bytes).sliced(i))) {
            // The sequence is decoded here: QString::fromUtf8 drops a byte order mark, which
            // would lose U+FEFF from a name.
            const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(bytes[i + k]); };
            char32_t code_point = length == 1 ? byte(0) : byte(0) & (0x7fu >> length);
            for (qsizetype k = 1; k < length; ++k) {
                code_point = code_point << 6 | (byte(k) & 0x3fu);
            }
            text += QChar::fromUcs4(code_point);
            i += length;
        } else {
            text += QChar(escaped_byte_base + static_cast<unsigned char>(bytes[i]));
            ++i;
        }
    }
    return text;
}

QByteArray os_bytes(const QString &text) {
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A pair is taken whole below, so a low surrogate met here stands alone.
        const char16_t unit = text[i].unicode();
        if (unit >= escaped_byte_base + 0x80 && unit <= escaped_byte_base + 0xff) {
            bytes += static_cast<char>(unit - escaped_byte_base);
        } else if (text[i].isHighSurrogate() && i + 1 < text.size() &&
                   text[i + 1].isLowSurrogate()) {
            bytes += text.sliced(i, 2).toUtf8();
            ++i;
        } else {
            bytes += QString(text[i]).toUtf8();
        }
    }
    return bytes;
}

void start_subprocess(const QStringList &command_array, std::chrono::milliseconds time_limit,
                      QObject *context, std::function<void(CommandResult)> done) {
    const QString shown = shown_arguments(command_array);
    qInfo().noquote() << shown;
    // A child of context: destroying context destroys the process, which kills it with all it
    // has started, and reaps it.
    auto *process = new platform::ProcessTree(context);
    if (!command_array.isEmpty()) {
        platform::set_argument_list(*process, command_array);
    }
    prepare(*process);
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

    start(*process);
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

namespace hostshell::platform {

ProcessTree::~ProcessTree() {
    if (state() != NotRunning) {
        end_tree();
        waitForFinished(-1);
    }
}

} // namespace hostshell::platform
