#include "system_host_platform.h"
#include "toolutils.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>

namespace netconfig::detail {

namespace {

struct FreeAddresses {
    void operator()(ifaddrs *list) const { ::freeifaddrs(list); }
};

QString addressText(const sockaddr *address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(address)->sin_addr, text,
                    sizeof text);
    } else {
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr, text,
                    sizeof text);
    }
    return QString::fromLatin1(text);
}

} // namespace

// getifaddrs() instead of QNetworkInterface: the same rtnetlink dumps, without loading Qt's
// network library and the Kerberos and proxy libraries it pulls in, which cost the window a
// noticeable share of its start-up time and memory. And instead of rtnetlink.h: the C library
// reads both dumps, the links and the addresses with their labels, into the list walked here.
// The project's Linux netsh takes kernel interface names ("eth0"). A kernel name is bytes and
// need not be UTF-8, so it is kept in the form from which the runner passes the same bytes to
// netsh.
InterfaceSnapshot querySystemInterfaces() {
    InterfaceSnapshot snapshot;
    ifaddrs *raw = nullptr;
    if (::getifaddrs(&raw) != 0) {
        return snapshot;
    }
    const std::unique_ptr<ifaddrs, FreeAddresses> list(raw);
    // glibc lists every link first (AF_PACKET, in the kernel's interface order), then the
    // addresses in the kernel's order.
    QHash<QString, qsizetype> position;
    for (const ifaddrs *entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) {
            continue;
        }
        const QString name = hostshell::os_text(QByteArray(entry->ifa_name));
        if (!position.contains(name)) {
            position.insert(name, snapshot.interfaces.size());
            snapshot.interfaces.append({name, {}});
            // "Up" means operational: administratively up and with a working link; an
            // interface with its cable pulled is up but not running, and counts as down.
            snapshot.up.insert(name, (entry->ifa_flags & IFF_UP) != 0 &&
                                         (entry->ifa_flags & IFF_RUNNING) != 0);
            if ((entry->ifa_flags & IFF_LOOPBACK) != 0) {
                snapshot.loopback.insert(name);
            }
        }
    }
    for (const ifaddrs *entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr ||
            (entry->ifa_addr->sa_family != AF_INET && entry->ifa_addr->sa_family != AF_INET6)) {
            continue;
        }
        // An IPv4 address with a label ("eth0:1") is named by its label, which the kernel
        // makes start with the interface's name and a colon.
        QString name = hostshell::os_text(QByteArray(entry->ifa_name));
        if (!position.contains(name)) {
            name = name.section(u':', 0, 0);
        }
        const auto at = position.constFind(name);
        if (at == position.constEnd()) {
            continue;
        }
        const bool ipv4 = entry->ifa_addr->sa_family == AF_INET;
        snapshot.interfaces[*at].records.append(
            {ipv4 ? AddressFamily::IPv4 : AddressFamily::IPv6, addressText(entry->ifa_addr),
             entry->ifa_netmask != nullptr ? addressText(entry->ifa_netmask) : QString()});
    }
    return snapshot;
}

} // namespace netconfig::detail
