#pragma once

#include "backend.h"
#include "command_line.h"
#include "sd_bus.h"

#include <optional>

namespace netsh {

/// Who carries the command out on the interface: NetworkManager where it manages the interface
/// with a profile of its own, else netsh itself. A command that changes an interface that
/// systemd-networkd manages fails, saying where the change belongs. bus is the system bus,
/// where there is one; the backend lives as long as it and on.
result<backend_ptr> choose_backend(const target &on, const std::optional<bus_connection> &bus,
                                   action what);

} // namespace netsh
