#pragma once

#include "backend.h"
#include "sd_bus.h"

#include <string>

namespace netsh {

/// Where NetworkManager manages an interface with a profile of its own: the one active on it,
/// or, where none is (NM gave up on its DHCP), the one NM would activate next.
struct nm_device {
    std::string device;   ///< NM's object path of the device
    std::string settings; ///< the profile's object path
    std::string uuid;     ///< and its UUID
    bool active = true;   ///< whether the profile is active (or activating) on the device
};

/// NetworkManager as the interface's backend: it carries the commands out through NM's D-Bus
/// API, and lives as long as bus and on.
backend_ptr network_manager_backend(const bus_connection &bus, const target &on, nm_device managed);

} // namespace netsh
