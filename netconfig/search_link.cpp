#include "ap_search.h"
#include "link_probe_platform.h"
#include "search_link_platform.h"

#include <list>
#include <thread>

namespace netconfig::detail {

namespace {

using Clock = std::chrono::steady_clock;

/// What a finished connection to port 80 says of its address.
LinkEvent::Kind connectOutcome(int error) {
    if (error == 0) {
        return LinkEvent::Kind::WebServer;
    }
    return error == SOCKET_ERRORS.refused ? LinkEvent::Kind::NoWebServer : LinkEvent::Kind::Silent;
}

/// Asks each address by a connection to port 80 through the interface from its own address, so
/// that the system resolves the address on that link and no other; the neighbour table tells
/// which of those left waiting answered at the link layer. Raw ARP where the platform has it.
class SystemSearchLink final : public SearchLink {
public:
    explicit SystemSearchLink(const QString &interfaceName)
        : interfaceName_(interfaceName), interfaceId_(findInterface(interfaceName)),
          arp_(openArpChannel(interfaceName)) {}

    void ask(quint32 source, quint32 address) override {
        OwnedSocket socket(NO_SOCKET);
        const StartResult started =
            session_.started() ? startConnection(socket, interfaceName_, socketAddress(source, 0),
                                                 socketAddress(address, WEB_PORT))
                               : StartResult{StartStep::Socket, 0};
        if (started.step != StartStep::Connect) {
            events_.append({LinkEvent::Kind::Silent, address});
        } else if (started.error == SOCKET_ERRORS.inProgress) {
            pending_.push_back({std::move(socket), address});
        } else {
            events_.append({connectOutcome(started.error), address});
        }
    }

    bool canProbe() const override { return arp_ != nullptr; }

    void probe(quint32 address) override {
        if (arp_) {
            arp_->sendProbe(address);
        }
    }

    QList<LinkEvent> wait(Clock::time_point until) override {
        if (events_.isEmpty()) {
            awaitConnections(until);
        }
        if (arp_) {
            for (const quint32 sender : arp_->receivedSenders()) {
                events_.append({LinkEvent::Kind::Heard, sender});
            }
        }
        return std::exchange(events_, {});
    }

    QSet<quint32> answeredOnLink(const QList<quint32> &addresses) override {
        QSet<quint32> answered;
        if (!interfaceId_) {
            return answered;
        }
        std::vector<Neighbour> neighbours;
        for (const quint32 address : addresses) {
            neighbours.push_back({*interfaceId_, networkOrder(address)});
        }
        const auto asked = std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - opened_);
        const std::vector<bool> heard = neighboursAnswered(neighbours, asked);
        for (qsizetype i = 0; i < addresses.size(); ++i) {
            if (heard[static_cast<std::size_t>(i)]) {
                answered.insert(addresses.at(i));
            }
        }
        return answered;
    }

private:
    struct Pending {
        OwnedSocket socket;
        quint32 address;
    };

    void awaitConnections(Clock::time_point until) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) {
            return;
        }
        // Raw ARP is read after the wait, which a search keeps short.
        if (pending_.empty()) {
            std::this_thread::sleep_until(until);
            return;
        }
        std::vector<NativeSocket> sockets;
        std::vector<std::list<Pending>::iterator> owners;
        for (auto at = pending_.begin(); at != pending_.end(); ++at) {
            sockets.push_back(at->socket.get());
            owners.push_back(at);
        }
        const std::optional<std::vector<FinishedConnection>> finished =
            waitForConnections(sockets, static_cast<int>(left.count()));
        if (!finished) {
            std::this_thread::sleep_until(until);
            return;
        }
        for (const FinishedConnection &connection : *finished) {
            const auto owner = owners[connection.socket];
            events_.append({connectOutcome(connection.error), owner->address});
            pending_.erase(owner);
        }
    }

    const SocketSession session_;
    const Clock::time_point opened_ = Clock::now();
    QString interfaceName_;
    std::optional<InterfaceId> interfaceId_;
    std::unique_ptr<ArpChannel> arp_;
    std::list<Pending> pending_;
    QList<LinkEvent> events_;
};

} // namespace

std::unique_ptr<SearchLink> openSearchLink(const QString &interfaceName) {
    return std::make_unique<SystemSearchLink>(interfaceName);
}

} // namespace netconfig::detail
