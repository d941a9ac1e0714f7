#pragma once

// The system's IP address parser.

namespace maro {

/// Whether text is an IPv4 address in dotted-decimal form or an IPv6 address in its standard
/// text form, as the system's inet_pton reads them.
bool isInetAddressText(const char *text);

} // namespace maro
