#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QPalette;

namespace maro {

/// The luminance of colour as the WCAG contrast formula weighs it: 0 for black, 1 for white.
double relativeLuminance(const QColor &colour);

/// How far apart two colours stand, from 1:1 (the same) to 21:1 (black on white).
double contrastRatio(const QColor &first, const QColor &second);

/// The red of a caption whose field holds a text it cannot take, chosen to stand out from the
/// window colour of palette, light or dark.
QColor refusedCaptionColour(const QPalette &palette);

/// Whether text is an IPv4 address in dotted-decimal form or an IPv6 address in standard form.
bool isIpAddressText(const QString &text);

/// Whether text is an IPv4 netmask: four dot-separated decimal parts of 0 to 255, whose 32 bits
/// are ones followed only by zeros.
bool isNetmaskText(const QString &text);

/// Whether text is an IPv4 address of the loopback range 127.0.0.0/8, which no network
/// interface may take (Windows' own address dialog refuses it).
bool isLoopbackAddressText(const QString &text);

/// Checks an address; label takes its palette's own text colour when it is valid, and the
/// refused caption colour when it is not.
bool isValidAddress(const QString &ipAddress, QLabel *label);

/// Checks an address for a network interface to take, as isValidAddress does, but a loopback
/// address is not valid there.
bool isValidLocalAddress(const QString &ipAddress, QLabel *label);

/// Checks a netmask and colours label as isValidAddress does.
bool isValidMask(const QString &ipMask, QLabel *label);

} // namespace maro
