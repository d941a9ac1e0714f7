#include "lease.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

namespace netsh {

namespace {

// udhcpc assumes an hour when the server names no lease time, and renews on that basis.
constexpr std::uint32_t default_lease_seconds = 3600;
// udhcpc stretches a shorter lease to this and renews only half-way through it; the address
// must last that long too, or it would vanish between a tiny lease and its renewal.
constexpr std::uint32_t shortest_lease_seconds = 2 * 61;

std::optional<std::uint32_t> parse_number(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Blank-separated addresses; entries that do not parse are left out.
std::vector<ipv4_address> parse_list(const std::optional<std::string> &text) {
    std::vector<ipv4_address> list;
    std::istringstream words(text.value_or(""));
    std::string word;
    while (words >> word) {
        if (const auto address = parse_ipv4(word)) {
            list.push_back(*address);
        }
    }
    return list;
}

std::string format_list(const std::vector<ipv4_address> &list) {
    std::string text;
    for (const auto address : list) {
        if (!text.empty()) {
            text += ' ';
        }
        text += format_ipv4(address);
    }
    return text;
}

// A gateway has to be another host of the lease's subnet's kind: 0.0.0.0, the lease itself,
// the subnet's network or broadcast address or a loopback one would take the default route
// somewhere no router is.
bool is_usable_router(ipv4_address router, ipv4_address address, int prefix_length) {
    return router != address && !is_loopback(router) && check_host_address(router, prefix_length);
}

std::optional<int> prefix_length_of(const variable_lookup &lookup) {
    if (const auto subnet = lookup("subnet")) {
        const auto mask = parse_ipv4(*subnet);
        return mask ? prefix_length_of_mask(*mask) : std::nullopt;
    }
    if (const auto mask = lookup("mask")) {
        const auto length = parse_number(*mask);
        if (length && *length <= 32) {
            return static_cast<int>(*length);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<lease> lease_from_variables(const variable_lookup &lookup) {
    const auto address = parse_ipv4(lookup("ip").value_or(""));
    const auto prefix_length = prefix_length_of(lookup);
    // A loopback address on a network interface would capture the host's own traffic.
    if (!address || !prefix_length || *prefix_length == 0 ||
        !check_host_address(*address, *prefix_length) || is_loopback(*address)) {
        return std::nullopt;
    }
    lease granted;
    granted.address = *address;
    granted.prefix_length = *prefix_length;
    granted.routers = parse_list(lookup("router"));
    std::erase_if(granted.routers, [&](ipv4_address router) {
        return !is_usable_router(router, *address, *prefix_length);
    });
    granted.dns_servers = parse_list(lookup("dns"));
    granted.seconds = lease_seconds_from_variables(lookup);
    return granted;
}

std::uint32_t lease_seconds_from_variables(const variable_lookup &lookup) {
    const auto seconds = parse_number(lookup("lease").value_or(""));
    // A lease that lasted forever would look static.
    return seconds && *seconds > 0
               ? std::clamp(*seconds, shortest_lease_seconds, lifetime_forever - 1)
               : default_lease_seconds;
}

ipv4_address link_local_address(const std::vector<std::uint8_t> &hardware_address) {
    // FNV-1a: small, and it spreads neighbouring hardware addresses apart.
    std::uint32_t hash = 2166136261U;
    for (const auto byte : hardware_address) {
        hash = (hash ^ byte) * 16777619U;
    }
    constexpr ipv4_address base = 0xa9fe0000; // 169.254.0.0
    const auto third = 1 + (hash >> 8) % 254;
    return base | (third << 8) | (hash & 0xff);
}

std::string lease_record(const lease &granted) {
    return "ip=" + format_ipv4(granted.address) + "\n" +
           "mask=" + std::to_string(granted.prefix_length) + "\n" +
           "router=" + format_list(granted.routers) + "\n" +
           "dns=" + format_list(granted.dns_servers) + "\n" +
           "lease=" + std::to_string(granted.seconds) + "\n";
}

std::optional<lease> parse_lease_record(std::string_view text) {
    std::map<std::string, std::string, std::less<>> variables;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        if (const auto equals = line.find('='); equals != std::string::npos) {
            variables[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return lease_from_variables([&](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional(found->second);
    });
}

} // namespace netsh
