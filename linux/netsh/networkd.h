#pragma once

#include "problem.h"
#include "sd_bus.h"

#include <optional>

namespace netsh {

/// Whether systemd-networkd manages the interface, asked on the bus where networkd runs in
/// this network namespace, else read from its state files.
result<bool> networkd_manages(const std::optional<bus_connection> &bus, int ifindex);

} // namespace netsh
