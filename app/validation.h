#pragma once

#include <QString>

class QLabel;

namespace maro {

/// Whether text is an IPv4 address in dotted-decimal form or an IPv6 address in standard form.
bool isIpAddressText(const QString &text);

/// Whether text is an IPv4 netmask: four dot-separated decimal parts of 0 to 255, whose 32 bits
/// are ones followed only by zeros.
bool isNetmaskText(const QString &text);

/// Whether text is an IPv4 address of the loopback range 127.0.0.0/8, which no network
/// interface may take (Windows' own address dialog refuses it).
bool isLoopbackAddressText(const QString &text);

/// Checks an address and colours label black when it is valid, red when it is not.
bool isValidAddress(const QString &ipAddress, QLabel *label);

/// Checks an address for a network interface to take, as isValidAddress does, but a loopback
/// address is not valid there.
bool isValidLocalAddress(const QString &ipAddress, QLabel *label);

/// Checks a netmask and colours label black when it is valid, red when it is not.
bool isValidMask(const QString &ipMask, QLabel *label);

} // namespace maro
