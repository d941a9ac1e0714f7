#include "kernel_backend.h"

#include "dhcp_client.h"
#include "messages.h"
#include "text.h"

#include <algorithm>
#include <iterator>

namespace netsh {

namespace {

bool is_static(const interface_address &address) {
    return address.lifetime == lifetime_forever;
}

interface_address static_address(ipv4_address address, int prefix_length) {
    return {address, prefix_length, broadcast_of(address, prefix_length).value_or(0),
            lifetime_forever};
}

result<> remove_address(const target &on, const interface_address &address,
                        const std::vector<interface_address> &present) {
    if (auto deleted = on.socket.delete_address(on.found.index, address.address,
                                                address.prefix_length, present);
        !deleted) {
        return netlink_failure("Cannot delete " + format_ipv4(address.address) + " from " +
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
            static_cast<void>(on.socket.add_address(on.found.index, address, false));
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

class kernel final : public address_backend {
public:
    explicit kernel(const target &on) : on_(on) {}

    result<> add_address(ipv4_address address, int prefix_length) override {
        const auto held = read_under_lock(on_);
        if (!held) {
            return held.error();
        }
        const auto &addresses = held->addresses;
        // The kernel would take the same address again with another prefix; netsh does not.
        if (std::any_of(addresses.begin(), addresses.end(),
                        [&](const auto &present) { return present.address == address; })) {
            return problem{already_exists};
        }
        auto added =
            on_.socket.add_address(on_.found.index, static_address(address, prefix_length), false);
        if (!added && added.error().kind == problem_kind::exists) {
            return problem{already_exists};
        }
        if (!added) {
            return netlink_failure("Cannot add " + format_ipv4(address) + " to " + quoted(on_.name),
                                   added.error());
        }
        return {};
    }

    result<> delete_address(ipv4_address address) override {
        const auto held = read_under_lock(on_);
        if (!held) {
            return held.error();
        }
        const auto &addresses = held->addresses;
        const auto present =
            std::find_if(addresses.begin(), addresses.end(),
                         [&](const auto &entry) { return entry.address == address; });
        if (present == addresses.end()) {
            return problem{element_not_found};
        }
        if (auto deleted = on_.socket.delete_address(on_.found.index, present->address,
                                                     present->prefix_length, addresses);
            !deleted) {
            if (deleted.error().kind == problem_kind::not_found) {
                return problem{element_not_found};
            }
            return netlink_failure("Cannot delete " + format_ipv4(address) + " from " +
                                       quoted(on_.name),
                                   deleted.error());
        }
        return {};
    }

    result<> set_dhcp() override {
        // It would strip the loopback addresses that local traffic depends on.
        if (on_.found.loopback) {
            return problem{"DHCP cannot be enabled on the loopback interface " + quoted(on_.name) +
                           "."};
        }
        const auto programs = find_dhcp_programs();
        if (!programs) {
            return programs.error();
        }
        const auto locked = lock_interface(on_);
        if (!locked) {
            return locked.error();
        }
        locked->state.sweep_others();
        if (locked->state.client_running()) {
            return remove_static_addresses(on_);
        }
        return start_client(on_, *programs, locked->state);
    }

    result<dhcp_view> dhcp() const override {
        dhcp_view view;
        if (const auto state = interface_state::for_interface(on_.found.index, on_.name);
            state && state->client_running()) {
            view.enabled = true;
            // A lease without a live client is a stale one.
            if (const auto granted = state->recorded_lease()) {
                view.dns_servers = granted->dns_servers;
            }
        }
        return view;
    }

private:
    const target &on_;
};

} // namespace

backend_ptr kernel_backend(const target &on) {
    return std::make_unique<kernel>(on);
}

} // namespace netsh
