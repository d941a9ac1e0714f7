// The text of a name the system gives as bytes, which need not be UTF-8: os_text and os_bytes.

#include "toolutils.h"

namespace hostshell {

namespace {

// One well-formed UTF-8 sequence at the start of bytes: its length, or 0 for none.
qsizetype utf8_sequence_length(QByteArrayView bytes) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // No overlong forms, and no UTF-16 surrogates encoded as UTF-8.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (qsizetype i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xbf) {
            return 0;
        }
    }
    return length;
}

constexpr char16_t escaped_byte_base = 0xdc00;

} // namespace

QString os_text(const QByteArray &bytes) {
    QString text;
    for (qsizetype i = 0; i < bytes.size();) {
        if (const qsizetype length = utf8_sequence_length(QByteArrayView(bytes).sliced(i))) {
            // The sequence is decoded here: QString::fromUtf8 drops a byte order mark, which
            // would lose U+FEFF from a name.
            const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(bytes[i + k]); };
            char32_t code_point = length == 1 ? byte(0) : byte(0) & (0x7fu >> length);
            for (qsizetype k = 1; k < length; ++k) {
                code_point = code_point << 6 | (byte(k) & 0x3fu);
            }
            text += QChar::fromUcs4(code_point);
            i += length;
        } else {
            text += QChar(escaped_byte_base + static_cast<unsigned char>(bytes[i]));
            ++i;
        }
    }
    return text;
}

QByteArray os_bytes(const QString &text) {
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A pair is taken whole below, so a low surrogate met here stands alone.
        const char16_t unit = text[i].unicode();
        if (unit >= escaped_byte_base + 0x80 && unit <= escaped_byte_base + 0xff) {
            bytes += static_cast<char>(unit - escaped_byte_base);
        } else if (text[i].isHighSurrogate() && i + 1 < text.size() &&
                   text[i + 1].isLowSurrogate()) {
            bytes += text.sliced(i, 2).toUtf8();
            ++i;
        } else {
            bytes += QString(text[i]).toUtf8();
        }
    }
    return bytes;
}

} // namespace hostshell
