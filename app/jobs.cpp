#include "jobs.h"

#include "texts.h"
#include "translations.h"

#include <QApplication>
#include <QThread>
#include <chrono>
#include <exception>

namespace maro {

namespace {

// The kernel tells of a lease, a cable or an added address in several messages within a few
// milliseconds; one refresh follows them all, still within a second of the change.
constexpr std::chrono::milliseconds SETTLE_TIME{250};

QString unexpectedError(const std::exception &error) {
    return translated(STATUS_UNEXPECTED_ERROR).arg(QString::fromLocal8Bit(error.what()));
}

/// Runs work on a new thread owned by parent; finished runs on parent's thread once it has
/// ended, with the report of the error work threw, if any.
QThread *startThread(QObject *parent, std::function<void()> work,
                     std::function<void(const std::optional<QString> &error)> finished) {
    auto error = std::make_shared<std::optional<QString>>();
    QThread *thread = QThread::create([work = std::move(work), error] {
        try {
            work();
        } catch (const std::exception &caught) {
            *error = unexpectedError(caught);
        }
    });
    thread->setParent(parent);
    QObject::connect(thread, &QThread::finished, parent,
                     [thread, error, finished = std::move(finished)] {
                         thread->wait();
                         thread->deleteLater();
                         finished(*error);
                     });
    thread->start();
    return thread;
}

} // namespace

BusyCursor::BusyCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    QApplication::restoreOverrideCursor();
}

Jobs::Jobs(netconfig::Host host, QObject *parent) : QObject(parent), host_(std::move(host)) {
    settle_.setSingleShot(true);
    settle_.setInterval(SETTLE_TIME);
    connect(&settle_, &QTimer::timeout, this, &Jobs::follow);
    if (host_.watchInterfaces) {
        host_.watchInterfaces(this, [this] {
            changeTold_ = true;
            // Not restarted by later changes, so that a long burst still refreshes in time.
            if (!settle_.isActive()) {
                settle_.start();
            }
        });
    }
}

Jobs::~Jobs() {
    // A check uses its own copy of the host and ends within its limit, or at once where it
    // searches.
    closing_.request_stop();
    for (QThread *thread : findChildren<QThread *>()) {
        thread->wait();
    }
}

bool Jobs::isBusy() const {
    return busy_;
}

void Jobs::report(const QString &text) {
    ++reports_;
    emit statusChanged(text);
}

void Jobs::startUp(netconfig::InterfaceLists reading) {
    startUpReading_ = std::move(reading);
    markBusy(translated(STATUS_PROBING));
}

void Jobs::runStartUp() {
    busyCursor_.emplace();
    probe(*std::exchange(startUpReading_, std::nullopt), [this] {
        report({});
        end();
    });
}

bool Jobs::refresh() {
    if (busy_) {
        return false;
    }
    begin(translated(STATUS_REFRESHING));
    probe(netconfig::getNetInterfacesUnprobed(host_), [this] {
        report(translated(STATUS_REFRESHED));
        end();
    });
    return true;
}

bool Jobs::runCommand(const QString &running, std::function<QString()> work) {
    if (busy_) {
        return false;
    }
    begin(running);
    auto done = std::make_shared<QString>();
    worker_ = startThread(
        this, [work = std::move(work), done] { *done = work(); },
        [this, done](const std::optional<QString> &error) {
            worker_ = nullptr;
            if (error) {
                report(*error);
                end();
            } else if (closeRequested_) {
                end();
            } else {
                probe(netconfig::getNetInterfacesUnprobed(host_), [this, done] {
                    report(*done);
                    end();
                });
            }
        });
    return true;
}

void Jobs::startCheck(std::function<void()> work, std::function<void()> deliver) {
    startThread(this, std::move(work),
                [this, deliver = std::move(deliver),
                 reportsBefore = reports_](const std::optional<QString> &error) {
                    if (reports_ != reportsBefore) {
                        return;
                    }
                    if (error) {
                        report(*error);
                    } else {
                        deliver();
                    }
                });
}

bool Jobs::requestClose() {
    if (worker_ != nullptr) {
        closeRequested_ = true;
        report(translated(STATUS_CLOSING));
        return false;
    }
    delete probes_;
    probes_ = nullptr;
    closing_.request_stop();
    if (busy_) {
        end();
    }
    return true;
}

void Jobs::markBusy(const QString &running) {
    busy_ = true;
    emit busyChanged(true);
    report(running);
}

void Jobs::begin(const QString &running) {
    // A refresh after a change gives way: the job reads the interfaces afresh at its end.
    delete probes_;
    probes_ = nullptr;
    markBusy(running);
    busyCursor_.emplace();
}

void Jobs::end() {
    busy_ = false;
    busyCursor_.reset();
    emit busyChanged(false);
    if (closeRequested_) {
        emit closeReady();
    } else if (changeTold_ && !settle_.isActive()) {
        // Queued: the job's last step, the entries' rewrite, is still under way.
        QMetaObject::invokeMethod(this, &Jobs::follow, Qt::QueuedConnection);
    }
}

void Jobs::follow() {
    if (busy_ || !changeTold_) {
        return;
    }
    changeTold_ = false;
    netconfig::InterfaceLists reading = netconfig::getNetInterfacesUnprobed(host_);
    if (reading == lastReading_) {
        return;
    }
    // A refresh after an earlier change is overtaken by this one.
    delete probes_;
    probe(std::move(reading), [] {});
}

void Jobs::probe(netconfig::InterfaceLists reading, std::function<void()> then) {
    lastReading_ = reading;
    probes_ = new QObject(this);
    netconfig::startDHCPProbes(host_, std::move(reading), probes_,
                               [this, then = std::move(then)](netconfig::InterfaceLists fresh) {
                                   probes_->deleteLater();
                                   probes_ = nullptr;
                                   // The job's report first, so that what the reading
                                   // itself has to tell comes last.
                                   then();
                                   emit interfacesRead(fresh);
                               });
}

} // namespace maro
