#pragma once

#include <QString>

// The system's IPv6 address parser.

namespace maro {

/// Whether text is an IPv6 address in its standard text form, as the system's inet_pton reads
/// it.
bool isIpv6Text(const QString &text);

} // namespace maro
