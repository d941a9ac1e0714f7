#include "ipv4_text.h"

#include <QStringList>

namespace netconfig {

namespace {

std::optional<quint32> octetValue(const QString &part) {
    if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.front() == u'0')) {
        return std::nullopt;
    }
    quint32 value = 0;
    for (const QChar c : part) {
        // Only ASCII digits: QChar::isDigit would take other scripts' digits too.
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return value <= 255 ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<quint32> ipv4Value(const QString &text) {
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4) {
        return std::nullopt;
    }
    quint32 value = 0;
    for (const QString &part : parts) {
        const std::optional<quint32> octet = octetValue(part);
        if (!octet) {
            return std::nullopt;
        }
        value = value << 8 | *octet;
    }
    return value;
}

QString ipv4Text(quint32 value) {
    const auto [first, second, third, fourth] = ipv4Octets(value);
    return QStringLiteral("%1.%2.%3.%4").arg(first).arg(second).arg(third).arg(fourth);
}

QString subnetText(const Ipv4Subnet &subnet) {
    return QStringLiteral("%1/%2").arg(ipv4Text(subnet.network)).arg(prefixLength(subnet.mask));
}

} // namespace netconfig
