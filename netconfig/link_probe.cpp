#include "link_probe.h"

#include "ipv4_text.h"
#include "link_probe_platform.h"

#include <algorithm>

namespace netconfig::detail {

namespace {

using Clock = std::chrono::steady_clock;

struct Attempt {
    OwnedSocket socket{NO_SOCKET};
    std::optional<InterfaceId> interfaceId;
    bool pending = false;
    LinkAnswer answer = LinkAnswer::Silent;
};

/// What a finished connection attempt says: accepted, refused by the address itself, or
/// an error that tells nothing about the link.
LinkAnswer connectOutcome(int error) {
    if (error == 0) {
        return LinkAnswer::WebServer;
    }
    return error == SOCKET_ERRORS.refused ? LinkAnswer::NoWebServer : LinkAnswer::Silent;
}

/// Starts a connection to port 80 through one interface from its own address, so that the
/// address is resolved on that link and no other.
Attempt startAttempt(const LinkProbe &probe, quint32 target) {
    Attempt attempt;
    attempt.interfaceId = findInterface(probe.interfaceName);
    const std::optional<quint32> source = ipv4Value(probe.sourceAddress);
    if (!attempt.interfaceId || !source) {
        return attempt;
    }
    const StartResult started =
        startConnection(attempt.socket, probe.interfaceName, socketAddress(*source, 0),
                        socketAddress(target, WEB_PORT));
    switch (started.step) {
    case StartStep::Socket:
        break;
    case StartStep::Bind:
        // The interface's own address is not usable yet.
        attempt.answer = started.error == SOCKET_ERRORS.addressNotAvailable ? LinkAnswer::NotReady
                                                                            : LinkAnswer::Silent;
        break;
    case StartStep::Connect:
        // A connection under way is waited for; no route through the interface yet (its address
        // has only just been added) is asked again; anything else that fails at once tells what
        // it tells.
        if (started.error == SOCKET_ERRORS.inProgress) {
            attempt.pending = true;
        } else if (started.error == SOCKET_ERRORS.noRoute ||
                   started.error == SOCKET_ERRORS.addressNotAvailable) {
            attempt.answer = LinkAnswer::NotReady;
        } else {
            attempt.answer = connectOutcome(started.error);
        }
        break;
    }
    return attempt;
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

/// Waits for the pending attempts until the first one is decided (unless it failed without an
/// answer, when the others may still name another way), all are decided, or the deadline.
void awaitAttempts(std::vector<Attempt> &attempts, Clock::time_point deadline) {
    for (;;) {
        std::vector<NativeSocket> waiting;
        std::vector<Attempt *> owners;
        for (Attempt &attempt : attempts) {
            if (attempt.pending) {
                waiting.push_back(attempt.socket.get());
                owners.push_back(&attempt);
            }
        }
        const bool firstDecided =
            !attempts.front().pending && attempts.front().answer != LinkAnswer::Silent;
        const int timeout = millisecondsUntil(deadline);
        if (waiting.empty() || firstDecided || timeout == 0) {
            return;
        }
        const std::optional<std::vector<FinishedConnection>> finished =
            waitForConnections(waiting, timeout);
        if (!finished) {
            return;
        }
        for (const FinishedConnection &connection : *finished) {
            owners[connection.socket]->pending = false;
            owners[connection.socket]->answer = connectOutcome(connection.error);
        }
    }
}

} // namespace

QList<LinkAnswer> probeAddress(const QList<LinkProbe> &probes, const QString &address,
                               std::chrono::steady_clock::time_point deadline) {
    const SocketSession session;
    const std::optional<quint32> target = ipv4Value(address);
    if (probes.isEmpty() || !session.started() || !target) {
        return QList<LinkAnswer>(probes.size(), LinkAnswer::Silent);
    }
    const Clock::time_point started = Clock::now();
    std::vector<Attempt> attempts;
    for (const LinkProbe &probe : probes) {
        attempts.push_back(startAttempt(probe, *target));
    }
    awaitAttempts(attempts, deadline);
    const auto asked = std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - started);
    // Still waiting: port 80 is silent, or the system is still retrying a refused connection
    // (Windows does), or the address never answered on the link; the neighbour table tells which.
    std::vector<Neighbour> silent;
    for (const Attempt &attempt : attempts) {
        if (attempt.answer == LinkAnswer::Silent && attempt.interfaceId) {
            silent.push_back({*attempt.interfaceId, networkOrder(*target)});
        }
    }
    const std::vector<bool> heard = neighboursAnswered(silent, asked);
    QList<LinkAnswer> answers;
    std::size_t next = 0;
    for (const Attempt &attempt : attempts) {
        const bool asksTable = attempt.answer == LinkAnswer::Silent && attempt.interfaceId;
        answers.append(asksTable && heard[next++] ? LinkAnswer::NoWebServer : attempt.answer);
    }
    return answers;
}

} // namespace netconfig::detail
