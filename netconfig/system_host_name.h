#pragma once

#include <QNetworkInterface>
#include <QString>

namespace netconfig::detail {

/// The name netsh knows an interface by; one definition per platform.
QString netshName(const QNetworkInterface &adapter);

} // namespace netconfig::detail
