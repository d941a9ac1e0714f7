#pragma once

#include "nm_profile.h"
#include "problem.h"

#include <cstdint>
#include <map>
#include <string>
#include <systemd/sd-bus.h>

// NetworkManager's settings as its D-Bus API carries them: a connection is an a{sa{sv}}, one
// dictionary of values per setting. sd-bus must be loaded (load_sd_bus) before any of these run.
namespace netsh {

/// Reads a connection (a GetSettings or GetAppliedConnection reply, standing at its settings)
/// into the part netsh changes.
result<ipv4_profile> read_profile(sd_bus_message *connection);

/// What the connection setting of a profile says of who it is and how NM ranks it.
struct profile_identity {
    std::string uuid;
    std::string id;
    std::string stable_id; ///< empty: NM takes the UUID
    std::int32_t autoconnect_priority = 0;
    std::uint64_t timestamp = 0; ///< when it was last active; 0: never
};

/// Reads the connection setting of a GetSettings reply, from its start.
result<profile_identity> read_identity(sd_bus_message *connection);

/// Appends the connection of settings (a GetSettings reply, read from its start) to out, with
/// the profile's ipv4 values and user data in place of its own; every other value is copied.
/// With as_copy, the connection setting names another profile, that one.
result<> append_connection(sd_bus_message *out, sd_bus_message *settings,
                           const ipv4_profile &profile, const own_profile *as_copy = nullptr);

/// The options of a DHCP4Config's Options property (a reply standing at its variant) whose
/// values are text, such as "ip_address" and "domain_name_servers".
result<std::map<std::string, std::string>> read_dhcp_options(sd_bus_message *options);

} // namespace netsh
