#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace netconfig {

/// The value of a dotted-decimal IPv4 text, as inet_pton reads one: four parts of 0 to 255,
/// each "0" or ASCII digits without a leading zero, and nothing else.
std::optional<quint32> ipv4Value(const QString &text);

/// The dotted-decimal text of an IPv4 value.
QString ipv4Text(quint32 value);

} // namespace netconfig
