#pragma once

#include "backend.h"
#include "sd_bus.h"

namespace netsh {

/// NetworkManager as the interface's backend, when NM manages the interface with an active
/// profile of its own; null when it does not, and the interface is netsh's own to configure.
/// The backend carries the commands out through NM's D-Bus API, and lives as long as bus and on.
result<backend_ptr> network_manager_backend(const bus_connection &bus, const target &on);

} // namespace netsh
