#pragma once

#include "netconfig.h"

namespace netconfig::detail {

/// The running system's AddressProbe: a connection attempt to port 80 through each interface,
/// from its own address, and the system's neighbour table for the ones left without an answer.
/// One definition per platform.
QList<LinkAnswer> probeAddress(const QList<LinkProbe> &probes, const QString &address,
                               std::chrono::steady_clock::time_point deadline);

} // namespace netconfig::detail
