#include "validation.h"

#include "ip_text.h"

#include <QLabel>
#include <QPalette>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace maro {

namespace {

bool colourCaption(QLabel *label, bool valid) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, valid ? QColor(Qt::black) : QColor(Qt::red));
    label->setPalette(palette);
    return valid;
}

/// One netmask part: "0" or a decimal number of 1 to 255 without leading zeros.
std::optional<std::uint32_t> maskPart(const QString &part) {
    if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.front() == u'0')) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const QChar c : part) {
        // Only ASCII digits: QChar::isDigit would take other scripts' digits too.
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint32_t>(c.unicode() - u'0');
    }
    return value <= 255 ? std::optional(value) : std::nullopt;
}

} // namespace

bool isIpAddressText(const QString &text) {
    // The parser reads a C string, which would end early at a NUL inside the text.
    return !text.contains(QChar::Null) && isInetAddressText(text.toUtf8().constData());
}

bool isNetmaskText(const QString &text) {
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4) {
        return false;
    }
    std::uint32_t mask = 0;
    for (const QString &part : parts) {
        const std::optional<std::uint32_t> value = maskPart(part);
        if (!value) {
            return false;
        }
        mask = (mask << 8) | *value;
    }
    // Ones then zeros: the inverted mask is a run of low ones, so adding one leaves no bit in
    // common with it.
    const std::uint32_t hostBits = ~mask;
    return (hostBits & (hostBits + 1)) == 0;
}

bool isValidAddress(const QString &ipAddress, QLabel *label) {
    return colourCaption(label, isIpAddressText(ipAddress));
}

bool isValidMask(const QString &ipMask, QLabel *label) {
    return colourCaption(label, isNetmaskText(ipMask));
}

} // namespace maro
