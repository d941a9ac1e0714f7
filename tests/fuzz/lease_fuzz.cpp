// The lease handler's reading of what udhcpc hands it, whose values the DHCP server on the link
// chooses. An input is an environment block as /proc/PID/environ holds it: "name=value"
// entries, each ended by a NUL. The same bytes also go through the reader of the handler's own
// lease record.

#include "command_line.h"
#include "fuzz_check.h"
#include "lease.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace {

using environment = std::map<std::string, std::string, std::less<>>;

environment environment_of(std::string_view block) {
    environment variables;
    while (!block.empty()) {
        const auto end = std::min(block.find('\0'), block.size());
        const auto entry = block.substr(0, end);
        // getenv finds the first of two entries with one name.
        if (const auto equals = entry.find('='); equals != std::string_view::npos) {
            variables.emplace(entry.substr(0, equals), entry.substr(equals + 1));
        }
        block.remove_prefix(std::min(end + 1, block.size()));
    }
    return variables;
}

// What the handler applies: a host address of its subnet, never loopback, gateways inside it,
// a finite lease, and a record that reads back as the same lease.
void check(const netsh::lease &granted) {
    using fuzz::require;
    require(granted.prefix_length >= 1 && granted.prefix_length <= 32, "prefix length 1 to 32");
    require(static_cast<bool>(netsh::check_host_address(granted.address, granted.prefix_length)),
            "the address is a host address of its subnet");
    require(granted.address >> 24 != 127, "the address is not loopback");
    for (const auto router : granted.routers) {
        require(router != granted.address && router >> 24 != 127 &&
                    netsh::check_host_address(router, granted.prefix_length),
                "a gateway is another host of the subnet");
    }
    require(granted.seconds >= 122 && granted.seconds < netsh::lifetime_forever,
            "the lease lasts until the renewal and is finite");
    require(netsh::parse_lease_record(netsh::lease_record(granted)) == granted,
            "the record reads back as the lease");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view block(reinterpret_cast<const char *>(data), size);
    const environment variables = environment_of(block);
    const auto lookup = [&](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional(found->second);
    };
    static_cast<void>(netsh::is_valid_interface_name(lookup("interface").value_or("")));
    if (const auto granted = netsh::lease_from_variables(lookup)) {
        check(*granted);
    }
    if (const auto recorded = netsh::parse_lease_record(block)) {
        check(*recorded);
    }
    return 0;
}
