#include "system_host_platform.h"

#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>

namespace netconfig::detail {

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

} // namespace

InterfaceSnapshot querySystemInterfaces() {
    InterfaceSnapshot snapshot;
    // allInterfaces() keeps the system's adapter order (GetAdaptersAddresses), and
    // addressEntries() the order of each adapter's addresses.
    for (const QNetworkInterface &systemInterface : QNetworkInterface::allInterfaces()) {
        InterfaceAddresses entry;
        // name() is Qt's internal adapter name on Windows; netsh wants the friendly name
        // ("Wi-Fi", "Ethernet 2"), which Qt reports as humanReadableName().
        entry.name = systemInterface.humanReadableName();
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
        if (flags.testFlag(QNetworkInterface::IsLoopBack)) {
            snapshot.loopback.insert(entry.name);
        }
        snapshot.interfaces.append(std::move(entry));
    }
    return snapshot;
}

} // namespace netconfig::detail
