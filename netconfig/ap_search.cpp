#include "ap_search.h"

#include "default_addresses.h"
#include "ipv4_text.h"

#include <QHash>
#include <algorithm>
#include <deque>

namespace netconfig {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SWEPT_PREFIX = 24;
// A device heard outside the swept subnets gets the PC an address offered in the subnet of
// this prefix around it: the default local address's last octet there, or one of the next
// lower ones.
constexpr int LOCAL_PREFIX = 24;
constexpr quint32 FIRST_LOCAL_OCTET = defaultOctet(DEFAULT_LOCAL_IP_BYTE_0);
constexpr quint32 LOCAL_CHOICES = 5;
static_assert(FIRST_LOCAL_OCTET >= LOCAL_CHOICES && FIRST_LOCAL_OCTET < 255,
              "every offered local address is neither the network nor the broadcast address");

// An asked address that has said nothing for this long is taken as silent when deciding
// whether the search can end early: on a link, an answer takes milliseconds.
constexpr std::chrono::milliseconds SETTLE_TIME(500);
// How long a probe for a free local address waits for an answer before the address counts as
// free; a subnet first heard of later than this before the end is not offered.
constexpr std::chrono::milliseconds FREE_WAIT(200);
// The longest single wait, so that a stop request ends the search at once.
constexpr std::chrono::milliseconds WAIT_SLICE(20);

/// The subnet around address in which a search offers the PC local addresses.
Ipv4Subnet localSubnet(quint32 address) {
    return subnetOf(address, prefixMask(LOCAL_PREFIX));
}

bool inAny(const QList<Ipv4Subnet> &subnets, quint32 address) {
    return std::any_of(subnets.begin(), subnets.end(),
                       [address](const Ipv4Subnet &subnet) { return inSubnet(address, subnet); });
}

/// An IPv4 subnet of another interface of the PC.
struct HeldSubnet {
    Ipv4Subnet subnet;
    QString interfaceName;
};

/// One address of a swept subnet and what it said.
struct Target {
    quint32 source;
    quint32 address;
    std::optional<Clock::time_point> asked;
    std::optional<LinkEvent::Kind> said; ///< WebServer, NoWebServer or Silent
    bool heard = false;                  ///< its ARP was heard meanwhile

    bool settled(Clock::time_point now) const {
        return said || (asked && now - *asked >= SETTLE_TIME);
    }
};

/// What goes out next: an ask of a swept address or an ARP probe.
struct Request {
    qsizetype target; ///< into the targets, or -1 for a probe
    quint32 probed;
};

/// A device heard outside the swept subnets.
struct Elsewhere {
    quint32 address;
    bool factoryDefault; ///< one the search probed for, not only heard
};

/// A search under way.
class Search {
public:
    Search(SearchLink &link, Clock::time_point deadline) : link_(link), deadline_(deadline) {}

    void plan(const InterfaceSnapshot &snapshot, const QString &interfaceName, quint32 apAddress);
    void run(const std::stop_token &stop);
    QList<ApCandidate> candidates();

private:
    void send(Clock::time_point now);
    void take(const LinkEvent &event, Clock::time_point now);
    void hear(quint32 sender, Clock::time_point now);
    void askFree(quint32 sender, Clock::time_point now);
    bool outranked(Clock::time_point now) const;
    /// The interface, other than the selected one and up, that has a subnet overlapping the
    /// /24 around address; empty if there is none.
    QString subnetHolder(quint32 address) const;

    SearchLink &link_;
    Clock::time_point deadline_;
    QSet<quint32> own_;         ///< the PC's own addresses, on any interface
    QList<Ipv4Subnet> subnets_; ///< the selected interface's subnets, whatever their size
    QList<HeldSubnet> held_;    ///< the subnets of the other interfaces that are up
    QSet<quint32> defaults_;    ///< the factory defaults the search probes for
    QList<Target> targets_;     ///< the swept addresses, in the order they are asked
    QHash<quint32, qsizetype> targetAt_;
    quint32 apAddress_ = 0;
    std::deque<Request> queue_;
    /// The free-address probes, which take turns with queue_ so that they never hold up the
    /// sweep by more than every other request.
    std::deque<quint32> choiceQueue_;
    bool choiceSentLast_ = false;
    Clock::time_point nextSend_;
    /// Heard on the link outside the swept subnets, in the order first heard, and by the /24 of
    /// each of them, every address heard there.
    QList<Elsewhere> others_;
    qsizetype heardElsewhere_ = 0; ///< how many of others_ are not factory defaults
    bool crowded_ = false;         ///< more were heard than MOST_HEARD_ELSEWHERE
    QHash<quint32, QSet<quint32>> taken_;
    /// When each free-address probe went out.
    QHash<quint32, Clock::time_point> choiceProbed_;
};

void Search::plan(const InterfaceSnapshot &snapshot, const QString &interfaceName,
                  quint32 apAddress) {
    apAddress_ = apAddress;
    for (const InterfaceAddresses &iface : snapshot.interfaces) {
        for (const AddressRecord &record : iface.records) {
            const std::optional<quint32> address = ipv4Value(record.address);
            if (record.family != AddressFamily::IPv4 || !address) {
                continue;
            }
            own_.insert(*address);
            const Ipv4Subnet subnet =
                subnetOf(*address, ipv4Value(record.netmask).value_or(prefixMask(32)));
            if (iface.name == interfaceName) {
                subnets_.append(subnet);
            } else if (snapshot.up.value(iface.name)) {
                held_.append({subnet, iface.name});
            }
        }
    }
    const auto selected =
        std::find_if(snapshot.interfaces.begin(), snapshot.interfaces.end(),
                     [&](const InterfaceAddresses &iface) { return iface.name == interfaceName; });
    if (selected == snapshot.interfaces.end()) {
        return;
    }
    QList<Ipv4Subnet> swept;
    for (const SweptSubnet &subnet : sweptSubnets(*selected)) {
        swept.append({subnet.network, prefixMask(subnet.prefix)});
        for (const quint32 address : subnetHosts(subnet)) {
            if (!own_.contains(address) && address != apAddress && !targetAt_.contains(address)) {
                targetAt_.insert(address, targets_.size());
                targets_.append({subnet.source, address, {}, {}});
            }
        }
    }
    if (link_.canProbe()) {
        for (const char *text : FACTORY_DEFAULT_ADDRESSES) {
            const quint32 address = ipv4Value(QString::fromLatin1(text)).value_or(0);
            if (!inAny(swept, address) && !own_.contains(address) && address != apAddress) {
                queue_.push_back({-1, address});
                defaults_.insert(address);
            }
        }
    }
    for (qsizetype i = 0; i < targets_.size(); ++i) {
        queue_.push_back({i, 0});
    }
}

void Search::run(const std::stop_token &stop) {
    // Nothing to ask and nothing to listen to: nothing can come.
    if (targets_.isEmpty() && !link_.canProbe()) {
        return;
    }
    nextSend_ = link_.now();
    for (;;) {
        Clock::time_point now = link_.now();
        if (now >= deadline_ || stop.stop_requested()) {
            return;
        }
        const bool pending = !queue_.empty() || !choiceQueue_.empty();
        if (pending && now >= nextSend_) {
            send(now);
        }
        Clock::time_point until = std::min(deadline_, now + WAIT_SLICE);
        if (pending) {
            until = std::min(until, nextSend_);
        }
        const QList<LinkEvent> events = link_.wait(until);
        now = link_.now();
        for (const LinkEvent &event : events) {
            take(event, now);
        }
        if (outranked(now)) {
            return;
        }
    }
}

void Search::send(Clock::time_point now) {
    const bool choiceTurn = !choiceQueue_.empty() && (queue_.empty() || !choiceSentLast_);
    choiceSentLast_ = choiceTurn;
    if (choiceTurn) {
        const quint32 choice = choiceQueue_.front();
        choiceQueue_.pop_front();
        link_.probe(choice);
        choiceProbed_.insert(choice, now);
        nextSend_ = now + SEARCH_REQUEST_INTERVAL;
        return;
    }
    const Request request = queue_.front();
    queue_.pop_front();
    if (request.target < 0) {
        link_.probe(request.probed);
    } else {
        Target &target = targets_[request.target];
        target.asked = now;
        link_.ask(target.source, target.address);
    }
    nextSend_ = now + SEARCH_REQUEST_INTERVAL;
}

void Search::take(const LinkEvent &event, Clock::time_point now) {
    if (event.kind == LinkEvent::Kind::Heard) {
        hear(event.address, now);
        return;
    }
    const auto at = targetAt_.constFind(event.address);
    if (at != targetAt_.constEnd() && !targets_[*at].said) {
        targets_[*at].said = event.kind;
    }
}

void Search::hear(quint32 sender, Clock::time_point now) {
    if (sender == 0 || own_.contains(sender) || sender == apAddress_) {
        return;
    }
    if (const auto at = targetAt_.constFind(sender); at != targetAt_.constEnd()) {
        targets_[*at].heard = true;
        return;
    }
    // A choice heard answering marks it taken, whoever it is.
    if (const auto taken = taken_.find(localSubnet(sender).network); taken != taken_.end()) {
        taken->insert(sender);
    }
    const bool known =
        std::any_of(others_.begin(), others_.end(),
                    [sender](const Elsewhere &other) { return other.address == sender; });
    if (known) {
        return;
    }
    const bool factoryDefault = defaults_.contains(sender);
    if (!factoryDefault) {
        if (crowded_ || heardElsewhere_ == MOST_HEARD_ELSEWHERE) {
            crowded_ = true;
            return;
        }
        ++heardElsewhere_;
    }
    others_.append({sender, factoryDefault});
    askFree(sender, now);
}

// A device outside the interface's subnets needs an address of its own subnet on the PC;
// whether one is free is asked at once, in turns with the sweep, if there is time for an answer.
void Search::askFree(quint32 sender, Clock::time_point now) {
    const quint32 subnet = localSubnet(sender).network;
    if (taken_.contains(subnet)) {
        return;
    }
    taken_.insert(subnet, {sender});
    if (inAny(subnets_, sender) || !subnetHolder(sender).isEmpty() || !link_.canProbe() ||
        now + FREE_WAIT > deadline_) {
        return;
    }
    for (const quint32 choice : localAddressChoices(sender)) {
        if (choice != sender && !own_.contains(choice)) {
            choiceQueue_.push_back(choice);
            choiceProbed_.insert(choice, deadline_); // until it goes out
        }
    }
}

QString Search::subnetHolder(quint32 address) const {
    for (const HeldSubnet &held : held_) {
        if (overlap(held.subnet, localSubnet(address))) {
            return held.interfaceName;
        }
    }
    return {};
}

// The best web page so far cannot be outranked by a lower address once every lower one has
// settled; devices outside the swept subnets are not asked for a web page, so never outrank it.
bool Search::outranked(Clock::time_point now) const {
    const auto web = std::find_if(targets_.begin(), targets_.end(), [](const Target &target) {
        return target.said == LinkEvent::Kind::WebServer;
    });
    if (web == targets_.end()) {
        return false;
    }
    quint32 best = web->address;
    for (const Target &target : targets_) {
        if (target.said == LinkEvent::Kind::WebServer) {
            best = std::min(best, target.address);
        }
    }
    return std::all_of(targets_.begin(), targets_.end(), [&](const Target &target) {
        return target.address >= best || target.settled(now);
    });
}

QList<ApCandidate> Search::candidates() {
    QList<quint32> undecided;
    for (const Target &target : targets_) {
        if (target.asked && !target.said && !target.heard) {
            undecided.append(target.address);
        }
    }
    const QSet<quint32> answered =
        undecided.isEmpty() ? QSet<quint32>() : link_.answeredOnLink(undecided);

    QList<ApCandidate> found;
    for (const Target &target : targets_) {
        if (target.said == LinkEvent::Kind::WebServer) {
            found.append({ipv4Text(target.address), true});
        } else if (target.said == LinkEvent::Kind::NoWebServer || target.heard ||
                   answered.contains(target.address)) {
            found.append({ipv4Text(target.address), false});
        }
    }
    const Clock::time_point end = link_.now();
    for (const auto &[other, factoryDefault] : others_) {
        if (crowded_ && !factoryDefault) {
            continue;
        }
        if (inAny(subnets_, other)) {
            found.append({ipv4Text(other), false});
            continue;
        }
        if (const QString holder = subnetHolder(other); !holder.isEmpty()) {
            found.append({ipv4Text(other), false, {}, 0, holder});
            continue;
        }
        QSet<quint32> taken = taken_.value(localSubnet(other).network);
        for (const quint32 choice : localAddressChoices(other)) {
            const auto probed = choiceProbed_.constFind(choice);
            if (probed == choiceProbed_.constEnd() || *probed + FREE_WAIT > end) {
                taken.insert(choice);
            }
        }
        if (const std::optional<quint32> local = freeLocalAddress(other, taken)) {
            found.append({ipv4Text(other), false, ipv4Text(*local), LOCAL_PREFIX});
        }
    }
    std::sort(found.begin(), found.end(), ranksBefore);
    return found;
}

} // namespace

bool ranksBefore(const ApCandidate &a, const ApCandidate &b) {
    if (a.webPage != b.webPage) {
        return a.webPage;
    }
    return ipv4Value(a.address).value_or(0) < ipv4Value(b.address).value_or(0);
}

QList<SweptSubnet> sweptSubnets(const InterfaceAddresses &iface) {
    QList<SweptSubnet> subnets;
    for (const AddressRecord &record : iface.records) {
        const std::optional<quint32> address = ipv4Value(record.address);
        const std::optional<quint32> mask = ipv4Value(record.netmask);
        if (record.family != AddressFamily::IPv4 || !address || !mask ||
            prefixLength(*mask) < SWEPT_PREFIX) {
            continue;
        }
        const SweptSubnet subnet{*address, subnetOf(*address, *mask).network, prefixLength(*mask)};
        const bool seen = std::any_of(subnets.begin(), subnets.end(), [&](const SweptSubnet &s) {
            return s.network == subnet.network && s.prefix == subnet.prefix;
        });
        if (!seen) {
            subnets.append(subnet);
        }
    }
    return subnets;
}

QList<quint32> subnetHosts(const SweptSubnet &subnet) {
    const Ipv4Subnet range{subnet.network, prefixMask(subnet.prefix)};
    const quint32 last = lastOffset(range);
    // Neither end where the subnet has no more than its two ends (a /31) or one address (a /32).
    const quint32 skipped = last > 1 ? 1 : 0;
    QList<quint32> hosts;
    for (quint32 offset = skipped; offset <= last - skipped; ++offset) {
        hosts.append(addressAt(range, offset));
    }
    return hosts;
}

QList<quint32> localAddressChoices(quint32 address) {
    QList<quint32> choices;
    for (quint32 below = 0; below < LOCAL_CHOICES; ++below) {
        choices.append(addressAt(localSubnet(address), FIRST_LOCAL_OCTET - below));
    }
    return choices;
}

std::optional<quint32> freeLocalAddress(quint32 address, const QSet<quint32> &taken) {
    for (const quint32 choice : localAddressChoices(address)) {
        if (choice != address && !taken.contains(choice)) {
            return choice;
        }
    }
    return std::nullopt;
}

QList<ApCandidate> searchAccessPoint(const InterfaceSnapshot &snapshot,
                                     const QString &interfaceName, const QString &apAddress,
                                     SearchLink &link, std::chrono::milliseconds budget,
                                     std::stop_token stop) {
    Search search(link, link.now() + budget);
    search.plan(snapshot, interfaceName, ipv4Value(apAddress).value_or(0));
    search.run(stop);
    if (stop.stop_requested()) {
        return {};
    }
    return search.candidates();
}

} // namespace netconfig
