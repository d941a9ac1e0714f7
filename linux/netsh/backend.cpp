#include "backend.h"

#include "messages.h"
#include "text.h"

namespace netsh {

result<std::vector<interface_address>> read_addresses(const target &on) {
    auto addresses = on.socket.ipv4_addresses(on.found.index);
    if (!addresses) {
        return netlink_failure("Cannot read the addresses of " + quoted(on.name),
                               addresses.error());
    }
    return addresses;
}

// Two runs must not both find an address missing and both add it, or both find no DHCP client
// and both start one. The run state belongs to the interface, not to the name it was named by:
// an alternative name finds the same state.
result<locked_interface> lock_interface(const target &on) {
    auto state = interface_state::for_interface(on.found.index, on.name);
    if (!state) {
        return state.error();
    }
    auto lock = state->lock();
    if (!lock) {
        return lock.error();
    }
    return locked_interface{std::move(*state), std::move(*lock)};
}

result<locked_addresses> read_under_lock(const target &on) {
    auto locked = lock_interface(on);
    if (!locked) {
        return locked.error();
    }
    auto addresses = read_addresses(on);
    if (!addresses) {
        return addresses.error();
    }
    return locked_addresses{std::move(*locked), std::move(*addresses)};
}

} // namespace netsh
