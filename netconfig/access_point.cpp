#include "access_point.h"

#include "ipv4_text.h"

#include <optional>
#include <thread>

namespace netconfig {

namespace {

using Clock = std::chrono::steady_clock;

// A fresh address may take a moment before it can be used (Windows checks it for duplicates
// first); the probe is asked again this often until the limit is reached.
constexpr std::chrono::milliseconds NOT_READY_PAUSE(100);

/// The interface's first IPv4 address inside subnet, or an empty text.
QString addressInSubnet(const InterfaceAddresses &iface, const Ipv4Subnet &subnet) {
    for (const AddressRecord &record : iface.records) {
        if (record.family != AddressFamily::IPv4) {
            continue;
        }
        const std::optional<quint32> address = ipv4Value(record.address);
        if (address && inSubnet(*address, subnet)) {
            return record.address;
        }
    }
    return {};
}

bool answers(LinkAnswer answer) {
    return answer == LinkAnswer::NoWebServer || answer == LinkAnswer::WebServer;
}

ApOutcomeKind foundKind(const ApCandidate &best) {
    if (!best.subnetInterface.isEmpty()) {
        return ApOutcomeKind::FoundInAnotherInterfacesSubnet;
    }
    if (!best.localAddress.isEmpty()) {
        return ApOutcomeKind::FoundInAnotherSubnet;
    }
    return best.webPage ? ApOutcomeKind::FoundWebPage : ApOutcomeKind::FoundNoWebPage;
}

} // namespace

ApOutcome checkAccessPoint(const Host &host, const QString &interfaceName, const QString &apAddress,
                           const QString &ipMask, std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    // The caller has validated the address as an IPv4 text and the mask as a netmask.
    const Ipv4Subnet subnet =
        subnetOf(ipv4Value(apAddress).value_or(0), ipv4Value(ipMask).value_or(0));
    ApOutcome check;
    check.subnet = subnetText(subnet);

    const InterfaceSnapshot snapshot = host.queryInterfaces();
    // The selected interface is asked first; every other one that is up with an address in
    // the subnet is asked alongside, so the answer can name where the access point really is.
    QList<LinkProbe> probes;
    for (const InterfaceAddresses &iface : snapshot.interfaces) {
        const QString source = addressInSubnet(iface, subnet);
        if (iface.name == interfaceName) {
            if (source.isEmpty()) {
                check.kind = ApOutcomeKind::NoAddressInSubnet;
                return check;
            }
            if (!snapshot.up.value(iface.name, false)) {
                check.kind = ApOutcomeKind::NoLink;
                return check;
            }
            probes.prepend({iface.name, source});
        } else if (!source.isEmpty() && snapshot.up.value(iface.name, false)) {
            probes.append({iface.name, source});
        }
    }
    if (probes.isEmpty() || probes.first().interfaceName != interfaceName) {
        check.kind = ApOutcomeKind::NoAddressInSubnet; // the interface is gone
        return check;
    }

    QList<LinkAnswer> answered = host.probeAddress(probes, apAddress, deadline);
    while (answered.value(0, LinkAnswer::Silent) == LinkAnswer::NotReady &&
           Clock::now() + NOT_READY_PAUSE < deadline) {
        std::this_thread::sleep_for(NOT_READY_PAUSE);
        answered = host.probeAddress(probes, apAddress, deadline);
    }

    switch (answered.value(0, LinkAnswer::Silent)) {
    case LinkAnswer::WebServer:
        check.kind = ApOutcomeKind::Reachable;
        break;
    case LinkAnswer::NoWebServer:
        check.kind = ApOutcomeKind::NoWebServer;
        break;
    case LinkAnswer::NotReady:
    case LinkAnswer::Silent:
        check.kind = ApOutcomeKind::NoAnswer;
        for (qsizetype i = 1; i < probes.size() && i < answered.size(); ++i) {
            if (answers(answered.at(i))) {
                check.kind = ApOutcomeKind::AnswersElsewhere;
                check.answeringInterface = probes.at(i).interfaceName;
                break;
            }
        }
        break;
    }
    return check;
}

ApOutcome connectOutcome(const Host &host, const QString &interfaceName, const QString &apAddress,
                         const QString &ipMask, std::chrono::milliseconds checkLimit,
                         std::chrono::milliseconds searchBudget, std::stop_token stop) {
    ApOutcome outcome = checkAccessPoint(host, interfaceName, apAddress, ipMask, checkLimit);
    // The link is searched only where nothing answers on any interface; nothing is sent
    // otherwise.
    if (outcome.kind == ApOutcomeKind::NoAnswer) {
        outcome.found = host.findAccessPoint(interfaceName, apAddress, searchBudget, stop);
        if (!outcome.found.isEmpty()) {
            outcome.kind = foundKind(outcome.found.first());
        }
    }
    return outcome;
}

} // namespace netconfig
