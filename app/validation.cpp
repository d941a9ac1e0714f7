#include "validation.h"

#include "ip_text.h"
#include "ipv4_text.h"

#include <QLabel>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <optional>

namespace maro {

namespace {

// The two reds a refused caption can take: a deep one that stands out on a light window, a
// light one that stands out on a dark one.
const QColor DEEP_RED(0xc0, 0x00, 0x00);
const QColor LIGHT_RED(0xff, 0x70, 0x70);

double channelLuminance(double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

bool colourCaption(QLabel *label, bool valid) {
    if (valid) {
        // The label follows its parent's palette again, whatever the style or theme.
        label->setPalette(QPalette());
        return true;
    }
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, refusedCaptionColour(palette));
    label->setPalette(palette);
    return false;
}

} // namespace

double relativeLuminance(const QColor &colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * channelLuminance(rgb.redF()) + 0.7152 * channelLuminance(rgb.greenF()) +
           0.0722 * channelLuminance(rgb.blueF());
}

double contrastRatio(const QColor &first, const QColor &second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor refusedCaptionColour(const QPalette &palette) {
    const QColor window = palette.color(QPalette::Window);
    return contrastRatio(DEEP_RED, window) >= contrastRatio(LIGHT_RED, window) ? DEEP_RED
                                                                               : LIGHT_RED;
}

bool isIpAddressText(const QString &text) {
    return netconfig::ipv4Value(text) || isIpv6Text(text);
}

bool isNetmaskText(const QString &text) {
    const std::optional<quint32> mask = netconfig::ipv4Value(text);
    return mask && netconfig::isNetmask(*mask);
}

bool isLoopbackAddressText(const QString &text) {
    constexpr netconfig::Ipv4Subnet loopback{0x7f000000, netconfig::prefixMask(8)};
    const std::optional<quint32> address = netconfig::ipv4Value(text);
    return address && netconfig::inSubnet(*address, loopback);
}

bool isValidAddress(const QString &ipAddress, QLabel *label) {
    return colourCaption(label, isIpAddressText(ipAddress));
}

bool isValidLocalAddress(const QString &ipAddress, QLabel *label) {
    return colourCaption(label, isIpAddressText(ipAddress) && !isLoopbackAddressText(ipAddress));
}

bool isValidMask(const QString &ipMask, QLabel *label) {
    return colourCaption(label, isNetmaskText(ipMask));
}

} // namespace maro
