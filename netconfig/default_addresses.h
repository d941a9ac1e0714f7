#pragma once

#include <QtGlobal>
#include <string_view>

// The default addresses: what the window's address fields hold when it opens, and from which
// the search of the link offers the PC a local address. Texts, octet by octet; octets count
// from 3 (leftmost field) down to 0 (rightmost field).

namespace netconfig {

inline constexpr char DEFAULT_LOCAL_IP_BYTE_3[] = "192";
inline constexpr char DEFAULT_LOCAL_IP_BYTE_2[] = "168";
inline constexpr char DEFAULT_LOCAL_IP_BYTE_1[] = "188";
inline constexpr char DEFAULT_LOCAL_IP_BYTE_0[] = "250";
inline constexpr char DEFAULT_LOCAL_MASK_BYTE_3[] = "255";
inline constexpr char DEFAULT_LOCAL_MASK_BYTE_2[] = "255";
inline constexpr char DEFAULT_LOCAL_MASK_BYTE_1[] = "255";
inline constexpr char DEFAULT_LOCAL_MASK_BYTE_0[] = "0";
inline constexpr char DEFAULT_AP_IP_BYTE_3[] = "192";
inline constexpr char DEFAULT_AP_IP_BYTE_2[] = "168";
inline constexpr char DEFAULT_AP_IP_BYTE_1[] = "188";
inline constexpr char DEFAULT_AP_IP_BYTE_0[] = "253";

/// The value of one of the octet texts above.
constexpr quint32 defaultOctet(std::string_view text) {
    quint32 value = 0;
    for (const char digit : text) {
        value = value * 10 + static_cast<quint32>(digit - '0');
    }
    return value;
}

} // namespace netconfig
