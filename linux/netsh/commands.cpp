#include "commands.h"

#include "dhcp_client.h"
#include "netlink.h"
#include "network_manager.h"
#include "privilege.h"
#include "report.h"
#include "run_state.h"
#include "text.h"

#include <algorithm>
#include <iterator>
#include <linux/capability.h>

namespace netsh {

namespace {

constexpr const char *elevation_required =
    "The requested operation requires elevation (Run as administrator).";
constexpr const char *already_exists = "The object already exists.";
constexpr const char *element_not_found = "Element not found.";
constexpr const char *dhcp_already_enabled = "DHCP is already enabled on this interface.";

outcome failed(std::string message) {
    return {1, message + "\n"};
}

outcome netlink_failure(const std::string &what, int error) {
    if (is_permission_error(error)) {
        return failed(elevation_required);
    }
    return failed(what + ": " + netlink_error_text(error) + ".");
}

bool is_static(const interface_address &address) {
    return address.lifetime == lifetime_forever;
}

/// An open socket and the interface a command names.
struct target {
    route_socket socket;
    int ifindex = 0;
    bool loopback = false;
    std::string name; ///< as the command names it
    interface_id found;
};

std::optional<outcome> open_target(target &into, const std::string &interface_name) {
    into.name = interface_name;
    if (const int error = into.socket.connect(); error < 0) {
        return netlink_failure("Cannot reach the kernel's routing interface", error);
    }
    interface_id found;
    if (const int error = into.socket.find_interface(interface_name, found); error < 0) {
        return is_not_found_error(error)
                   ? failed("There is no interface named " + quoted(interface_name) + ".")
                   : netlink_failure("Cannot look up interface " + quoted(interface_name), error);
    }
    into.ifindex = found.index;
    into.loopback = found.loopback;
    into.found = found;
    return std::nullopt;
}

// The run state belongs to the interface, not to the name it was named by: an alternative
// name finds the same state.
std::optional<outcome> state_of(const target &on, std::optional<interface_state> &into) {
    into = interface_state::for_interface(on.ifindex, on.name);
    if (!into) {
        return failed("Cannot identify this network namespace.");
    }
    return std::nullopt;
}

// Every change to an interface happens under its lock, so that two runs cannot both find an
// address missing and both add it, or both find no DHCP client and both start one.
std::optional<outcome> lock_interface(const target &on, std::optional<interface_state> &state,
                                      unique_fd &held) {
    if (auto failure = state_of(on, state)) {
        return failure;
    }
    if (auto problem = state->lock(held)) {
        return failed(*problem);
    }
    return std::nullopt;
}

std::optional<outcome> read_addresses(const target &on, std::vector<interface_address> &into) {
    if (const int error = on.socket.ipv4_addresses(on.ifindex, into); error < 0) {
        return netlink_failure("Cannot read the addresses of " + quoted(on.name), error);
    }
    return std::nullopt;
}

std::optional<outcome> remove_address(const target &on, const interface_address &address,
                                      const std::vector<interface_address> &present) {
    if (const int error =
            on.socket.delete_address(on.ifindex, address.address, address.prefix_length, present);
        error < 0) {
        return netlink_failure(
            "Cannot delete " + format_ipv4(address.address) + " from " + quoted(on.name), error);
    }
    return std::nullopt;
}

interface_address static_address(ipv4_address address, int prefix_length) {
    return {address, prefix_length, broadcast_of(address, prefix_length).value_or(0),
            lifetime_forever};
}

outcome show_config(const target &on) {
    interface_report report;
    report.interface_name = on.name;
    std::vector<interface_address> addresses;
    if (auto failure = read_addresses(on, addresses)) {
        return *failure;
    }
    for (const auto &address : addresses) {
        report.addresses.push_back({address.address, address.prefix_length});
    }
    if (const int error = on.socket.default_gateways(on.ifindex, report.gateways); error < 0) {
        return netlink_failure("Cannot read the routes of " + quoted(on.name), error);
    }
    if (const auto state = interface_state::for_interface(on.ifindex, on.name);
        state && state->client_running()) {
        report.dhcp_enabled = true;
        // A lease without a live client is a stale one.
        if (const auto granted = state->recorded_lease()) {
            report.dns_servers = granted->dns_servers;
        }
    }
    return {0, format_report(report)};
}

outcome add_address(const target &on, const command &request) {
    std::optional<interface_state> state;
    unique_fd lock;
    if (auto failure = lock_interface(on, state, lock)) {
        return *failure;
    }
    std::vector<interface_address> addresses;
    if (auto failure = read_addresses(on, addresses)) {
        return *failure;
    }
    // The kernel would take the same address again with another prefix; netsh does not.
    if (std::any_of(addresses.begin(), addresses.end(),
                    [&](const auto &present) { return present.address == request.address; })) {
        return failed(already_exists);
    }
    const int error = on.socket.add_address(
        on.ifindex, static_address(request.address, request.prefix_length), false);
    if (is_exists_error(error)) {
        return failed(already_exists);
    }
    if (error < 0) {
        return netlink_failure(
            "Cannot add " + format_ipv4(request.address) + " to " + quoted(on.name), error);
    }
    return {};
}

outcome delete_address(const target &on, const command &request) {
    std::optional<interface_state> state;
    unique_fd lock;
    if (auto failure = lock_interface(on, state, lock)) {
        return *failure;
    }
    std::vector<interface_address> addresses;
    if (auto failure = read_addresses(on, addresses)) {
        return *failure;
    }
    const auto present = std::find_if(addresses.begin(), addresses.end(), [&](const auto &address) {
        return address.address == request.address;
    });
    if (present == addresses.end()) {
        return failed(element_not_found);
    }
    if (const int error = on.socket.delete_address(on.ifindex, present->address,
                                                   present->prefix_length, addresses);
        error < 0) {
        return is_not_found_error(error)
                   ? failed(element_not_found)
                   : netlink_failure("Cannot delete " + format_ipv4(request.address) + " from " +
                                         quoted(on.name),
                                     error);
    }
    return {};
}

// While a client runs, its lease stays and only the static addresses beside it go.
outcome remove_static_addresses(const target &on) {
    std::vector<interface_address> addresses;
    if (auto failure = read_addresses(on, addresses)) {
        return *failure;
    }
    const auto leased = std::count_if(addresses.begin(), addresses.end(),
                                      [](const auto &address) { return !is_static(address); });
    std::vector<interface_address> statics;
    std::copy_if(addresses.begin(), addresses.end(), std::back_inserter(statics), is_static);
    if (statics.empty()) {
        return failed(dhcp_already_enabled);
    }
    // The leased addresses stay, so a deletion must not take one of them along.
    for (const auto &address : statics) {
        if (auto failure = remove_address(on, address, addresses)) {
            return *failure;
        }
    }
    // A client still waiting for a lease may have outlived its link-local address.
    if (leased == 0) {
        keep_link_local(on.socket, on.found);
    }
    return {};
}

// When DHCP cannot take over, the interface is not left without its static addresses.
void put_back(const target &on, const std::vector<interface_address> &removed) {
    for (const auto &address : removed) {
        if (is_static(address)) {
            on.socket.add_address(on.ifindex, address, false);
        }
    }
}

outcome set_dhcp(const target &on) {
    // It would strip the loopback addresses that local traffic depends on.
    if (on.loopback) {
        return failed("DHCP cannot be enabled on the loopback interface " + quoted(on.name) + ".");
    }
    std::string error;
    const auto programs = find_dhcp_programs(error);
    if (!programs) {
        return failed(error);
    }
    std::optional<interface_state> state;
    unique_fd lock;
    if (auto failure = lock_interface(on, state, lock)) {
        return *failure;
    }
    state->sweep_others();
    if (state->client_running()) {
        return remove_static_addresses(on);
    }

    // No client runs, so no address here belongs to a live lease: all of them go.
    std::vector<interface_address> addresses;
    if (auto failure = read_addresses(on, addresses)) {
        return *failure;
    }
    std::vector<interface_address> removed;
    for (const auto &address : addresses) {
        if (auto failure = remove_address(on, address, addresses)) {
            put_back(on, removed);
            return *failure;
        }
        removed.push_back(address);
    }
    state->forget_lease();
    if (auto problem = start_dhcp_client(*programs, on.found.name, *state)) {
        put_back(on, removed);
        return failed(*problem);
    }
    // Linux leaves an interface that DHCP brings nothing without any address, where Windows
    // gives it a link-local one; the window lists only interfaces with an address, so it
    // would lose the interface. It gets one here, before the lease handler can run, and the
    // handler removes it when a lease comes.
    keep_link_local(on.socket, on.found);
    return {};
}

} // namespace

outcome run_command(const command &request) {
    if (request.what != action::show_config) {
        // udhcpc also needs raw sockets; checking here keeps a failure from being silent.
        const bool allowed = has_capability(CAP_NET_ADMIN) &&
                             (request.what != action::set_dhcp || has_capability(CAP_NET_RAW));
        if (!allowed) {
            return failed(elevation_required);
        }
    }
    target on;
    if (auto failure = open_target(on, request.interface_name)) {
        return *failure;
    }
    // Where NetworkManager (or systemd-networkd) runs the interface, changes made around it
    // would be undone at its next activation.
    if (auto managed = run_through_network_manager(request, on.socket, on.ifindex)) {
        return *managed;
    }
    switch (request.what) {
    case action::add_address:
        return add_address(on, request);
    case action::delete_address:
        return delete_address(on, request);
    case action::set_dhcp:
        return set_dhcp(on);
    case action::show_config:
        break;
    }
    return show_config(on);
}

} // namespace netsh
