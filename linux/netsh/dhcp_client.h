#pragma once

#include "run_state.h"

#include <optional>
#include <string>

namespace netsh {

/// The programs a DHCP run needs: busybox udhcpc and this project's lease handler.
struct dhcp_programs {
    std::string client;
    std::string event_handler;
};

/// Finds both programs, or says which one is missing.
std::optional<dhcp_programs> find_dhcp_programs(std::string &error);

/// Starts udhcpc for the interface in its own session and returns without waiting for a
/// lease. nullopt on success, else the message.
std::optional<std::string> start_dhcp_client(const dhcp_programs &programs,
                                             const std::string &interface_name,
                                             const interface_state &state);

} // namespace netsh
