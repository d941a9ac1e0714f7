#include "validation.h"

#include "ip_text.h"
#include "ipv4_text.h"

#include <QLabel>
#include <QPalette>
#include <optional>

namespace maro {

namespace {

bool colourCaption(QLabel *label, bool valid) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, valid ? QColor(Qt::black) : QColor(Qt::red));
    label->setPalette(palette);
    return valid;
}

} // namespace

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
