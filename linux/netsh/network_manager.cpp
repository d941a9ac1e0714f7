// NetworkManager as the backend of an interface it manages. netsh never writes a profile of the
// user's: its change lives in a profile of its own for the interface (own_profile in
// nm_profile.h), a copy of the user's profile with the change, kept in NM's memory only and
// activated in its place. A save or a hand edit of the user's profile stays the user's own, and
// a reboot starts without netsh's change. Once the change is taken back whole (Delete IP of the
// last address netsh added, Set DHCP), the user's profile is activated again and netsh's own is
// deleted. Nothing of netsh's runs in between. Whether NM manages the interface at all is asked
// in backend_choice.cpp.

#include "network_manager.h"

#include "messages.h"
#include "netlink.h"
#include "nm_dbus.h"
#include "nm_profile.h"
#include "nm_settings.h"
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
constexpr const char *unknown_profile_error =
    "org.freedesktop.NetworkManager.Settings.InvalidConnection";
constexpr std::uint32_t reapply_preserve_external_ip = 0x1;
// AddConnection2's flags: in memory only, and not activated by NM before netsh activates it.
constexpr std::uint32_t add_flag_in_memory = 0x2;
constexpr std::uint32_t add_flag_block_autoconnect = 0x20;

// NM rewrites an interface's addresses in one go (it drops and re-adds its lease behind a new
// static address within a millisecond); this long without an address event means it is done.
constexpr auto settle_quiet = 30ms;
// An activation asks for the lease again, which a server answers within a second or two.
constexpr auto settle_limit = 10s;
constexpr auto lease_wait = 5s;
constexpr int follow_looks = 20;

bool shows(const std::vector<interface_address> &addresses, ipv4_address address) {
    return std::any_of(addresses.begin(), addresses.end(),
                       [&](const auto &present) { return present.address == address; });
}

bool leased(const std::vector<interface_address> &addresses) {
    return std::any_of(addresses.begin(), addresses.end(),
                       [](const auto &address) { return address.lifetime != lifetime_forever; });
}

/// What the kernel is to show once NM has put a profile into effect.
struct change_goal {
    std::vector<ipv4_address> arriving;
    std::vector<ipv4_address> leaving;
    std::vector<address_entry> profile; ///< every static address of the profile
    bool lease = false;                 ///< a lease was there and is to come again

    /// The change itself is there.
    bool made(const std::vector<interface_address> &now) const {
        return std::all_of(arriving.begin(), arriving.end(),
                           [&](auto address) { return shows(now, address); }) &&
               std::none_of(leaving.begin(), leaving.end(),
                            [&](auto address) { return shows(now, address); });
    }
    /// And NM is done: the rest of the profile and the lease are there again.
    bool complete(const std::vector<interface_address> &now) const {
        return made(now) &&
               std::all_of(profile.begin(), profile.end(),
                           [&](const auto &entry) { return shows(now, entry.address); }) &&
               (!lease || leased(now));
    }
};

/// An interface NetworkManager manages with a profile of the user's or netsh's own.
class network_manager final : public address_backend {
public:
    network_manager(const bus_connection &bus, const target &on, nm_device managed)
        : bus_(bus), on_(on), device_(std::move(managed.device)),
          settings_(std::move(managed.settings)), uuid_(std::move(managed.uuid)),
          active_(managed.active), own_uuid_(own_profile_uuid(on.found.name)) {}

    result<> add_address(ipv4_address address, int prefix_length) override {
        const auto start = read_start();
        if (!start) {
            return start.error();
        }
        if (shows(start->held.addresses, address) || holds_address(start->profile, address)) {
            return problem{already_exists};
        }
        return change(*start, with_address_added(start->profile, {address, prefix_length}),
                      {address}, {});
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
        if (const auto after = with_address_removed(start->profile, address)) {
            return change(*start, *after, {}, {address});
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
            return without_own_profile_left();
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
        if (auto changed = change(*start, *after, {}, leaving);
            !changed || !was_static || fallback) {
            return changed;
        }
        return link_local_unless_leased();
    }

    result<dhcp_view> dhcp() const override {
        // A profile that is not active has applied nothing: what it would apply is its own.
        const auto applied =
            active_ ? bus_.call(nm_name, device_.c_str(), device_interface, "GetAppliedConnection",
                                "Cannot read what NetworkManager applied to " + quoted(on_.name),
                                "u", 0U)
                    : get_settings();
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

    bool own() const { return uuid_ == own_uuid_; }

    result<message_ptr> get_settings() const { return read_settings(bus_, settings_, on_); }

    // Two runs of netsh take turns, as on netsh's own path; the one before may have put
    // netsh's own profile in the place of the one this run was chosen for.
    result<starting_point> read_start() {
        auto held = read_under_lock(on_);
        if (!held) {
            return held.error();
        }
        if (auto current = follow_active(); !current) {
            return current.error();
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

    /// Takes the profile active on the device now, where there is one. NM drops an activation
    /// it has replaced a moment after the new one starts: one that goes while it is read is
    /// looked up again.
    result<> follow_active() {
        for (int look = 0;; ++look) {
            const auto active =
                bus_.text_property(nm_name, device_, device_interface, "ActiveConnection", "o");
            if (!active) {
                return active.error();
            }
            if (*active == "/") {
                active_ = false;
                return {};
            }
            auto settings =
                bus_.text_property(nm_name, *active, active_interface, "Connection", "o");
            auto uuid = bus_.text_property(nm_name, *active, active_interface, "Uuid", "s");
            if (settings && uuid) {
                settings_ = std::move(*settings);
                uuid_ = std::move(*uuid);
                active_ = true;
                return {};
            }
            if (look == follow_looks) {
                return settings ? uuid.error() : settings.error();
            }
            std::this_thread::sleep_for(100ms);
        }
    }

    /// Puts the profile after into effect: in netsh's own profile while anything of netsh's
    /// change is left in it, else in the user's profile it was made from.
    result<> change(const starting_point &start, const ipv4_profile &after,
                    std::vector<ipv4_address> arriving, std::vector<ipv4_address> leaving) {
        auto events = address_events::watch(on_.found.index);
        if (!events) {
            return events.error();
        }
        const change_goal goal{std::move(arriving), std::move(leaving), after.addresses,
                               after.method == "auto" && leased(start.held.addresses)};
        if (own() && !original_profile(after)) {
            return hand_back(start, goal, *events);
        }
        if (own() && active_) {
            return change_own(start, after, goal, *events);
        }
        return take_over(start, after, goal, *events);
    }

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

    result<> activate(const std::string &profile) const {
        const auto sent =
            bus_.call(nm_name, nm_path, nm_name, "ActivateConnection",
                      "NetworkManager did not activate the profile for " + quoted(on_.name), "ooo",
                      profile.c_str(), device_.c_str(), "/");
        if (!sent) {
            return sent.error();
        }
        return {};
    }

    result<> delete_profile(const std::string &path) const {
        const auto sent = bus_.call(
            nm_name, path.c_str(), settings_interface, "Delete",
            "NetworkManager did not delete netsh's profile for " + quoted(on_.name), nullptr);
        if (!sent) {
            return sent.error();
        }
        return {};
    }

    /// The object path of the profile of that UUID; empty when NM has none.
    result<std::string> find_profile(const std::string &uuid) const {
        auto call =
            bus_.method(nm_name, settings_path, settings_manager_interface, "GetConnectionByUuid");
        if (!call) {
            return call.error();
        }
        if (const int code = sd->message_append(call->get(), "s", uuid.c_str()); code < 0) {
            return bus_failure("build a D-Bus call", code);
        }
        const auto found = bus_.send(*call, "Cannot look up NetworkManager's profiles",
                                     call_timeout_usec, unknown_profile_error);
        if (!found && found.error().kind == problem_kind::not_found) {
            return std::string();
        }
        if (!found) {
            return found.error();
        }
        const char *path = nullptr;
        if (const int code = sd->message_read(found->get(), "o", &path); code < 0) {
            return bus_failure("read NetworkManager's answer", code);
        }
        return std::string(path);
    }

    /// Waits until the kernel's addresses meet the goal and NM has stopped changing them;
    /// where NM takes longer, whether the change itself is there.
    result<bool> settle(address_events &events, const change_goal &goal) const {
        const auto deadline = clock::now() + settle_limit;
        while (clock::now() < deadline) {
            const auto now = read_addresses(on_);
            if (!now) {
                return now.error();
            }
            if (goal.complete(*now)) {
                if (!events.within(settle_quiet)) {
                    return true;
                }
            } else {
                events.within(100ms);
            }
        }
        const auto now = read_addresses(on_);
        if (!now) {
            return now.error();
        }
        return goal.made(*now);
    }

    static problem not_in_effect(const target &on) {
        return problem{"NetworkManager did not put the change to " + quoted(on.name) +
                       " into effect; its profile is as it was."};
    }

    // netsh's own profile, active on the device, changed in place: NM keeps the lease.
    result<> change_own(const starting_point &start, const ipv4_profile &after,
                        const change_goal &goal, address_events &events) const {
        // The profile is netsh's alone, and netsh's runs take turns: it is as read.
        sd_bus_message *settings = start.settings.get();
        if (auto updated = update_in_memory(settings, after); !updated) {
            return updated;
        }
        const auto settled = [&]() -> result<bool> {
            if (auto applied = reapply(); !applied) {
                return applied.error();
            }
            return settle(events, goal);
        }();
        if (settled && *settled) {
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
        return not_in_effect(on_);
    }

    // netsh's own profile made (or made anew) from the profile NM has for the device, and
    // activated in its place. NM asks for the lease again.
    result<> take_over(const starting_point &start, const ipv4_profile &after,
                       const change_goal &goal, address_events &events) {
        sd_bus_message *settings = start.settings.get();
        ipv4_profile profile = after;
        std::optional<own_profile> copy;
        if (!own()) {
            const auto identity = read_identity(settings);
            if (!identity) {
                return identity.error();
            }
            copy =
                own_profile_from(on_.found.name, identity->uuid, identity->id, identity->stable_id);
            profile.user_data[origin_key] = identity->uuid;
        }
        auto path = find_profile(own_uuid_);
        if (!path) {
            return path.error();
        }
        if (path->empty() && !copy) {
            return not_in_effect(on_);
        }
        if (path->empty()) {
            auto added = add_in_memory(settings, profile, *copy);
            if (!added) {
                return added.error();
            }
            *path = std::move(*added);
        } else if (auto written = write_settings(bus_, *path, on_, settings, profile,
                                                 update_flag_in_memory, copy ? &*copy : nullptr);
                   !written) {
            return written;
        }
        const auto settled = [&]() -> result<bool> {
            if (auto activated = activate(*path); !activated) {
                return activated.error();
            }
            return settle(events, goal);
        }();
        if (settled && *settled) {
            settings_ = *path;
            uuid_ = own_uuid_;
            active_ = true;
            return {};
        }
        // The device goes back to the profile it had, and netsh's own goes.
        if (active_ && !own()) {
            if (auto activated = activate(settings_); !activated) {
                return activated;
            }
        }
        if (auto deleted = delete_profile(*path); !deleted) {
            return deleted;
        }
        if (!settled) {
            return settled.error();
        }
        return not_in_effect(on_);
    }

    result<std::string> add_in_memory(sd_bus_message *settings, const ipv4_profile &profile,
                                      const own_profile &copy) const {
        auto call =
            bus_.method(nm_name, settings_path, settings_manager_interface, "AddConnection2");
        if (!call) {
            return call.error();
        }
        if (auto built = append_connection(call->get(), settings, profile, &copy); !built) {
            return built.error();
        }
        if (const int code = sd->message_append(call->get(), "ua{sv}",
                                                add_flag_in_memory | add_flag_block_autoconnect, 0);
            code < 0) {
            return bus_failure("build NetworkManager's settings", code);
        }
        const auto added =
            bus_.send(*call, "NetworkManager did not take the change to " + quoted(on_.name));
        if (!added) {
            return added.error();
        }
        const char *path = nullptr;
        if (const int code = sd->message_read(added->get(), "o", &path); code < 0) {
            return bus_failure("read NetworkManager's answer", code);
        }
        return std::string(path);
    }

    // Nothing of netsh's change is left: the user's profile is activated again, and netsh's
    // own goes. Where the user's profile is gone, NM chooses what to activate.
    result<> hand_back(const starting_point &start, const change_goal &goal,
                       address_events &events) const {
        const auto origin = start.profile.user_data.find(origin_key);
        if (origin != start.profile.user_data.end()) {
            const auto path = find_profile(origin->second);
            if (!path) {
                return path.error();
            }
            if (!path->empty()) {
                if (auto activated = activate(*path); !activated) {
                    return activated;
                }
            }
        }
        if (auto deleted = delete_profile(settings_); !deleted) {
            return deleted;
        }
        const auto settled = settle(events, goal);
        if (!settled) {
            return settled.error();
        }
        if (!*settled) {
            return problem{"NetworkManager did not take the change to " + quoted(on_.name) +
                           " off the interface."};
        }
        return {};
    }

    // On DHCP already: a profile of netsh's own that the user left for theirs by hand would come
    // back at NM's next activation, so it goes.
    result<> without_own_profile_left() const {
        if (!own()) {
            const auto path = find_profile(own_uuid_);
            if (!path) {
                return path.error();
            }
            if (!path->empty()) {
                return delete_profile(*path);
            }
        }
        return problem{dhcp_already_enabled};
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
            if (leased(*now)) {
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
    std::string settings_; ///< the profile's object path
    std::string uuid_;     ///< and its UUID
    bool active_;          ///< whether that profile is active on the device
    std::string own_uuid_; ///< the UUID of netsh's own profile for the interface
};

} // namespace

backend_ptr network_manager_backend(const bus_connection &bus, const target &on,
                                    nm_device managed) {
    return std::make_unique<network_manager>(bus, on, std::move(managed));
}

} // namespace netsh
