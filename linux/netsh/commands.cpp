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

problem netlink_failure(const std::string &what, const problem &error) {
    if (error.kind == problem_kind::denied) {
        return {elevation_required};
    }
    return {what + ": " + error.message + "."};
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

result<target> open_target(const std::string &interface_name) {
    target on;
    on.name = interface_name;
    if (auto connected = on.socket.connect(); !connected) {
        return netlink_failure("Cannot reach the kernel's routing interface", connected.error());
    }
    auto found = on.socket.find_interface(interface_name);
    if (!found) {
        if (found.error().kind == problem_kind::not_found) {
            return problem{"There is no interface named " + quoted(interface_name) + "."};
        }
        return netlink_failure("Cannot look up interface " + quoted(interface_name), found.error());
    }
    on.ifindex = found->index;
    on.loopback = found->loopback;
    on.found = std::move(*found);
    return on;
}

/// The interface's run state, with its lock held for as long as this lives.
struct locked_interface {
    interface_state state;
    unique_fd lock;
};

// Every change to an interface happens under its lock, so that two runs cannot both find an
// address missing and both add it, or both find no DHCP client and both start one. The run
// state belongs to the interface, not to the name it was named by: an alternative name finds
// the same state.
result<locked_interface> lock_interface(const target &on) {
    auto state = interface_state::for_interface(on.ifindex, on.name);
    if (!state) {
        return state.error();
    }
    auto lock = state->lock();
    if (!lock) {
        return lock.error();
    }
    return locked_interface{std::move(*state), std::move(*lock)};
}

result<std::vector<interface_address>> read_addresses(const target &on) {
    auto addresses = on.socket.ipv4_addresses(on.ifindex);
    if (!addresses) {
        return netlink_failure("Cannot read the addresses of " + quoted(on.name),
                               addresses.error());
    }
    return addresses;
}

result<> remove_address(const target &on, const interface_address &address,
                        const std::vector<interface_address> &present) {
    if (auto deleted =
            on.socket.delete_address(on.ifindex, address.address, address.prefix_length, present);
        !deleted) {
        return netlink_failure("Cannot delete " + format_ipv4(address.address) + " from " +
                                   quoted(on.name),
                               deleted.error());
    }
    return {};
}

interface_address static_address(ipv4_address address, int prefix_length) {
    return {address, prefix_length, broadcast_of(address, prefix_length).value_or(0),
            lifetime_forever};
}

result<std::string> show_config(const target &on) {
    interface_report report;
    report.interface_name = on.name;
    const auto addresses = read_addresses(on);
    if (!addresses) {
        return addresses.error();
    }
    for (const auto &address : *addresses) {
        report.addresses.push_back({address.address, address.prefix_length});
    }
    auto gateways = on.socket.default_gateways(on.ifindex);
    if (!gateways) {
        return netlink_failure("Cannot read the routes of " + quoted(on.name), gateways.error());
    }
    report.gateways = std::move(*gateways);
    if (const auto state = interface_state::for_interface(on.ifindex, on.name);
        state && state->client_running()) {
        report.dhcp_enabled = true;
        // A lease without a live client is a stale one.
        if (const auto granted = state->recorded_lease()) {
            report.dns_servers = granted->dns_servers;
        }
    }
    return format_report(report);
}

/// The interface's addresses as a change to them starts from: read under the interface's lock,
/// which stays held for as long as this lives.
struct locked_addresses {
    locked_interface locked;
    std::vector<interface_address> addresses;
};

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

result<> add_address(const target &on, const command &request) {
    const auto held = read_under_lock(on);
    if (!held) {
        return held.error();
    }
    const auto &addresses = held->addresses;
    // The kernel would take the same address again with another prefix; netsh does not.
    if (std::any_of(addresses.begin(), addresses.end(),
                    [&](const auto &present) { return present.address == request.address; })) {
        return problem{already_exists};
    }
    auto added = on.socket.add_address(
        on.ifindex, static_address(request.address, request.prefix_length), false);
    if (!added && added.error().kind == problem_kind::exists) {
        return problem{already_exists};
    }
    if (!added) {
        return netlink_failure(
            "Cannot add " + format_ipv4(request.address) + " to " + quoted(on.name), added.error());
    }
    return {};
}

result<> delete_address(const target &on, const command &request) {
    const auto held = read_under_lock(on);
    if (!held) {
        return held.error();
    }
    const auto &addresses = held->addresses;
    const auto present = std::find_if(addresses.begin(), addresses.end(), [&](const auto &address) {
        return address.address == request.address;
    });
    if (present == addresses.end()) {
        return problem{element_not_found};
    }
    if (auto deleted = on.socket.delete_address(on.ifindex, present->address,
                                                present->prefix_length, addresses);
        !deleted) {
        if (deleted.error().kind == problem_kind::not_found) {
            return problem{element_not_found};
        }
        return netlink_failure("Cannot delete " + format_ipv4(request.address) + " from " +
                                   quoted(on.name),
                               deleted.error());
    }
    return {};
}

// While a client runs, its lease stays and only the static addresses beside it go.
result<> remove_static_addresses(const target &on) {
    const auto addresses = read_addresses(on);
    if (!addresses) {
        return addresses.error();
    }
    const auto leased = std::count_if(addresses->begin(), addresses->end(),
                                      [](const auto &address) { return !is_static(address); });
    std::vector<interface_address> statics;
    std::copy_if(addresses->begin(), addresses->end(), std::back_inserter(statics), is_static);
    if (statics.empty()) {
        return problem{dhcp_already_enabled};
    }
    // The leased addresses stay, so a deletion must not take one of them along.
    for (const auto &address : statics) {
        if (auto removed = remove_address(on, address, *addresses); !removed) {
            return removed;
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
            // Best effort: the run fails with the problem that made it put them back.
            static_cast<void>(on.socket.add_address(on.ifindex, address, false));
        }
    }
}

// No client runs, so no address here belongs to a live lease: all of them go, and are returned.
// After a failure the static ones already removed come back.
result<std::vector<interface_address>> remove_all_addresses(const target &on) {
    const auto addresses = read_addresses(on);
    if (!addresses) {
        return addresses.error();
    }
    std::vector<interface_address> removed;
    for (const auto &address : *addresses) {
        if (auto gone = remove_address(on, address, *addresses); !gone) {
            put_back(on, removed);
            return gone.error();
        }
        removed.push_back(address);
    }
    return removed;
}

// A new client takes the interface over bare; should it not start, the interface gets its
// static addresses back.
result<> start_client(const target &on, const dhcp_programs &programs,
                      const interface_state &state) {
    const auto removed = remove_all_addresses(on);
    if (!removed) {
        return removed.error();
    }
    state.forget_lease();
    if (auto started = start_dhcp_client(programs, on.found.name, state); !started) {
        put_back(on, *removed);
        return started;
    }
    // Linux leaves an interface that DHCP brings nothing without any address, where Windows
    // gives it a link-local one; the window lists only interfaces with an address, so it
    // would lose the interface. It gets one here, before the lease handler can run, and the
    // handler removes it when a lease comes.
    keep_link_local(on.socket, on.found);
    return {};
}

result<> set_dhcp(const target &on) {
    // It would strip the loopback addresses that local traffic depends on.
    if (on.loopback) {
        return problem{"DHCP cannot be enabled on the loopback interface " + quoted(on.name) + "."};
    }
    const auto programs = find_dhcp_programs();
    if (!programs) {
        return programs.error();
    }
    const auto locked = lock_interface(on);
    if (!locked) {
        return locked.error();
    }
    locked->state.sweep_others();
    if (locked->state.client_running()) {
        return remove_static_addresses(on);
    }
    return start_client(on, *programs, locked->state);
}

result<std::string> carry_out(const command &request) {
    if (request.what != action::show_config) {
        // udhcpc also needs raw sockets; checking here keeps a failure from being silent.
        const bool allowed = has_capability(CAP_NET_ADMIN) &&
                             (request.what != action::set_dhcp || has_capability(CAP_NET_RAW));
        if (!allowed) {
            return problem{elevation_required};
        }
    }
    const auto on = open_target(request.interface_name);
    if (!on) {
        return on.error();
    }
    // Where NetworkManager (or systemd-networkd) runs the interface, changes made around it
    // would be undone at its next activation.
    if (auto managed = run_through_network_manager(request, on->socket, on->ifindex)) {
        return *managed;
    }
    switch (request.what) {
    case action::add_address:
        return printing_nothing(add_address(*on, request));
    case action::delete_address:
        return printing_nothing(delete_address(*on, request));
    case action::set_dhcp:
        return printing_nothing(set_dhcp(*on));
    case action::show_config:
        break;
    }
    return show_config(*on);
}

} // namespace

outcome run_command(const command &request) {
    const auto done = carry_out(request);
    if (!done) {
        return {1, done.error().message + "\n"};
    }
    return {0, *done};
}

} // namespace netsh
