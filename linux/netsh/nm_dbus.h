#pragma once

#include "backend.h"
#include "nm_profile.h"
#include "problem.h"
#include "sd_bus.h"

#include <cstdint>
#include <string>

// NetworkManager's D-Bus names that more than one part of netsh calls it by, and the read and
// write of a profile.
namespace netsh {

inline constexpr const char *nm_name = "org.freedesktop.NetworkManager";
inline constexpr const char *nm_path = "/org/freedesktop/NetworkManager";
inline constexpr const char *device_interface = "org.freedesktop.NetworkManager.Device";
inline constexpr const char *settings_interface =
    "org.freedesktop.NetworkManager.Settings.Connection";
inline constexpr const char *active_interface = "org.freedesktop.NetworkManager.Connection.Active";
inline constexpr const char *settings_path = "/org/freedesktop/NetworkManager/Settings";
inline constexpr const char *settings_manager_interface = "org.freedesktop.NetworkManager.Settings";

/// Where write_settings puts the profile: Update2's flags.
inline constexpr std::uint32_t update_flag_to_disk = 0x1;
inline constexpr std::uint32_t update_flag_in_memory = 0x2;

/// The profile at path, as GetSettings answers; on names the interface in messages.
result<message_ptr> read_settings(const bus_connection &bus, const std::string &path,
                                  const target &on);

/// Replaces the profile at path by settings (a GetSettings reply) with profile's values in
/// place of its own, in memory or on disk as flags say; with as_copy, settings are another
/// profile's, which the one at path is netsh's own copy of.
result<> write_settings(const bus_connection &bus, const std::string &path, const target &on,
                        sd_bus_message *settings, const ipv4_profile &profile, std::uint32_t flags,
                        const own_profile *as_copy = nullptr);

} // namespace netsh
