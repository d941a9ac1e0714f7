#pragma once

#include "backend.h"
#include "sd_bus.h"

#include <string>

namespace netsh {

/// Where NetworkManager manages an interface with an active profile of its own.
struct nm_device {
    std::string device;   ///< NM's object path of the device
    std::string settings; ///< the active profile's object path
    std::string uuid;     ///< and its UUID
};

/// NetworkManager as the interface's backend: it carries the commands out through NM's D-Bus
/// API, and lives as long as bus and on.
backend_ptr network_manager_backend(const bus_connection &bus, const target &on, nm_device managed);

} // namespace netsh
