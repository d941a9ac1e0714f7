#pragma once

#include "ipv4.h"
#include "report.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace netsh {

/// The IPv4 part of a NetworkManager profile that netsh changes, and the profile's user data,
/// where netsh keeps what the profile was before its first change.
struct ipv4_profile {
    std::string method;                           ///< "auto", "manual", "disabled", ...
    std::vector<address_entry> addresses;         ///< ipv4.address-data, in order
    std::optional<std::int32_t> dhcp_timeout;     ///< ipv4.dhcp-timeout; nullopt: NM's default
    std::map<std::string, std::string> user_data; ///< user.data
    std::optional<std::string> gateway;           ///< ipv4.gateway
    std::optional<std::int32_t> link_local;       ///< ipv4.link-local; nullopt: NM's default
};

/// The profile that carries netsh's change for one interface: a copy of the user's profile, in
/// NetworkManager's memory only, bound to the interface and preferred to every other profile
/// for it. Its user data name the user's profile it was made from (origin_key).
struct own_profile {
    std::string uuid; ///< own_profile_uuid of the interface
    std::string id;
    std::string interface_name;
    std::string stable_id; ///< the user's profile's, so that NM's identities on the link stay
};

/// The user data key of the UUID of the user's profile that netsh's own was made from.
inline constexpr const char *origin_key = "maro-netsh.origin";

/// NetworkManager's highest autoconnect priority, which netsh's own profile takes.
constexpr std::int32_t own_profile_autoconnect_priority = 999;

/// The UUID of netsh's own profile for the interface of that (kernel) name: the same on every
/// run, so that netsh finds it again without a record.
std::string own_profile_uuid(std::string_view interface_name);

/// netsh's own profile for the interface, made from the user's profile of that identity.
own_profile own_profile_from(std::string_view interface_name, const std::string &origin_uuid,
                             const std::string &origin_id, const std::string &origin_stable_id);

/// NetworkManager's value of ipv4.dhcp-timeout for "never give up".
constexpr std::int32_t dhcp_timeout_infinity = 2147483647;

/// NetworkManager's values of ipv4.link-local: a link-local address always, and (where NM has
/// it) only while no other address is there.
constexpr std::int32_t link_local_enabled = 3;
constexpr std::int32_t link_local_fallback = 4;

/// Whether NM of that version (its Version property, "1.42.4") knows link_local_fallback.
bool knows_link_local_fallback(std::string_view version);

/// The profile with a static address added. With DHCP on, NM is also kept from failing the
/// connection (and flushing the address) when no lease comes.
ipv4_profile with_address_added(const ipv4_profile &profile, const address_entry &address);

/// The profile without the static address, or nullopt when the profile does not hold it.
std::optional<ipv4_profile> with_address_removed(const ipv4_profile &profile, ipv4_address address);

/// The profile back on DHCP with its own extra addresses and timeout as they were before netsh
/// changed it, and without a gateway when no address is left; nullopt when that is already the
/// case.
std::optional<ipv4_profile> back_to_dhcp(const ipv4_profile &profile);

/// The profile on DHCP with a link-local address beside it (NM has no fallback to one), and a
/// DHCP that never gives up.
ipv4_profile with_link_local_until_leased(const ipv4_profile &profile);

/// The profile as it was before netsh first changed it, read from what netsh recorded in its
/// user data then; nullopt when there is no such record (nothing of netsh's is in it) or it is
/// damaged.
std::optional<ipv4_profile> original_profile(const ipv4_profile &profile);

bool holds_address(const ipv4_profile &profile, ipv4_address address);

bool same_profile(const ipv4_profile &a, const ipv4_profile &b);

/// The addresses of a blank-separated list such as NM's DHCP option "domain_name_servers";
/// entries that do not parse are left out.
std::vector<ipv4_address> parse_address_list(std::string_view text);

} // namespace netsh
