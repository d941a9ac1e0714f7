#include "netconfig.h"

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
/// of one snapshot always line up. Runs no command.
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
        if (!entry.addresses.isEmpty()) {
            result.append(std::move(entry));
        }
    }
    return result;
}

QString infoText(const QualifyingInterface &iface, bool dhcp) {
    QString addressText;
    for (const QString &address : iface.addresses) {
        addressText += address + QLatin1Char(' ');
    }
    QString info = QStringLiteral("( ") + addressText + QStringLiteral(") ");
    if (dhcp) {
        info += QStringLiteral(" [DHCP] ");
    }
    return info;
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

QStringList addCommand(const QString &interfaceName, const QString &ipAddress,
                       const QString &ipMask) {
    return {QStringLiteral("netsh"),
            QStringLiteral("interface"),
            QStringLiteral("ip"),
            QStringLiteral("add"),
            QStringLiteral("address"),
            interfaceName,
            ipAddress,
            ipMask};
}

} // namespace

InterfaceLists getNetInterfaces(const Host &host) {
    const InterfaceSnapshot snapshot = host.queryInterfaces();
    InterfaceLists lists;
    for (const QualifyingInterface &iface : qualifyingInterfaces(snapshot)) {
        lists.interfacesNames.append(iface.name);
        lists.interfacesInfos.append(infoText(iface, hasDHCP(host, iface.name)));
        lists.interfacesState.append(snapshot.up.value(iface.name, false));
    }
    return lists;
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
    const hostshell::CommandResult result =
        host.runCommand({QStringLiteral("netsh"), QStringLiteral("interface"), QStringLiteral("ip"),
                         QStringLiteral("show"), QStringLiteral("config"), interfaceName});
    // The heading names the interface in quotes, and a name is the user's to choose: one like
    // "DNSdhcp0" must not make the heading read as a DHCP line. Only the body is searched.
    const QByteArray heading = '"' + hostshell::os_bytes(interfaceName) + '"';
    // The output counts whatever the run's flag says: a start error's message is searched
    // like a report and, holding no "DNS" on a DHCP line, gives false.
    for (const QByteArray &line : outputLines(result.output)) {
        // Windows' report has "DNS servers configured through DHCP:" only for a DHCP
        // interface; "DHCP enabled:" alone, or a "DNS" line without DHCP, is not enough.
        if (!line.contains(heading) && line.toLower().contains("dhcp") && line.contains("DNS")) {
            return true;
        }
    }
    return false;
}

hostshell::CommandResult addIpAddress(const Host &host, const QString &interfaceName,
                                      const QString &ipAddress, const QString &ipMask) {
    const auto [oldIpAddresses, oldIpMasks] = getIpAddresses(host, interfaceName);
    hostshell::CommandResult done = host.runCommand(addCommand(interfaceName, ipAddress, ipMask));
    // An add can cost the interface other addresses (Windows drops the DHCP lease when the
    // interface leaves DHCP), so each one that went missing is put back with its old mask.
    const QStringList newIpAddresses = getIpAddresses(host, interfaceName).first;
    for (const QString &oldIpAddress : oldIpAddresses) {
        if (done.ok && !newIpAddresses.contains(oldIpAddress)) {
            const QString &oldIpMask = oldIpMasks.at(oldIpAddresses.indexOf(oldIpAddress));
            done = host.runCommand(addCommand(interfaceName, oldIpAddress, oldIpMask));
        }
    }
    return done;
}

std::optional<hostshell::CommandResult>
deleteIpAddress(const Host &host, const QString &interfaceName, const QString &ipAddress) {
    // Never the last one. Whether ipAddress is among the interface's addresses is netsh's call.
    if (getIpAddresses(host, interfaceName).first.size() <= 1) {
        return std::nullopt;
    }
    return host.runCommand({QStringLiteral("netsh"), QStringLiteral("interface"),
                            QStringLiteral("ip"), QStringLiteral("delete"),
                            QStringLiteral("address"), interfaceName, ipAddress});
}

hostshell::CommandResult enableDHCP(const Host &host, const QString &interfaceName) {
    return host.runCommand({QStringLiteral("netsh"), QStringLiteral("interface"),
                            QStringLiteral("ip"), QStringLiteral("set"), QStringLiteral("address"),
                            interfaceName, QStringLiteral("dhcp")});
}

} // namespace netconfig
