// Who carries a command out on an interface: NetworkManager where it manages the interface
// with a profile of its own; nobody where systemd-networkd manages it and the command would
// change it; else netsh itself, over the kernel.

#include "backend_choice.h"

#include "kernel_backend.h"
#include "network_manager.h"
#include "networkd.h"
#include "nm_dbus.h"
#include "nm_settings.h"
#include "text.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace netsh {

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t device_state_unmanaged = 10;
constexpr std::uint32_t connection_flag_external = 0x8;
constexpr const char *unknown_device_error = "org.freedesktop.NetworkManager.UnknownDevice";
// NM answers its first question within milliseconds when it runs at all.
constexpr std::uint64_t first_answer_timeout_usec = 5'000'000;
constexpr int active_looks = 20;

// The profile NM would activate on the device next: of those it has for it, the one of the
// highest autoconnect priority, and of those the one active last.
result<std::optional<nm_device>> next_profile(const bus_connection &bus,
                                              const std::string &device) {
    const auto reply = bus.property(nm_name, device, device_interface, "AvailableConnections");
    if (!reply) {
        return reply.error();
    }
    std::vector<std::string> paths;
    if (const int code = sd->message_enter_container(reply->get(), 'v', "ao"); code < 0) {
        return bus_failure("read NetworkManager's answer", code);
    }
    if (const int code = sd->message_enter_container(reply->get(), 'a', "o"); code < 0) {
        return bus_failure("read NetworkManager's answer", code);
    }
    for (const char *path = nullptr; sd->message_read(reply->get(), "o", &path) > 0;) {
        paths.emplace_back(path);
    }
    std::optional<nm_device> best;
    profile_identity best_identity;
    for (const auto &path : paths) {
        const auto settings = bus.call(nm_name, path.c_str(), settings_interface, "GetSettings",
                                       "Cannot read NetworkManager's profiles", nullptr);
        if (!settings) {
            return settings.error();
        }
        const auto identity = read_identity(settings->get());
        if (!identity) {
            return identity.error();
        }
        if (!best || identity->autoconnect_priority > best_identity.autoconnect_priority ||
            (identity->autoconnect_priority == best_identity.autoconnect_priority &&
             identity->timestamp > best_identity.timestamp)) {
            best = nm_device{device, path, identity->uuid, false};
            best_identity = *identity;
        }
    }
    return best;
}

// The device's active profile, or the one NM activates next on it; nullopt where netsh is to
// configure it itself.
result<std::optional<nm_device>> active_device(const bus_connection &bus,
                                               const std::string &device) {
    const auto active =
        bus.text_property(nm_name, device, device_interface, "ActiveConnection", "o");
    if (!active) {
        return active.error();
    }
    // With no profile active, NM changes nothing on the device and takes what others
    // configure there as external, just like an unmanaged one; unless a profile of the user's
    // is there for the device, which NM activates again in its own time.
    if (*active == "/") {
        // A device taken down by hand stays down until it is connected by hand.
        const auto autoconnect =
            bus.basic_property<int>(nm_name, device, device_interface, "Autoconnect", "b");
        if (!autoconnect) {
            return autoconnect.error();
        }
        if (*autoconnect == 0) {
            return std::optional<nm_device>();
        }
        return next_profile(bus, device);
    }
    const auto settings = bus.text_property(nm_name, *active, active_interface, "Connection", "o");
    if (!settings) {
        return settings.error();
    }
    const auto flags =
        bus.basic_property<std::uint32_t>(nm_name, *settings, settings_interface, "Flags", "u");
    if (!flags) {
        return flags.error();
    }
    // NM shows what others configured (and lo) as an external profile it does not change.
    if ((*flags & connection_flag_external) != 0) {
        return std::optional<nm_device>();
    }
    const auto uuid = bus.text_property(nm_name, *active, active_interface, "Uuid", "s");
    if (!uuid) {
        return uuid.error();
    }
    return std::optional<nm_device>(nm_device{device, *settings, *uuid, true});
}

// NetworkManager's device for the interface, when NM runs here and manages the interface with an
// active profile of its own; nullopt when the interface is netsh's own to configure.
result<std::optional<nm_device>> network_manager_device(const bus_connection &bus,
                                                        const target &on) {
    const auto runs = bus.runs_here(nm_name);
    if (!runs) {
        return runs.error();
    }
    if (!*runs) {
        return std::optional<nm_device>();
    }
    // NM knows a device by the kernel's own name only, never by an alternative one; and a name
    // that is not UTF-8 cannot be one of its devices (nor be sent on the bus).
    const std::string &name = on.found.name;
    if (!is_utf8(name)) {
        return std::optional<nm_device>();
    }
    const auto call = bus.method(nm_name, nm_path, nm_name, "GetDeviceByIpIface");
    if (!call) {
        return call.error();
    }
    if (const int code = sd->message_append(call->get(), "s", name.c_str()); code < 0) {
        return bus_failure("build NetworkManager's settings", code);
    }
    // An NM that owns its name but does not answer is stopped or stuck: guessing that it does
    // not manage the interface would configure it behind NM's back.
    const auto found =
        bus.send(*call, "NetworkManager runs but does not answer about " + quoted(on.name),
                 first_answer_timeout_usec, unknown_device_error);
    if (!found && found.error().kind == problem_kind::not_found) {
        return std::optional<nm_device>();
    }
    if (!found) {
        return found.error();
    }
    const char *path = nullptr;
    if (const int code = sd->message_read(found->get(), "o", &path); code < 0) {
        return bus_failure("read NetworkManager's answer", code);
    }
    const std::string device = path;
    const auto managed = bus.basic_property<int>(nm_name, device, device_interface, "Managed", "b");
    if (!managed) {
        return managed.error();
    }
    const auto state =
        bus.basic_property<std::uint32_t>(nm_name, device, device_interface, "State", "u");
    if (!state) {
        return state.error();
    }
    if (*managed == 0 || *state == device_state_unmanaged) {
        return std::optional<nm_device>();
    }
    // NM drops an activation it has replaced (another netsh's, say) a moment after the new one
    // starts: one that goes while it is read is looked up again.
    for (int look = 0;; ++look) {
        auto found = active_device(bus, device);
        if (found || look == active_looks) {
            return found;
        }
        std::this_thread::sleep_for(100ms);
    }
}

} // namespace

// Where NetworkManager (or systemd-networkd) runs the interface, changes made around it would
// be undone at its next activation.
result<backend_ptr> choose_backend(const target &on, const std::optional<bus_connection> &bus,
                                   action what) {
    if (bus) {
        auto managed = network_manager_device(*bus, on);
        if (!managed) {
            return managed.error();
        }
        if (*managed) {
            return network_manager_backend(*bus, on, std::move(**managed));
        }
    }
    if (what != action::show_config) {
        const auto networkd = networkd_manages(bus, on.found.index);
        if (!networkd) {
            return networkd.error();
        }
        if (*networkd) {
            return problem{"systemd-networkd manages " + quoted(on.name) +
                           "; change its addresses in its .network file under "
                           "/etc/systemd/network and run \"networkctl reload\"."};
        }
    }
    return kernel_backend(on);
}

} // namespace netsh
