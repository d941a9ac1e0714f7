// The lease handler that udhcpc runs as its script: it applies a lease to the interface over
// rtnetlink, withdraws it when the lease is lost, and records it for "netsh ... show config".
// udhcpc calls it with the event as the only argument and the lease in its environment.

#include "command_line.h"
#include "lease.h"
#include "netlink.h"
#include "run_state.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

using namespace netsh;

namespace {

int report(const std::string &message) {
    std::cerr << "netsh-dhcp-event: " << message << '\n';
    return 1;
}

std::optional<std::string> environment_variable(std::string_view name) {
    const char *value = std::getenv(std::string(name).c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void withdraw(const route_socket &socket, int ifindex, const lease &granted) {
    // Either may be gone already: the kernel drops an expired address and routes with it.
    socket.delete_address(ifindex, granted.address, granted.prefix_length);
    if (!granted.routers.empty()) {
        socket.delete_default_route(ifindex, granted.routers.front());
    }
}

int apply(const route_socket &socket, int ifindex, const interface_state &state) {
    const auto granted = lease_from_variables(environment_variable);
    if (!granted) {
        return report("the server offered no usable address and subnet mask");
    }
    const auto previous = state.recorded_lease();
    if (previous && (previous->address != granted->address ||
                     previous->prefix_length != granted->prefix_length)) {
        withdraw(socket, ifindex, *previous);
    } else if (previous && !previous->routers.empty() && previous->routers != granted->routers) {
        socket.delete_default_route(ifindex, previous->routers.front());
    }
    // Recorded first: whoever sees the address can then read the rest of the lease, and a
    // deconfig still finds what to withdraw should applying fail half-way.
    if (auto problem = state.record_lease(*granted)) {
        return report(*problem);
    }
    // The broadcast address follows from the subnet; a server's own idea of it is not taken.
    const interface_address address = {
        granted->address, granted->prefix_length,
        broadcast_of(granted->address, granted->prefix_length).value_or(0), granted->seconds};
    if (const int error = socket.add_address(ifindex, address, true); error < 0) {
        return report("cannot add " + format_ipv4(granted->address) + ": " +
                      netlink_error_text(error));
    }
    if (!granted->routers.empty()) {
        const int error = socket.add_default_route(ifindex, granted->routers.front());
        if (error < 0 && !is_exists_error(error)) {
            report("cannot add the default route: " + netlink_error_text(error));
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
    route_socket socket;
    interface_id found;
    if (const int error = socket.connect(); error < 0) {
        return report(netlink_error_text(error));
    }
    if (const int error = socket.find_interface(interface_name, found); error < 0) {
        return report(interface_name + ": " + netlink_error_text(error));
    }
    const auto state = interface_state::for_interface(interface_name);
    if (!state) {
        return report("cannot identify the network namespace");
    }

    if (event == "bound" || event == "renew") {
        return apply(socket, found.index, *state);
    }
    if (event == "deconfig") {
        if (const auto previous = state->recorded_lease()) {
            withdraw(socket, found.index, *previous);
        }
        state->forget_lease();
        return 0;
    }
    // leasefail and nak need nothing: udhcpc sends deconfig when a lease is really lost.
    if (event == "leasefail" || event == "nak") {
        return 0;
    }
    return report("unknown event " + std::string(event));
}
