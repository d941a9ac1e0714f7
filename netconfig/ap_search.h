#pragma once

#include "netconfig.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

namespace netconfig {

/// Addresses that access points and routers commonly come with from the factory. Where the
/// platform sends raw ARP, a search asks each of them on the link, whatever its subnet.
inline constexpr std::array<const char *, 10> FACTORY_DEFAULT_ADDRESSES = {
    "192.168.0.1", "192.168.1.1", "192.168.0.254", "192.168.1.254",   "192.168.2.1",
    "10.0.0.1",    "10.0.0.138",  "192.168.100.1", "192.168.188.253", "192.168.188.1",
};

/// A search asks the link at most once per interval: gently, as a duty on a shared link.
inline constexpr std::chrono::milliseconds SEARCH_REQUEST_INTERVAL(4);

/// How many senders heard outside the swept subnets, factory defaults aside, a search keeps.
/// One more is a flood or a crowded link, in which no sender can be told from the others: then
/// none of them is offered, and none is asked about any more.
inline constexpr qsizetype MOST_HEARD_ELSEWHERE = 4;

/// Whether a ranks before b: a web page first, then the lower address.
bool ranksBefore(const ApCandidate &a, const ApCandidate &b);

/// One of an interface's own subnets, and the interface's address in it.
struct SweptSubnet {
    quint32 source;
    quint32 network;
    int prefix;

    friend bool operator==(const SweptSubnet &, const SweptSubnet &) = default;
};

/// The subnets of iface's IPv4 addresses whose prefix is 24 or longer, in record order, each
/// once; a larger subnet has too many addresses to ask gently.
QList<SweptSubnet> sweptSubnets(const InterfaceAddresses &iface);

/// The addresses of a subnet that a search asks: every one but the network and broadcast
/// addresses (a /31 has neither), ascending.
QList<quint32> subnetHosts(const SweptSubnet &subnet);

/// The addresses, in order of preference, that a search offers the PC in the /24 around address.
QList<quint32> localAddressChoices(quint32 address);

/// The first of localAddressChoices(address) that is neither address nor in taken.
std::optional<quint32> freeLocalAddress(quint32 address, const QSet<quint32> &taken);

/// What the link said, as a search hears it.
struct LinkEvent {
    enum class Kind {
        WebServer,   ///< an asked address accepted a connection on port 80
        NoWebServer, ///< an asked address refused one: it answers, but serves no web page
        Silent,      ///< asking an address ended without an answer
        Heard,       ///< an ARP packet of another host, from this sender address
    };
    Kind kind;
    quint32 address;

    friend bool operator==(const LinkEvent &, const LinkEvent &) = default;
};

/// The selected interface's link, as a search asks it: one per search, used by one thread.
class SearchLink {
public:
    virtual ~SearchLink() = default;
    /// Starts asking address, from the interface's own address source, whether it answers on
    /// the link and serves a web page.
    virtual void ask(quint32 source, quint32 address) = 0;
    /// Whether probe() sends anything: raw ARP needs a platform that allows it.
    virtual bool canProbe() const = 0;
    /// Sends an ARP probe for address, from sender address 0.0.0.0 as a duplicate check does.
    virtual void probe(quint32 address) = 0;
    /// What the link has said since the last call; waits until until at most for something.
    virtual QList<LinkEvent> wait(std::chrono::steady_clock::time_point until) = 0;
    /// The time on the clock wait() goes by, which the search's budget and waits are counted on.
    virtual std::chrono::steady_clock::time_point now() const {
        return std::chrono::steady_clock::now();
    }
    /// Which of addresses, asked and still undecided, have answered at the link layer.
    virtual QSet<quint32> answeredOnLink(const QList<quint32> &addresses) = 0;
};

/// Looks on interfaceName's link for the access point that does not answer at apAddress, for
/// at most budget, or until stop is requested (then nothing is found). Asks every other
/// address of the interface's /24-or-longer subnets, and, where the link can probe, the
/// factory defaults, listening meanwhile for other hosts' ARP. Ends early once a web page has
/// answered that nothing still unsettled could outrank. The candidates, best first. A find in
/// a subnet that another interface of snapshot, up, overlaps gets no local address but that
/// interface's name.
QList<ApCandidate> searchAccessPoint(const InterfaceSnapshot &snapshot,
                                     const QString &interfaceName, const QString &apAddress,
                                     SearchLink &link, std::chrono::milliseconds budget,
                                     std::stop_token stop);

namespace detail {

/// The running system's link of interfaceName; one definition, over each platform's sockets.
std::unique_ptr<SearchLink> openSearchLink(const QString &interfaceName);

} // namespace detail

} // namespace netconfig
