#pragma once

#include "nm_profile.h"
#include "problem.h"

#include <map>
#include <string>
#include <systemd/sd-bus.h>

// NetworkManager's settings as its D-Bus API carries them: a connection is an a{sa{sv}}, one
// dictionary of values per setting. sd-bus must be loaded (load_sd_bus) before any of these run.
namespace netsh {

/// Reads a connection (a GetSettings or GetAppliedConnection reply, standing at its settings)
/// into the part netsh changes.
result<ipv4_profile> read_profile(sd_bus_message *connection);

/// Appends the connection of settings (a GetSettings reply, read from its start) to out, with
/// the profile's ipv4 values and user data in place of its own; every other value is copied.
result<> append_connection(sd_bus_message *out, sd_bus_message *settings,
                           const ipv4_profile &profile);

/// Whether two connections (GetSettings replies) hold the same settings, values and order alike.
result<bool> same_connection(sd_bus_message *one, sd_bus_message *other);

/// The options of a DHCP4Config's Options property (a reply standing at its variant) whose
/// values are text, such as "ip_address" and "domain_name_servers".
result<std::map<std::string, std::string>> read_dhcp_options(sd_bus_message *options);

} // namespace netsh
