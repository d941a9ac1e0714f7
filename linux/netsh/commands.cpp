// A command's way through netsh: the interface it names is found over rtnetlink, a change
// needs the capabilities for it, and the verb goes to the backend that backend_choice.cpp picks.
// set interface and show interface need no backend: their setting lives in netsh's run state.
// Nor does show ipaddresses: the kernel tells a lease's address, which has a lifetime, from one
// set by hand, whoever set it.

#include "commands.h"

#include "backend.h"
#include "backend_choice.h"
#include "messages.h"
#include "privilege.h"
#include "report.h"
#include "sd_bus.h"
#include "text.h"

#include <linux/capability.h>

namespace netsh {

namespace {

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
    on.found = std::move(*found);
    return on;
}

result<std::string> show_config(const target &on, const address_backend &backend) {
    interface_report report;
    report.interface_name = on.name;
    const auto addresses = read_addresses(on);
    if (!addresses) {
        return addresses.error();
    }
    for (const auto &address : *addresses) {
        report.addresses.push_back({address.address, address.prefix_length});
    }
    auto gateways = on.socket.default_gateways(on.found.index);
    if (!gateways) {
        return netlink_failure("Cannot read the routes of " + quoted(on.name), gateways.error());
    }
    report.gateways = std::move(*gateways);
    const auto dhcp = backend.dhcp();
    if (!dhcp) {
        return dhcp.error();
    }
    report.dhcp_enabled = dhcp->enabled;
    report.dns_servers = dhcp->dns_servers;
    return format_report(report);
}

// Recorded beside the interface's run state whichever daemon manages its addresses: Linux keeps
// a lease beside static addresses either way, so the setting changes nothing else.
result<std::string> set_coexistence(const target &on, bool enabled) {
    const auto locked = lock_interface(on);
    if (!locked) {
        return locked.error();
    }
    if (auto recorded = locked->state.record_coexistence(enabled); !recorded) {
        return recorded.error();
    }
    return std::string(set_interface_done) + "\n";
}

result<std::string> show_interface(const target &on) {
    const auto state = interface_state::for_interface(on.found.index, on.name);
    if (!state) {
        return state.error();
    }
    return format_parameters(
        {on.name, on.found.index, on.found.connected, on.found.mtu, state->coexistence()});
}

// Windows types the loopback interface's addresses and the link-local one it gives while no
// lease comes as neither manual nor DHCP.
address_origin origin_of(const interface_address &address, bool loopback) {
    constexpr ipv4_address link_local_network = 0xa9fe0000; // 169.254.0.0/16
    if (loopback) {
        return address_origin::other;
    }
    if (address.lifetime == lifetime_forever) {
        return address_origin::manual;
    }
    return network_of(address.address, 16) == link_local_network ? address_origin::other
                                                                 : address_origin::dhcp;
}

result<std::string> show_addresses(const target &on) {
    const auto addresses = read_addresses(on);
    if (!addresses) {
        return addresses.error();
    }
    std::vector<typed_address> rows;
    for (const auto &address : *addresses) {
        rows.push_back({address.address, origin_of(address, on.found.loopback), address.lifetime,
                        address.preferred});
    }
    return format_address_table(on.name, on.found.index, rows);
}

bool changes_the_interface(action what) {
    return what != action::show_config && what != action::show_interface &&
           what != action::show_addresses;
}

/// What a command that changes the interface prints when it goes well: nothing.
result<std::string> printing_nothing(const result<> &done) {
    if (!done) {
        return done.error();
    }
    return std::string();
}

result<std::string> carry_out(const command &request) {
    if (changes_the_interface(request.what)) {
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
    if (request.what == action::set_interface) {
        return set_coexistence(*on, request.coexistence);
    }
    if (request.what == action::show_interface) {
        return show_interface(*on);
    }
    if (request.what == action::show_addresses) {
        return show_addresses(*on);
    }
    if (request.what == action::add_address) {
        if (auto fits = check_interface_address(request.address, on->found.loopback); !fits) {
            return fits.error();
        }
    }
    const auto bus = open_system_bus();
    const auto backend = choose_backend(*on, bus, request.what);
    if (!backend) {
        return backend.error();
    }
    address_backend &chosen = **backend;
    switch (request.what) {
    case action::add_address:
        return printing_nothing(chosen.add_address(request.address, request.prefix_length));
    case action::delete_address:
        return printing_nothing(chosen.delete_address(request.address));
    case action::set_dhcp:
        return printing_nothing(chosen.set_dhcp());
    case action::show_config:
    case action::set_interface:
    case action::show_interface:
    case action::show_addresses:
        break;
    }
    return show_config(*on, chosen);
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
