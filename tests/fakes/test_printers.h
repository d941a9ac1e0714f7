#pragma once

// GoogleTest printers for the Qt and netconfig values tests compare, so a failed expectation
// shows text instead of bytes. Found by argument-dependent lookup; include where needed.

#include "netconfig.h"

#include <QByteArray>
#include <QString>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *os) {
    *os << '"' << bytes.toStdString() << '"';
}

namespace netconfig {

inline void PrintTo(const AddressRecord &record, std::ostream *os) {
    const char *family = record.family == AddressFamily::IPv4   ? "IPv4"
                         : record.family == AddressFamily::IPv6 ? "IPv6"
                                                                : "Other";
    *os << family << ' ' << record.address.toStdString() << " mask "
        << record.netmask.toStdString();
}

inline void PrintTo(const TypedAddress &entry, std::ostream *os) {
    const char *origin = entry.origin == AddressOrigin::Dhcp     ? "Dhcp"
                         : entry.origin == AddressOrigin::Manual ? "Manual"
                                                                 : "Other";
    *os << origin << ' ' << entry.address.toStdString();
}

} // namespace netconfig
