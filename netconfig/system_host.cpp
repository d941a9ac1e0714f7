#include "netconfig.h"
#include "system_host_name.h"

#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <chrono>

namespace netconfig {

namespace {

AddressFamily familyOf(const QHostAddress &address) {
    switch (address.protocol()) {
    case QAbstractSocket::IPv4Protocol:
        return AddressFamily::IPv4;
    case QAbstractSocket::IPv6Protocol:
        return AddressFamily::IPv6;
    default:
        return AddressFamily::Other;
    }
}

InterfaceSnapshot querySystemInterfaces() {
    InterfaceSnapshot snapshot;
    // allInterfaces() keeps the system's adapter order, and addressEntries() the order of
    // each adapter's addresses.
    for (const QNetworkInterface &systemInterface : QNetworkInterface::allInterfaces()) {
        InterfaceAddresses entry;
        entry.name = detail::netshName(systemInterface);
        for (const QNetworkAddressEntry &addressEntry : systemInterface.addressEntries()) {
            entry.records.append({familyOf(addressEntry.ip()), addressEntry.ip().toString(),
                                  addressEntry.netmask().toString()});
        }
        // "Up" means operational: administratively up (IsUp) and with a working link
        // (IsRunning). An enabled adapter with its cable pulled is up but not running, and
        // counts as down.
        const QNetworkInterface::InterfaceFlags flags = systemInterface.flags();
        snapshot.up.insert(entry.name, flags.testFlag(QNetworkInterface::IsUp) &&
                                           flags.testFlag(QNetworkInterface::IsRunning));
        snapshot.interfaces.append(std::move(entry));
    }
    return snapshot;
}

// A started command that has not ended by then is taken for hung: killed, it counts as failed,
// and a DHCP probe as "no DHCP", so one stuck netsh cannot hold a refresh up for good.
constexpr std::chrono::seconds STARTED_COMMAND_TIME_LIMIT{10};

} // namespace

Host systemHost() {
    return Host{
        querySystemInterfaces,
        [](const QStringList &command) { return hostshell::safe_subprocess(command); },
        [](const QStringList &command, QObject *context, CommandCallback done) {
            hostshell::start_subprocess(command, STARTED_COMMAND_TIME_LIMIT, context,
                                        std::move(done));
        },
    };
}

} // namespace netconfig
