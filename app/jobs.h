#pragma once

#include "netconfig.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

class QThread;

namespace maro {

/// The wait cursor, for as long as it lives.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

/// What the window runs beside its event loop, and what it says about it. One job at a time,
/// under the busy cursor: the start-up's DHCP probes, a refresh, or an address command on a
/// worker thread followed by a refresh; a second start is refused while one runs. Beside any
/// job, checks run on threads of their own. Every report for the status line passes through
/// report(), so a late outcome can tell whether something newer has been said.
///
/// The jobs also follow the system through host's watch on the interfaces: once a burst of
/// changes has passed, a fresh reading that differs from the last one shown is probed and goes
/// out through interfacesRead, silently and without being busy. It waits for a job under way
/// and gives way to one that starts, which reads the interfaces afresh anyway.
class Jobs : public QObject {
    Q_OBJECT

public:
    /// The probes and commands run through host, and the interfaces are watched through it;
    /// the jobs keep their own copy.
    explicit Jobs(netconfig::Host host, QObject *parent = nullptr);
    /// Waits for an address command still under way, and for the checks; ends running probes.
    /// An address change runs to its end, put-back of lost addresses included: stopping netsh
    /// half-way could leave the interface without the addresses it had.
    ~Jobs() override;

    /// Whether a job runs.
    bool isBusy() const;

    /// Says text on the status line.
    void report(const QString &text);

    /// Makes the jobs busy at once, saying that netsh is asked which interfaces use DHCP. The
    /// DHCP probes of reading only start with runStartUp(), which the window calls after its
    /// first paint: that paint waits for none of them and shows no busy cursor. Once they have
    /// answered, the marked reading goes out through interfacesRead and the status line is
    /// cleared.
    void startUp(netconfig::InterfaceLists reading);
    /// Starts the probes that startUp() set up, under the busy cursor.
    void runStartUp();

    /// Starts a refresh: reads the interfaces afresh and probes them all at once; then says that
    /// the list was refreshed and emits interfacesRead. Refused (false) while busy.
    bool refresh();

    /// Runs work, an address command, on a worker thread, saying running meanwhile; work gets
    /// copies of all it needs, touches no widget and returns its report. A refresh follows,
    /// and then that report. Refused (false) while busy.
    bool runCommand(const QString &running, std::function<QString()> work);

    /// Runs work on a thread of its own, beside any job, and hands what it returns to done on
    /// the window's thread; done is not called when anything has been reported since the check
    /// started, a newer action or report, nor after the jobs are gone. An error in work is
    /// reported instead.
    template <typename Work, typename Done> void check(Work work, Done done) {
        auto result = std::make_shared<std::optional<std::invoke_result_t<Work &>>>();
        startCheck([work = std::move(work), result]() mutable { result->emplace(work()); },
                   [done = std::move(done), result] { done(std::move(**result)); });
    }

    /// Requested once the window may close, and when the jobs are destroyed: a check's search,
    /// which may take long, then ends at once.
    std::stop_token closing() const { return closing_.get_token(); }

    /// Whether the window may close now. Probes only read, so they end at once; while an
    /// address command runs, the close waits for it, says so, and closeReady follows its end.
    bool requestClose();

signals:
    /// A job started or ended: the window's command buttons follow.
    void busyChanged(bool busy);
    void statusChanged(const QString &text);
    /// A reading of the interfaces with its DHCP marks, emitted after the report of the job
    /// that made it.
    void interfacesRead(const netconfig::InterfaceLists &fresh);
    /// The address command a close waited for has ended.
    void closeReady();

private:
    /// Marks the jobs busy: says running on the status line and has the command buttons
    /// disabled, but shows no busy cursor yet.
    void markBusy(const QString &running);
    /// Starts a job: busy as markBusy() makes it, and under the busy cursor.
    void begin(const QString &running);
    /// Ends the job under way; then a waiting close goes on, or a change the watch told of
    /// meanwhile is followed.
    void end();
    /// Starts the DHCP probes of every interface of reading. Once all have answered, calls
    /// then (which reports what the job did) and emits interfacesRead with the marked reading.
    void probe(netconfig::InterfaceLists reading, std::function<void()> then);
    void startCheck(std::function<void()> work, std::function<void()> deliver);
    /// Refreshes after a change the watch told of, if nothing runs and the interfaces now read
    /// differently from the last reading probed.
    void follow();

    netconfig::Host host_;
    std::optional<netconfig::InterfaceLists> startUpReading_;
    netconfig::InterfaceLists lastReading_; ///< what the last probes started from
    bool changeTold_ = false;               ///< the watch told of a change not yet followed
    QTimer settle_;                         ///< runs while a burst of changes may go on
    bool busy_ = false;
    std::optional<BusyCursor> busyCursor_;
    QThread *worker_ = nullptr; ///< the address command under way, if any
    QObject *probes_ = nullptr; ///< the running probes' context; destroying it ends them
    bool closeRequested_ = false;
    int reports_ = 0; ///< how many reports the status line has had
    std::stop_source closing_;
};

} // namespace maro
