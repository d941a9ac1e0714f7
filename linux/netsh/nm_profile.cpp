#include "nm_profile.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

namespace netsh {

namespace {

// User data keys: NM wants ASCII with at least one dot.
constexpr const char *saved_method = "maro-netsh.saved-method";
constexpr const char *saved_addresses = "maro-netsh.saved-addresses";
constexpr const char *saved_dhcp_timeout = "maro-netsh.saved-dhcp-timeout";
constexpr const char *saved_gateway = "maro-netsh.saved-gateway";
constexpr const char *saved_link_local = "maro-netsh.saved-link-local";
// NM's values of ipv4.method.
constexpr std::string_view methods[] = {"auto", "link-local", "manual", "shared", "disabled"};
constexpr const char *record_keys[] = {saved_method, saved_addresses, saved_dhcp_timeout,
                                       saved_gateway, saved_link_local};

std::string format_addresses(const std::vector<address_entry> &addresses) {
    std::string text;
    for (const auto &entry : addresses) {
        if (!text.empty()) {
            text += ' ';
        }
        text += format_ipv4(entry.address);
        text += '/';
        text += std::to_string(entry.prefix_length);
    }
    return text;
}

template <typename Number> std::optional<Number> parse_number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::vector<address_entry> parse_addresses(std::string_view text) {
    std::vector<address_entry> addresses;
    std::istringstream words{std::string(text)};
    for (std::string word; words >> word;) {
        const auto slash = word.find('/');
        if (slash == std::string::npos) {
            continue;
        }
        const auto address = parse_ipv4(std::string_view(word).substr(0, slash));
        const auto prefix = parse_number<int>(std::string_view(word).substr(slash + 1));
        if (address && prefix && *prefix >= 0 && *prefix <= 32) {
            addresses.push_back({*address, *prefix});
        }
    }
    return addresses;
}

std::string saved(const ipv4_profile &profile, const char *key) {
    const auto found = profile.user_data.find(key);
    return found == profile.user_data.end() ? std::string() : found->second;
}

bool same_addresses(const std::vector<address_entry> &a, const std::vector<address_entry> &b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
        return x.address == y.address && x.prefix_length == y.prefix_length;
    });
}

bool remembers(const ipv4_profile &profile) {
    return profile.user_data.contains(saved_method);
}

template <typename Number> std::string format_optional(const std::optional<Number> &value) {
    return value ? std::to_string(*value) : "";
}

// What the profile was before netsh first changed it; recorded once, so that later changes
// cannot overwrite it.
void remember_original(ipv4_profile &profile) {
    if (remembers(profile)) {
        return;
    }
    profile.user_data[saved_method] = profile.method;
    profile.user_data[saved_addresses] = format_addresses(profile.addresses);
    profile.user_data[saved_dhcp_timeout] = format_optional(profile.dhcp_timeout);
    profile.user_data[saved_gateway] = profile.gateway.value_or("");
    profile.user_data[saved_link_local] = format_optional(profile.link_local);
}

void forget_original(ipv4_profile &profile) {
    for (const char *key : record_keys) {
        profile.user_data.erase(key);
    }
}

// Once a change has brought the profile back to what it was, nothing of netsh's is left in it.
void forget_original_when_back(ipv4_profile &profile) {
    const auto original = original_profile(profile);
    ipv4_profile plain = profile;
    forget_original(plain);
    if (original && same_profile(*original, plain)) {
        profile = plain;
    }
}

} // namespace

std::optional<ipv4_profile> original_profile(const ipv4_profile &profile) {
    const std::string method = saved(profile, saved_method);
    if (std::find(std::begin(methods), std::end(methods), method) == std::end(methods)) {
        return std::nullopt;
    }
    ipv4_profile original = profile;
    forget_original(original);
    original.method = method;
    original.addresses = parse_addresses(saved(profile, saved_addresses));
    original.dhcp_timeout = parse_number<std::int32_t>(saved(profile, saved_dhcp_timeout));
    // Records of earlier versions of netsh hold neither; those versions left both alone.
    if (profile.user_data.contains(saved_gateway)) {
        const std::string gateway = saved(profile, saved_gateway);
        original.gateway = gateway.empty() ? std::nullopt : std::optional<std::string>(gateway);
    }
    if (profile.user_data.contains(saved_link_local)) {
        original.link_local = parse_number<std::int32_t>(saved(profile, saved_link_local));
    }
    return original;
}

bool holds_address(const ipv4_profile &profile, ipv4_address address) {
    return std::any_of(profile.addresses.begin(), profile.addresses.end(),
                       [&](const auto &entry) { return entry.address == address; });
}

ipv4_profile with_address_added(const ipv4_profile &profile, const address_entry &address) {
    ipv4_profile changed = profile;
    remember_original(changed);
    changed.addresses.push_back(address);
    if (changed.method == "auto") {
        changed.dhcp_timeout = dhcp_timeout_infinity;
    } else if (changed.method == "disabled") {
        // NM takes no address on a profile whose IPv4 is off.
        changed.method = "manual";
    }
    return changed;
}

std::optional<ipv4_profile> with_address_removed(const ipv4_profile &profile,
                                                 ipv4_address address) {
    if (!holds_address(profile, address)) {
        return std::nullopt;
    }
    ipv4_profile changed = profile;
    remember_original(changed);
    std::erase_if(changed.addresses, [&](const auto &entry) { return entry.address == address; });
    // Once the last address netsh added has gone, the profile is what it was, timeout included.
    const auto original = original_profile(changed);
    if (original && original->method == changed.method &&
        same_addresses(original->addresses, changed.addresses)) {
        changed.dhcp_timeout = original->dhcp_timeout;
    }
    forget_original_when_back(changed);
    return changed;
}

std::optional<ipv4_profile> back_to_dhcp(const ipv4_profile &profile) {
    ipv4_profile restored = profile;
    remember_original(restored);
    restored.method = "auto";
    if (const auto original = original_profile(restored)) {
        // A static profile's addresses were its whole configuration, not extras beside DHCP;
        // the timeout netsh set for DHCP on it stays, or NM would give up on the lease.
        if (original->method == "auto") {
            restored.addresses = original->addresses;
            restored.dhcp_timeout = original->dhcp_timeout;
        } else {
            restored.addresses.clear();
        }
    } else {
        // A damaged record tells nothing to go back to.
        restored.addresses.clear();
        forget_original(restored);
    }
    // NM refuses a gateway without an address to reach it through.
    if (restored.addresses.empty()) {
        restored.gateway.reset();
    }
    forget_original_when_back(restored);
    if (same_profile(restored, profile)) {
        return std::nullopt;
    }
    return restored;
}

ipv4_profile with_link_local_until_leased(const ipv4_profile &profile) {
    ipv4_profile changed = profile;
    remember_original(changed);
    changed.link_local = link_local_enabled;
    // NM's own DHCP timeout would fail the connection and take the address along.
    changed.dhcp_timeout = dhcp_timeout_infinity;
    return changed;
}

bool same_profile(const ipv4_profile &a, const ipv4_profile &b) {
    return a.method == b.method && a.dhcp_timeout == b.dhcp_timeout && a.user_data == b.user_data &&
           a.gateway == b.gateway && a.link_local == b.link_local &&
           same_addresses(a.addresses, b.addresses);
}

std::string own_profile_uuid(std::string_view interface_name) {
    // Two FNV-1a hashes of the name, made into a version 8 (vendor-defined) UUID.
    const auto hash = [&](std::uint64_t basis) {
        for (const char c : interface_name) {
            basis = (basis ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
        }
        return basis;
    };
    const std::uint64_t high = hash(0xcbf29ce484222325ULL);
    const std::uint64_t low = hash(0x6d61726f6e657473ULL);
    const std::uint64_t first = (high & ~0xf000ULL) | 0x8000ULL;
    const std::uint64_t second = (low & ~(0x3ULL << 62)) | (0x2ULL << 62);
    char text[37];
    std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx",
                  static_cast<unsigned long long>(first >> 32),
                  static_cast<unsigned long long>((first >> 16) & 0xffff),
                  static_cast<unsigned long long>(first & 0xffff),
                  static_cast<unsigned long long>(second >> 48),
                  static_cast<unsigned long long>(second & 0xffffffffffffULL));
    return text;
}

own_profile own_profile_from(std::string_view interface_name, const std::string &origin_uuid,
                             const std::string &origin_id, const std::string &origin_stable_id) {
    return {own_profile_uuid(interface_name), origin_id + " (Maro AP Configurator)",
            std::string(interface_name), origin_stable_id.empty() ? origin_uuid : origin_stable_id};
}

bool knows_link_local_fallback(std::string_view version) {
    const auto dot = version.find('.');
    const auto major = parse_number<int>(version.substr(0, dot));
    if (!major || dot == std::string_view::npos) {
        return false;
    }
    const auto rest = version.substr(dot + 1);
    const auto minor = parse_number<int>(rest.substr(0, rest.find('.')));
    // ipv4.link-local "fallback" came with NM 1.52.
    return minor && (*major > 1 || (*major == 1 && *minor >= 52));
}

std::vector<ipv4_address> parse_address_list(std::string_view text) {
    std::vector<ipv4_address> list;
    std::istringstream words{std::string(text)};
    for (std::string word; words >> word;) {
        if (const auto address = parse_ipv4(word)) {
            list.push_back(*address);
        }
    }
    return list;
}

} // namespace netsh
