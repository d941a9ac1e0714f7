// NetworkManager as the backend of an interface it manages: each verb changes the active
// profile in NM's memory (never on disk), has NM apply it, and waits for the kernel to show the
// change. Once a change is in place, the process left behind (nm_watch.cpp) keeps it off the
// disk. Whether NM manages the interface at all is asked in backend_choice.cpp.

#include "network_manager.h"

#include "messages.h"
#include "netlink.h"
#include "nm_dbus.h"
#include "nm_profile.h"
#include "nm_settings.h"
#include "nm_watch.h"
#include "text.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace netsh {

namespace {

using namespace std::chrono_literals;
using clock = std::chrono::steady_clock;

constexpr const char *dhcp4_interface = "org.freedesktop.NetworkManager.DHCP4Config";
constexpr std::uint32_t reapply_preserve_external_ip = 0x1;

// NM rewrites an interface's addresses in one go (it drops and re-adds its lease behind a new
// static address within a millisecond); this long without an address event means it is done.
constexpr auto settle_quiet = 30ms;
constexpr auto settle_limit = 10s;
// NM's DHCP has its lease within a second or two where a server answers.
constexpr auto lease_wait = 5s;

bool shows(const std::vector<interface_address> &addresses, ipv4_address address) {
    return std::any_of(addresses.begin(), addresses.end(),
                       [&](const auto &present) { return present.address == address; });
}

// Every address that was there before and is to stay is there again.
auto keeps(const std::vector<interface_address> &before, std::vector<ipv4_address> leaving) {
    return [before, leaving](const std::vector<interface_address> &now) {
        return std::all_of(before.begin(), before.end(), [&](const auto &address) {
            const bool leaves =
                std::find(leaving.begin(), leaving.end(), address.address) != leaving.end();
            return leaves != shows(now, address.address);
        });
    };
}

/// An interface NetworkManager manages with an active profile of its own.
class network_manager final : public address_backend {
public:
    network_manager(const bus_connection &bus, const target &on, nm_device managed)
        : bus_(bus), on_(on), device_(std::move(managed.device)),
          settings_(std::move(managed.settings)), uuid_(std::move(managed.uuid)) {}

    result<> add_address(ipv4_address address, int prefix_length) override {
        const auto start = read_start();
        if (!start) {
            return start.error();
        }
        if (shows(start->held.addresses, address) || holds_address(start->profile, address)) {
            return problem{already_exists};
        }
        const auto after = with_address_added(start->profile, {address, prefix_length});
        const auto stays = keeps(start->held.addresses, {});
        return change_profile(*start, after,
                              [&](const auto &now) { return shows(now, address) && stays(now); });
    }

    result<> delete_address(ipv4_address address) override {
        const auto start = read_start();
        if (!start) {
            return start.error();
        }
        const auto &before = start->held.addresses;
        const auto present = std::find_if(before.begin(), before.end(), [&](const auto &entry) {
            return entry.address == address;
        });
        if (present == before.end()) {
            return problem{element_not_found};
        }
        const auto after = with_address_removed(start->profile, address);
        if (after) {
            return change_profile(*start, *after, keeps(before, {address}));
        }
        const auto lease = dhcp_option("ip_address");
        if (!lease) {
            return lease.error();
        }
        const std::string text = format_ipv4(address);
        if ((*lease && parse_ipv4(**lease) == address) || present->lifetime != lifetime_forever) {
            return problem{text + " is the DHCP lease NetworkManager holds for " +
                           quoted(on_.name) +
                           " and is not deleted; use Set DHCP to leave DHCP alone on it."};
        }
        return problem{text + " on " + quoted(on_.name) +
                       " is not part of NetworkManager's profile for it; remove it where it was "
                       "added."};
    }

    result<> set_dhcp() override {
        const auto start = read_start();
        if (!start) {
            return start.error();
        }
        auto after = back_to_dhcp(start->profile);
        if (!after) {
            return problem{dhcp_already_enabled};
        }
        std::vector<ipv4_address> leaving;
        for (const auto &entry : start->profile.addresses) {
            if (!holds_address(*after, entry.address)) {
                leaving.push_back(entry.address);
            }
        }
        // A static profile turned to DHCP leaves the interface bare while no lease comes, where
        // netsh's own path (and Windows) gives it a link-local address: the window lists only
        // interfaces that have an address.
        const bool was_static = start->profile.method != "auto";
        bool fallback = false;
        if (was_static) {
            const auto version = bus_.text_property(nm_name, nm_path, nm_name, "Version", "s");
            if (!version) {
                return version.error();
            }
            fallback = knows_link_local_fallback(*version);
            if (fallback) {
                after->link_local = link_local_fallback;
            }
        }
        if (auto changed = change_profile(*start, *after, keeps(start->held.addresses, leaving));
            !changed || !was_static || fallback) {
            return changed;
        }
        return link_local_unless_leased();
    }

    result<dhcp_view> dhcp() const override {
        const auto applied =
            bus_.call(nm_name, device_.c_str(), device_interface, "GetAppliedConnection",
                      "Cannot read what NetworkManager applied to " + quoted(on_.name), "u", 0U);
        if (!applied) {
            return applied.error();
        }
        const auto profile = read_profile(applied->get());
        if (!profile) {
            return profile.error();
        }
        dhcp_view view;
        view.enabled = profile->method == "auto";
        if (view.enabled) {
            const auto servers = dhcp_option("domain_name_servers");
            if (!servers) {
                return servers.error();
            }
            if (*servers) {
                view.dns_servers = parse_address_list(**servers);
            }
        }
        return view;
    }

private:
    /// What a change starts from: the kernel's addresses and NM's profile, read under the
    /// interface's lock, which stays held for as long as this lives.
    struct starting_point {
        locked_addresses held;
        message_ptr settings; ///< the GetSettings reply the profile was read from
        ipv4_profile profile;
    };

    result<message_ptr> get_settings() const { return read_settings(bus_, settings_, on_); }

    // Two runs of netsh take turns, as on netsh's own path.
    result<starting_point> read_start() const {
        auto held = read_under_lock(on_);
        if (!held) {
            return held.error();
        }
        auto settings = get_settings();
        if (!settings) {
            return settings.error();
        }
        auto profile = read_profile(settings->get());
        if (!profile) {
            return profile.error();
        }
        return starting_point{std::move(*held), std::move(*settings), std::move(*profile)};
    }

    // NM's Update2 replaces the whole profile, so one edited by someone else since netsh read
    // it (nmcli, a settings dialog) would lose that edit. This NM has no version to make the
    // write conditional on; comparing right before writing leaves the edit only a moment.
    result<> still_as_read(sd_bus_message *settings) const {
        const auto now = get_settings();
        if (!now) {
            return now.error();
        }
        const auto same = same_connection(settings, now->get());
        if (!same) {
            return same.error();
        }
        if (!*same) {
            return problem{"NetworkManager's profile for " + quoted(on_.name) +
                           " changed while netsh was changing it; nothing was changed. Try "
                           "again."};
        }
        return {};
    }

    // In memory only: the change lasts through reconnects, and the user's saved profile is as
    // it was at the next boot.
    result<> update_in_memory(sd_bus_message *settings, const ipv4_profile &profile) const {
        return write_settings(bus_, settings_, on_, settings, profile, update_flag_in_memory);
    }

    result<> reapply() const {
        const auto sent =
            bus_.call(nm_name, device_.c_str(), device_interface, "Reapply",
                      "NetworkManager did not apply the change to " + quoted(on_.name),
                      "a{sa{sv}}tu", 0, std::uint64_t{0}, reapply_preserve_external_ip);
        if (!sent) {
            return sent.error();
        }
        return {};
    }

    /// Waits until the kernel's addresses meet the goal and NM has stopped changing them.
    template <typename Goal> result<bool> settle(address_events &events, Goal goal) const {
        const auto deadline = clock::now() + settle_limit;
        while (clock::now() < deadline) {
            const auto now = read_addresses(on_);
            if (!now) {
                return now.error();
            }
            if (goal(*now)) {
                if (!events.within(settle_quiet)) {
                    return true;
                }
            } else {
                events.within(100ms);
            }
        }
        return false;
    }

    /// Changes the profile and has NM apply it; puts the old profile back when the kernel does
    /// not come to show the goal.
    template <typename Goal>
    result<> change_profile(const starting_point &start, const ipv4_profile &after,
                            Goal goal) const {
        sd_bus_message *settings = start.settings.get();
        auto events = address_events::watch(on_.found.index);
        if (!events) {
            return events.error();
        }
        if (auto unchanged = still_as_read(settings); !unchanged) {
            return unchanged;
        }
        if (auto updated = update_in_memory(settings, after); !updated) {
            return updated;
        }
        const auto settled = [&]() -> result<bool> {
            if (auto applied = reapply(); !applied) {
                return applied.error();
            }
            return settle(*events, goal);
        }();
        if (settled && *settled) {
            // From here on, the process left behind keeps the change off the disk.
            leave_profile_watch(on_, start.held.locked.state, uuid_, after);
            return {};
        }
        if (auto restored = update_in_memory(settings, start.profile); !restored) {
            return restored;
        }
        if (!settled) {
            return settled.error();
        }
        if (auto applied = reapply(); !applied) {
            return applied;
        }
        return problem{"NetworkManager did not put the change to " + quoted(on_.name) +
                       " into effect; its profile is as it was."};
    }

    // An NM without the fallback gives a link-local address always or never, and one given
    // always stays beside a lease: the interface gets one only when no lease came within the
    // first moments.
    result<> link_local_unless_leased() const {
        const auto deadline = clock::now() + lease_wait;
        while (clock::now() < deadline) {
            const auto now = read_addresses(on_);
            if (!now) {
                return now.error();
            }
            if (std::any_of(now->begin(), now->end(), [](const auto &address) {
                    return address.lifetime != lifetime_forever;
                })) {
                return {};
            }
            std::this_thread::sleep_for(100ms);
        }
        const auto settings = get_settings();
        if (!settings) {
            return settings.error();
        }
        auto profile = read_profile(settings->get());
        if (!profile) {
            return profile.error();
        }
        if (auto updated =
                update_in_memory(settings->get(), with_link_local_until_leased(*profile));
            !updated) {
            return updated;
        }
        return reapply();
    }

    /// An option of the DHCP lease NM holds for the interface; nullopt without a lease or
    /// without that option.
    result<std::optional<std::string>> dhcp_option(const std::string &name) const {
        const auto dhcp4 =
            bus_.text_property(nm_name, device_, device_interface, "Dhcp4Config", "o");
        if (!dhcp4) {
            return dhcp4.error();
        }
        if (*dhcp4 == "/") {
            return std::optional<std::string>();
        }
        const auto reply = bus_.property(nm_name, *dhcp4, dhcp4_interface, "Options");
        if (!reply) {
            return reply.error();
        }
        const auto options = read_dhcp_options(reply->get());
        if (!options) {
            return options.error();
        }
        const auto found = options->find(name);
        if (found == options->end()) {
            return std::optional<std::string>();
        }
        return std::optional<std::string>(found->second);
    }

    const bus_connection &bus_;
    const target &on_;
    std::string device_;   ///< NM's object path of the device
    std::string settings_; ///< the active profile's object path
    std::string uuid_;     ///< and its UUID
};

} // namespace

backend_ptr network_manager_backend(const bus_connection &bus, const target &on,
                                    nm_device managed) {
    return std::make_unique<network_manager>(bus, on, std::move(managed));
}

} // namespace netsh
