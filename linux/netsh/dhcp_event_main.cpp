// The lease handler that udhcpc runs as its script: it applies a lease to the interface over
// rtnetlink, withdraws it when the lease is lost, and records it for "netsh ... show config".
// udhcpc calls it with the event as the only argument and the lease in its environment, and
// gives it no output of its own: what it has to say goes to the system log.

#include "command_line.h"
#include "dhcp_client.h"
#include "lease.h"
#include "netlink.h"
#include "run_state.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <syslog.h>

using namespace netsh;

namespace {

int report(const std::string &message) {
    std::cerr << "netsh-dhcp-event: " << message << '\n';
    syslog(LOG_WARNING, "%s", message.c_str());
    return 1;
}

std::optional<std::string> environment_variable(std::string_view name) {
    const char *value = std::getenv(std::string(name).c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Only what the lease put there goes: an address the user set up statically stays, even when
// a server handed out the same one.
void withdraw(const route_socket &socket, int ifindex, const lease &granted) {
    // Either may be gone already: the kernel drops an expired address and routes with it.
    if (const auto present = socket.ipv4_addresses(ifindex)) {
        for (const auto &entry : *present) {
            if (entry.address == granted.address && entry.prefix_length == granted.prefix_length &&
                entry.lifetime != lifetime_forever) {
                static_cast<void>(socket.delete_address(ifindex, granted.address,
                                                        granted.prefix_length, *present));
            }
        }
    }
    if (!granted.routers.empty()) {
        static_cast<void>(socket.delete_default_route(ifindex, granted.routers.front()));
    }
}

// The lease the interface had before goes once the new one is in place, so that a change
// never leaves it without an address.
void replace_previous(const route_socket &socket, int ifindex, const lease &previous,
                      const lease &granted) {
    if (previous.address != granted.address || previous.prefix_length != granted.prefix_length) {
        withdraw(socket, ifindex, previous);
    } else if (!previous.routers.empty() && previous.routers != granted.routers) {
        // It may be gone already, as in a withdrawal.
        static_cast<void>(socket.delete_default_route(ifindex, previous.routers.front()));
    }
}

// The address of another interface that is up whose subnet overlaps the lease's: its network
// would lose some or all of its traffic to the access point's link, where any server may
// hand out any subnet.
result<std::optional<interface_address>> taken_elsewhere(const route_socket &socket, int ifindex,
                                                         const lease &granted) {
    const auto others = socket.addresses_of_other_interfaces_up(ifindex);
    if (!others) {
        return others.error();
    }
    for (const auto &other : *others) {
        if (subnets_overlap(granted.address, granted.prefix_length, other.address,
                            other.prefix_length)) {
            return std::optional(other);
        }
    }
    return std::optional<interface_address>();
}

// udhcpc counts itself bound even when a lease is refused, and calls again only half-way
// through it: the interface keeps its link-local address at least that long, and loses the
// lease it had before, which the refused one replaces.
int refuse(const route_socket &socket, const interface_id &on, const interface_state &state,
           const std::string &why) {
    if (const auto previous = state.recorded_lease()) {
        withdraw(socket, on.index, *previous);
    }
    state.forget_lease();
    keep_link_local(
        socket, on,
        std::max(link_local_seconds, lease_seconds_from_variables(environment_variable)));
    return report(why);
}

int apply(const route_socket &socket, const interface_id &on, const interface_state &state) {
    const auto granted = lease_from_variables(environment_variable);
    if (!granted) {
        return refuse(socket, on, state, "the server offered no usable address and subnet mask");
    }
    // Refused rather than applied without its subnet route: the lease's address alone would
    // still answer for a host of that other network.
    const auto taken = taken_elsewhere(socket, on.index, *granted);
    if (!taken) {
        return report("cannot read the other interfaces' addresses: " + taken.error().message);
    }
    if (*taken) {
        const auto &other = **taken;
        return refuse(socket, on, state,
                      on.name + ": refused the lease of " + format_ipv4(granted->address) + "/" +
                          std::to_string(granted->prefix_length) + ", whose subnet overlaps " +
                          format_ipv4(other.address) + "/" + std::to_string(other.prefix_length) +
                          " of another interface");
    }
    const auto previous = state.recorded_lease();
    // Recorded first: whoever sees the address can then read the rest of the lease, and a
    // deconfig still finds what to withdraw should applying fail half-way. A record that
    // cannot be written changes nothing: the previous lease stays in place.
    if (auto recorded = state.record_lease(*granted); !recorded) {
        return report(recorded.error().message);
    }
    const auto present = socket.ipv4_addresses(on.index);
    if (!present) {
        return report("cannot read the addresses: " + present.error().message);
    }
    // A static address is the user's: a lease of the same address neither takes it over nor
    // gives it a lifetime.
    if (!holds_static(*present, granted->address)) {
        // The broadcast address follows from the subnet; a server's own idea of it is not taken.
        const interface_address address = {
            granted->address, granted->prefix_length,
            broadcast_of(granted->address, granted->prefix_length).value_or(0), granted->seconds};
        if (auto added = socket.add_address(on.index, address, true); !added) {
            return report("cannot add " + format_ipv4(granted->address) + ": " +
                          added.error().message);
        }
    }
    if (previous) {
        replace_previous(socket, on.index, *previous, *granted);
    }
    drop_link_local(socket, on, *granted);
    if (!granted->routers.empty()) {
        // Behind every default route already there: a DHCP server on the access point's link
        // must not take over the traffic of another network the PC uses.
        const auto metric = socket.metric_behind_other_defaults(on.index);
        const auto added = metric ? socket.add_default_route(on.index, granted->routers.front(),
                                                             *metric, granted->address)
                                  : metric.error();
        if (!added && added.error().kind != problem_kind::exists) {
            report("cannot add the default route: " + added.error().message);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        return report("to be run by udhcpc, with the event as its argument");
    }
    const std::string_view event = argv[1];
    const std::string interface_name = environment_variable("interface").value_or("");
    if (!is_valid_interface_name(interface_name)) {
        return report("no valid interface name in the environment");
    }
    openlog("netsh-dhcp-event", LOG_PID, LOG_DAEMON);
    route_socket socket;
    if (auto connected = socket.connect(); !connected) {
        return report(connected.error().message);
    }
    const auto found = socket.find_interface(interface_name);
    if (!found) {
        return report(interface_name + ": " + found.error().message);
    }
    const auto state = interface_state::for_interface(found->index, interface_name);
    if (!state) {
        return report("cannot identify the network namespace");
    }
    // netsh changes the interface under the same lock.
    const auto lock = state->lock();
    if (!lock) {
        return report(lock.error().message);
    }

    if (event == "bound" || event == "renew") {
        return apply(socket, *found, *state);
    }
    // Without a lease the interface keeps its link-local address, as on Windows.
    if (event == "deconfig") {
        if (const auto previous = state->recorded_lease()) {
            withdraw(socket, found->index, *previous);
        }
        state->forget_lease();
        keep_link_local(socket, *found);
        return 0;
    }
    if (event == "leasefail") {
        keep_link_local(socket, *found);
        return 0;
    }
    // udhcpc sends deconfig when a lease is really lost.
    if (event == "nak") {
        return 0;
    }
    return report("unknown event " + std::string(event));
}
