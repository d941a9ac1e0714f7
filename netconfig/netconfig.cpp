#include "netconfig.h"

#include "ipv4_text.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace netconfig {

namespace {

constexpr QLatin1StringView LOOPBACK_ADDRESS("127.0.0.1");

/// Only the one loopback text is left out: 127.0.0.2 and the rest of 127/8 are offered.
bool isQualifyingAddress(const AddressRecord &record) {
    return record.family == AddressFamily::IPv4 && record.address != LOOPBACK_ADDRESS;
}

/// One qualifying interface of a snapshot with its qualifying addresses and masks.
struct QualifyingInterface {
    QString name;
    QStringList addresses;
    QStringList masks;
};

/// The single rule every list here is built with, so names, infos, flags and address lists
/// of one snapshot always line up. Runs no command. An interface qualifies with an IPv4 address,
/// or without one while it is up with a link: its DHCP may still be waiting for a server, as on
/// an access point that hands out no addresses, and Add IP is what it needs. Loopback without
/// an address of its own, and an interface without a link (a pulled cable, a disabled adapter,
/// a VPN that is not connected) and without an address, stay out.
QList<QualifyingInterface> qualifyingInterfaces(const InterfaceSnapshot &snapshot) {
    QList<QualifyingInterface> result;
    for (const InterfaceAddresses &iface : snapshot.interfaces) {
        QualifyingInterface entry{iface.name, {}, {}};
        for (const AddressRecord &record : iface.records) {
            if (isQualifyingAddress(record)) {
                entry.addresses.append(record.address);
                entry.masks.append(record.netmask);
            }
        }
        if (!entry.addresses.isEmpty() ||
            (snapshot.up.value(iface.name, false) && !snapshot.loopback.contains(iface.name))) {
            result.append(std::move(entry));
        }
    }
    return result;
}

/// Splits at "\n", "\r\n" and a lone "\r" alike: netsh on Windows ends its lines with CRLF.
QList<QByteArray> outputLines(const QByteArray &output) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= output.size(); ++i) {
        if (i == output.size() || output[i] == '\n' || output[i] == '\r') {
            if (i > start) {
                lines.append(output.mid(start, i - start));
            }
            start = i + 1;
        }
    }
    return lines;
}

/// Every command this library runs: "netsh interface" and context ("ip" or "ipv4"), then
/// the words, one argument each.
QStringList netshCommand(const char *context, std::initializer_list<QString> words) {
    QStringList command{QStringLiteral("netsh"), QStringLiteral("interface"),
                        QString::fromLatin1(context)};
    command.append(QStringList(words));
    return command;
}

QStringList addCommand(const QString &interfaceName, const QString &ipAddress,
                       const QString &ipMask) {
    return netshCommand(
        "ip", {QStringLiteral("add"), QStringLiteral("address"), interfaceName, ipAddress, ipMask});
}

QStringList deleteCommand(const QString &interfaceName, const QString &ipAddress) {
    return netshCommand(
        "ip", {QStringLiteral("delete"), QStringLiteral("address"), interfaceName, ipAddress});
}

QStringList showConfigCommand(const QString &interfaceName) {
    return netshCommand("ip", {QStringLiteral("show"), QStringLiteral("config"), interfaceName});
}

// The tagged form: a name holding "=" cannot pass for another parameter.
QString interfaceTag(const QString &interfaceName) {
    return QStringLiteral("interface=") + interfaceName;
}

/// The coexistence line of a "show interface" report: "DHCP/Static IP coexistence : disabled"
/// in English, its label the only one with "DHCP/" in it.
Coexistence reportedCoexistence(const hostshell::CommandResult &result) {
    if (!result.ok) {
        return Coexistence::Unknown;
    }
    for (const QByteArray &line : outputLines(result.output)) {
        const qsizetype colon = line.lastIndexOf(':');
        if (colon < 0 || !line.left(colon).contains("DHCP/")) {
            continue;
        }
        const QString value = hostshell::console_text(line.mid(colon + 1)).trimmed().toLower();
        if (value == u"enabled" || value == u"aktiviert") {
            return Coexistence::On;
        }
        if (value == u"disabled" || value == u"deaktiviert") {
            return Coexistence::Off;
        }
    }
    return Coexistence::Unknown;
}

/// A row of a "show ipaddresses" table: "Dhcp       Preferred   23h59m46s  23h59m46s
/// 192.168.1.100", the origin first, the address last, lifetimes and DAD state between them.
/// The headings, dashes and "Interface N: NAME" lines end in no address. The origin's word is
/// Windows' English one, or the German "Manuell"; every word other than a manual or DHCP one
/// counts as Other, which is never removed.
std::optional<TypedAddress> addressRow(const QByteArray &line) {
    constexpr qsizetype ROW_WORDS = 5;
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.size() < ROW_WORDS) {
        return std::nullopt;
    }
    const QString address = QString::fromLatin1(words.last());
    if (!ipv4Value(address)) {
        return std::nullopt;
    }
    const QByteArray origin = words.first().toLower();
    if (origin == "manual" || origin == "manuell") {
        return TypedAddress{address, AddressOrigin::Manual};
    }
    return TypedAddress{address, origin == "dhcp" ? AddressOrigin::Dhcp : AddressOrigin::Other};
}

/// Puts coexistence back once nothing this program added stands beside the lease. Where it
/// could not be read before, it stays on: on DHCP without static addresses it changes nothing,
/// and it may be the administrator's own choice.
void restoreCoexistence(const Host &host, const QString &interfaceName, BesideLease &beside) {
    if (beside.coexistenceBefore == Coexistence::Off) {
        setCoexistence(host, interfaceName, false);
    }
    beside.coexistenceBefore.reset();
}

/// The probe's rule: whether a "show config" run reports the interface as configured through
/// DHCP. The output counts whatever the run's flag says: a start error's message is searched
/// like a report and, holding no "DNS" on a DHCP line, gives false.
bool reportsDHCP(const hostshell::CommandResult &result, const QString &interfaceName) {
    // The heading names the interface in quotes, and a name is the user's to choose: one like
    // "DNSdhcp0" must not make the heading read as a DHCP line. Only the body is searched, the
    // name looked for as netsh writes it (on Windows in the console's code page).
    const QByteArray heading = '"' + hostshell::console_bytes(interfaceName) + '"';
    for (const QByteArray &line : outputLines(result.output)) {
        // Windows' report has "DNS servers configured through DHCP:" only for a DHCP
        // interface; "DHCP enabled:" alone, or a "DNS" line without DHCP, is not enough. A DHCP
        // interface whose DNS servers were set by hand has "Statically Configured DNS Servers:"
        // instead, but still "WINS servers configured through DHCP:". Both acronyms stay in
        // capitals in netsh's other languages ("Über DHCP konfigurierte WINS-Server:").
        if (!line.contains(heading) && line.toLower().contains("dhcp") &&
            (line.contains("DNS") || line.contains("WINS"))) {
            return true;
        }
    }
    return false;
}

/// Marks the entry at i as on DHCP, in its flag and its info text alike.
void markDhcp(InterfaceLists &lists, qsizetype i) {
    lists.interfacesDhcp[i] = true;
    lists.interfacesInfos[i] = infoText(lists.interfacesAddresses.at(i), true);
}

/// addIpAddress, for an interface on DHCP where onDhcp holds: its lost autoconfiguration
/// addresses are dropped rather than put back. Put back as static, one would stay on the
/// interface for good, in a subnet that means "DHCP found no server".
AddOutcome addAndPutBack(const Host &host, const QString &interfaceName, const QString &ipAddress,
                         const QString &ipMask, bool onDhcp) {
    const auto [oldIpAddresses, oldIpMasks] = getIpAddresses(host, interfaceName);
    AddOutcome outcome{host.runCommand(addCommand(interfaceName, ipAddress, ipMask)), {}, {}};
    outcome.found = oldIpAddresses;
    // An add can cost the interface other addresses (Windows drops the DHCP lease when the
    // interface leaves DHCP), so each one that went missing is put back with its old mask.
    const QStringList newIpAddresses = getIpAddresses(host, interfaceName).first;
    if (!outcome.result.ok) {
        return outcome;
    }
    for (const QString &oldIpAddress : oldIpAddresses) {
        if (newIpAddresses.contains(oldIpAddress)) {
            continue;
        }
        const std::optional<quint32> value = ipv4Value(oldIpAddress);
        if (onDhcp && value && inSubnet(*value, LINK_LOCAL_SUBNET)) {
            outcome.dropped.append(oldIpAddress);
        } else {
            outcome.lost.append(oldIpAddress);
        }
    }
    for (const QString &lostIpAddress : outcome.lost) {
        const QString &oldIpMask = oldIpMasks.at(oldIpAddresses.indexOf(lostIpAddress));
        outcome.result = host.runCommand(addCommand(interfaceName, lostIpAddress, oldIpMask));
        if (!outcome.result.ok) {
            break;
        }
        outcome.putBack.append(lostIpAddress);
    }
    return outcome;
}

} // namespace

QString infoText(const QStringList &addresses, bool dhcp) {
    QString addressText;
    for (const QString &address : addresses) {
        addressText += address + QLatin1Char(' ');
    }
    QString text = QStringLiteral("( ") + addressText + QStringLiteral(") ");
    if (dhcp) {
        text += DHCP_MARK;
    }
    return text;
}

InterfaceLists getNetInterfaces(const Host &host) {
    InterfaceLists lists = getNetInterfacesUnprobed(host);
    for (qsizetype i = 0; i < lists.interfacesNames.size(); ++i) {
        if (hasDHCP(host, lists.interfacesNames.at(i))) {
            markDhcp(lists, i);
        }
    }
    return lists;
}

InterfaceLists getNetInterfacesUnprobed(const Host &host) {
    const InterfaceSnapshot snapshot = host.queryInterfaces();
    InterfaceLists lists;
    for (const QualifyingInterface &iface : qualifyingInterfaces(snapshot)) {
        lists.interfacesNames.append(iface.name);
        lists.interfacesInfos.append(infoText(iface.addresses, false));
        lists.interfacesState.append(snapshot.up.value(iface.name, false));
        lists.interfacesAddresses.append(iface.addresses);
        lists.interfacesDhcp.append(false);
    }
    return lists;
}

void startDHCPProbes(const Host &host, InterfaceLists lists, QObject *context,
                     std::function<void(InterfaceLists)> done) {
    // Every probe answers on this thread, so the count needs no lock.
    struct Probing {
        InterfaceLists lists;
        qsizetype unanswered;
        std::function<void(InterfaceLists)> done;
    };
    const QStringList names = lists.interfacesNames;
    auto probing =
        std::make_shared<Probing>(Probing{std::move(lists), names.size(), std::move(done)});
    if (names.isEmpty()) {
        QMetaObject::invokeMethod(
            context, [probing] { probing->done(std::move(probing->lists)); }, Qt::QueuedConnection);
        return;
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        startHasDHCP(host, names.at(i), context, [probing, i](bool dhcp) {
            if (dhcp) {
                markDhcp(probing->lists, i);
            }
            if (--probing->unanswered == 0) {
                probing->done(std::move(probing->lists));
            }
        });
    }
}

QStringList getNetInterfacesNames(const Host &host) {
    // Names alone need no DHCP probe, so this walks the snapshot itself instead of calling
    // getNetInterfaces.
    QStringList names;
    for (const QualifyingInterface &iface : qualifyingInterfaces(host.queryInterfaces())) {
        names.append(iface.name);
    }
    return names;
}

std::pair<QStringList, QList<bool>> getNetInterfacesInfos(const Host &host) {
    InterfaceLists lists = getNetInterfaces(host);
    return {std::move(lists.interfacesInfos), std::move(lists.interfacesState)};
}

std::pair<QStringList, QStringList> getIpAddresses(const Host &host, const QString &interfaceName) {
    for (QualifyingInterface &iface : qualifyingInterfaces(host.queryInterfaces())) {
        if (iface.name == interfaceName) {
            return {std::move(iface.addresses), std::move(iface.masks)};
        }
    }
    return {};
}

bool hasDHCP(const Host &host, const QString &interfaceName) {
    return reportsDHCP(host.runCommand(showConfigCommand(interfaceName)), interfaceName);
}

void startHasDHCP(const Host &host, const QString &interfaceName, QObject *context,
                  std::function<void(bool)> done) {
    host.startCommand(
        showConfigCommand(interfaceName), context,
        [interfaceName, done = std::move(done)](const hostshell::CommandResult &result) {
            done(reportsDHCP(result, interfaceName));
        });
}

AddOutcome addIpAddress(const Host &host, const QString &interfaceName, const QString &ipAddress,
                        const QString &ipMask) {
    return addAndPutBack(host, interfaceName, ipAddress, ipMask, false);
}

void noteAddOntoBare(const AddOutcome &outcome, const QString &ipAddress, QStringList &ontoBare) {
    const bool bare =
        std::all_of(outcome.found.begin(), outcome.found.end(),
                    [&](const QString &address) { return ontoBare.contains(address); });
    if (outcome.result.ok && bare && !ontoBare.contains(ipAddress)) {
        ontoBare.append(ipAddress);
    }
}

std::optional<hostshell::CommandResult> deleteIpAddress(const Host &host,
                                                        const QString &interfaceName,
                                                        const QString &ipAddress,
                                                        QStringList &ontoBare) {
    // Never the last one, unless this program put it on an interface that had none. Whether
    // ipAddress is among the interface's addresses is netsh's call.
    const QStringList present = getIpAddresses(host, interfaceName).first;
    if (present.size() <= 1 &&
        !(present == QStringList{ipAddress} && ontoBare.contains(ipAddress))) {
        return std::nullopt;
    }
    hostshell::CommandResult result = host.runCommand(deleteCommand(interfaceName, ipAddress));
    if (result.ok) {
        ontoBare.removeAll(ipAddress);
    }
    return result;
}

hostshell::CommandResult enableDHCP(const Host &host, const QString &interfaceName) {
    return host.runCommand(netshCommand("ip", {QStringLiteral("set"), QStringLiteral("address"),
                                               interfaceName, QStringLiteral("dhcp")}));
}

Coexistence readCoexistence(const Host &host, const QString &interfaceName) {
    return reportedCoexistence(
        host.runCommand(netshCommand("ipv4", {QStringLiteral("show"), QStringLiteral("interface"),
                                              interfaceTag(interfaceName)})));
}

hostshell::CommandResult setCoexistence(const Host &host, const QString &interfaceName, bool on) {
    return host.runCommand(netshCommand(
        "ipv4", {QStringLiteral("set"), QStringLiteral("interface"), interfaceTag(interfaceName),
                 on ? QStringLiteral("dhcpstaticipcoexistence=enabled")
                    : QStringLiteral("dhcpstaticipcoexistence=disabled")}));
}

std::optional<QList<TypedAddress>> readAddressOrigins(const Host &host,
                                                      const QString &interfaceName) {
    const hostshell::CommandResult result =
        host.runCommand(netshCommand("ipv4", {QStringLiteral("show"), QStringLiteral("ipaddresses"),
                                              interfaceTag(interfaceName)}));
    if (!result.ok) {
        return std::nullopt;
    }
    QList<TypedAddress> addresses;
    for (const QByteArray &line : outputLines(result.output)) {
        if (const auto row = addressRow(line)) {
            addresses.append(*row);
        }
    }
    return addresses;
}

AddOutcome addIpAddressBesideLease(const Host &host, const QString &interfaceName,
                                   const QString &ipAddress, const QString &ipMask,
                                   BesideLease &beside) {
    const Coexistence before = readCoexistence(host, interfaceName);
    if (before != Coexistence::On) {
        // A Windows older than the setting refuses it: the add then takes the interface off
        // DHCP, and the put-back keeps its lease's address as a static one.
        if (!setCoexistence(host, interfaceName, true).ok) {
            return addAndPutBack(host, interfaceName, ipAddress, ipMask, true);
        }
        if (!beside.coexistenceBefore) {
            beside.coexistenceBefore = before;
        }
    }
    AddOutcome outcome = addAndPutBack(host, interfaceName, ipAddress, ipMask, true);
    outcome.keptDhcp = outcome.result.ok && outcome.lost.isEmpty() && outcome.dropped.isEmpty();
    if (outcome.keptDhcp) {
        beside.added.append(ipAddress);
    } else if (beside.added.isEmpty()) {
        restoreCoexistence(host, interfaceName, beside);
    }
    return outcome;
}

DhcpOutcome returnToDhcp(const Host &host, const QString &interfaceName, bool onDhcp,
                         BesideLease &beside) {
    const QStringList present = getIpAddresses(host, interfaceName).first;
    beside.added.removeIf([&](const QString &address) { return !present.contains(address); });
    if (onDhcp) {
        // What was set by hand beside the lease before this run of the program, or by anyone
        // else, stands there as much as what it added itself.
        for (const TypedAddress &entry :
             readAddressOrigins(host, interfaceName).value_or(QList<TypedAddress>())) {
            if (entry.origin == AddressOrigin::Manual && present.contains(entry.address) &&
                !beside.added.contains(entry.address)) {
                beside.added.append(entry.address);
            }
        }
    }
    if (!onDhcp || beside.added.isEmpty()) {
        // On an interface on DHCP, Windows either refuses "set address NAME dhcp" or drops every
        // static address, so it is the way back only where nothing of ours is left to remove.
        DhcpOutcome outcome{enableDHCP(host, interfaceName), false, {}};
        if (outcome.result.ok || onDhcp) {
            beside.added.clear();
            restoreCoexistence(host, interfaceName, beside);
        }
        return outcome;
    }
    DhcpOutcome outcome{{}, true, {}};
    while (!beside.added.isEmpty()) {
        const QString address = beside.added.first();
        outcome.result = host.runCommand(deleteCommand(interfaceName, address));
        if (!outcome.result.ok) {
            return outcome;
        }
        beside.added.removeFirst();
        outcome.removed.append(address);
    }
    restoreCoexistence(host, interfaceName, beside);
    return outcome;
}

bool forgetBesideLease(const Host &host, const QString &interfaceName, const QString &address,
                       BesideLease &beside) {
    if (beside.added.removeAll(address) == 0 || !beside.added.isEmpty()) {
        return false;
    }
    restoreCoexistence(host, interfaceName, beside);
    return true;
}

} // namespace netconfig
