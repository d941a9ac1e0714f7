#pragma once

// The default addresses as the window shows them, for tests that mean the defaults: changing a
// default in default_addresses.h then changes what these tests expect.

#include "default_addresses.h"

#include <QString>
#include <QStringList>

namespace netconfig::fakes {

inline QString dottedDefault(const char *byte3, const char *byte2, const char *byte1,
                             const char *byte0) {
    return QStringList{byte3, byte2, byte1, byte0}.join(u'.');
}

inline const QString DEFAULT_LOCAL_IP =
    dottedDefault(DEFAULT_LOCAL_IP_BYTE_3, DEFAULT_LOCAL_IP_BYTE_2, DEFAULT_LOCAL_IP_BYTE_1,
                  DEFAULT_LOCAL_IP_BYTE_0);
inline const QString DEFAULT_LOCAL_MASK =
    dottedDefault(DEFAULT_LOCAL_MASK_BYTE_3, DEFAULT_LOCAL_MASK_BYTE_2, DEFAULT_LOCAL_MASK_BYTE_1,
                  DEFAULT_LOCAL_MASK_BYTE_0);
inline const QString DEFAULT_AP_IP = dottedDefault(DEFAULT_AP_IP_BYTE_3, DEFAULT_AP_IP_BYTE_2,
                                                   DEFAULT_AP_IP_BYTE_1, DEFAULT_AP_IP_BYTE_0);

/// text with {local}, {mask} and {ap} standing for the default local address, mask and access
/// point address.
inline QString withDefaults(QString text) {
    return text.replace(QStringLiteral("{local}"), DEFAULT_LOCAL_IP)
        .replace(QStringLiteral("{mask}"), DEFAULT_LOCAL_MASK)
        .replace(QStringLiteral("{ap}"), DEFAULT_AP_IP);
}

} // namespace netconfig::fakes
