// netsh changes a profile in NetworkManager's memory only, yet whoever saves it next (nmcli's
// modify saves the whole profile as NM holds it) would put netsh's change on disk for every
// boot to come. The process netsh leaves behind watches the profile while netsh's change is in
// it: once another program has saved it, the disk gets the profile as netsh recorded it before
// its first change, with that program's own changes, and netsh's change goes back into memory.
// It knows the profile by its UUID, as NM numbers its profiles anew when it starts again, and
// it heeds NM alone: anyone on the bus may send this process a signal.

#include "nm_watch.h"

#include "nm_dbus.h"
#include "nm_settings.h"
#include "sd_bus.h"

#include <csignal>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace netsh {

namespace {

constexpr const char *settings_path = "/org/freedesktop/NetworkManager/Settings";
constexpr const char *settings_manager_interface = "org.freedesktop.NetworkManager.Settings";
constexpr const char *bus_daemon = "org.freedesktop.DBus";
constexpr const char *object_manager_path = "/org/freedesktop";
constexpr const char *object_manager_interface = "org.freedesktop.DBus.ObjectManager";
constexpr std::uint32_t connection_flag_unsaved = 0x1;

std::string_view text_of(const char *text) {
    return text != nullptr ? text : "";
}

/// The watch itself, run in the process left behind.
class profile_watch {
public:
    profile_watch(bus_connection bus, const target &on, std::string uuid, unique_fd lock,
                  ipv4_profile in_memory)
        : bus_(std::move(bus)), on_(on), uuid_(std::move(uuid)), lock_(std::move(lock)),
          in_memory_(std::move(in_memory)) {}

    /// Returns once nothing of netsh's change is left or the profile is gone, or when NM fails
    /// to answer.
    void run() {
        if (!bus_.watch(std::string("type='signal',sender='") + nm_name + "',interface='" +
                        settings_interface + "'") ||
            !bus_.watch(std::string("type='signal',sender='") + nm_name + "',path='" +
                        object_manager_path + "',interface='" + object_manager_interface +
                        "',member='InterfacesAdded',arg0path='" + settings_path + "/'") ||
            !bus_.watch(std::string("type='signal',sender='") + bus_daemon + "',interface='" +
                        bus_daemon + "',member='NameOwnerChanged',arg0='" + nm_name + "'")) {
            return;
        }
        const auto owner = bus_.owner(nm_name);
        if (!owner) {
            return;
        }
        owner_ = *owner;
        // The profile may have been saved before the watch began.
        for (auto watching = look(); watching && *watching; watching = next()) {
        }
    }

private:
    // Waits for NM to tell something of the profile, or to start again, and looks at it then.
    result<bool> next() {
        for (;;) {
            const auto signal = bus_.next_signal();
            if (!signal) {
                return signal.error();
            }
            sd_bus_message *message = signal->get();
            const auto sender = text_of(sd->message_get_sender(message));
            const auto member = text_of(sd->message_get_member(message));
            if (member == "NameOwnerChanged") {
                const char *name = nullptr;
                const char *was = nullptr;
                const char *now = nullptr;
                if (sender != bus_daemon ||
                    sd->message_read(message, "sss", &name, &was, &now) < 0 ||
                    text_of(name) != nm_name) {
                    continue;
                }
                owner_ = text_of(now);
                if (owner_.empty()) {
                    continue;
                }
                return look();
            }
            // The bus passes on whatever anyone sends to this process itself.
            if (owner_.empty() || sender != owner_) {
                continue;
            }
            const auto path = text_of(sd->message_get_path(message));
            if (member == "InterfacesAdded" && path_.empty()) {
                return look();
            }
            if (path != path_) {
                continue;
            }
            if (member == "Removed") {
                return false;
            }
            if (member == "Updated") {
                return look();
            }
        }
    }

    // Whether there is still something to watch over.
    result<bool> look() {
        // netsh's own changes are made under the interface's lock; this waits for them.
        const auto locked = lock_interface(on_);
        if (!locked) {
            return locked.error();
        }
        auto watching = examine();
        // The profile is let go of before the interface, so that a change netsh makes to it
        // next finds it free and leaves a watch of its own.
        if (!watching || !*watching) {
            lock_.reset();
        }
        return watching;
    }

    result<bool> examine() {
        // A NetworkManager just started answers before it has its profiles; this waits for
        // them to come.
        path_ = find_profile();
        if (path_.empty()) {
            return true;
        }
        const auto settings = read_settings(bus_, path_, on_);
        if (!settings) {
            return settings.error();
        }
        const auto now = read_profile(settings->get());
        if (!now) {
            return now.error();
        }
        const auto before = original_profile(*now);
        if (!before) {
            return false;
        }
        const auto flags =
            bus_.basic_property<std::uint32_t>(nm_name, path_, settings_interface, "Flags", "u");
        if (!flags) {
            return flags.error();
        }
        if ((*flags & connection_flag_unsaved) != 0) {
            in_memory_ = *now;
            return true;
        }
        const auto disk = without_change_in_memory(*before, in_memory_, *now);
        if (same_profile(disk, *now)) {
            return false;
        }
        if (auto saved =
                write_settings(bus_, path_, on_, settings->get(), disk, update_flag_to_disk);
            !saved) {
            return saved.error();
        }
        // What is on disk now is what netsh's change goes back to.
        const auto kept = with_original(*now, disk);
        if (auto written =
                write_settings(bus_, path_, on_, settings->get(), kept, update_flag_in_memory);
            !written) {
            return written.error();
        }
        in_memory_ = kept;
        return true;
    }

    // The profile's object path; empty while NM has no profile of that UUID (or no answer).
    std::string find_profile() const {
        const auto reply = bus_.call(nm_name, settings_path, settings_manager_interface,
                                     "GetConnectionByUuid", "", "s", uuid_.c_str());
        const char *path = nullptr;
        if (!reply || sd->message_read(reply->get(), "o", &path) < 0) {
            return {};
        }
        return path;
    }

    bus_connection bus_;
    const target &on_;
    std::string uuid_;
    unique_fd lock_; ///< the profile's watch lock
    ipv4_profile in_memory_;
    std::string owner_; ///< NM's unique name on the bus; empty while it does not run
    std::string path_;  ///< the profile's object path as NM numbers it now
};

} // namespace

void leave_profile_watch(const target &on, const interface_state &state, const std::string &uuid,
                         const ipv4_profile &in_memory) {
    if (fork() != 0) {
        return;
    }
    // Nothing of netsh's is kept: no terminal, none of its pipes (a caller reading netsh's
    // output would wait for this to end), not its lock or bus connection, no signal that its
    // caller blocks.
    setsid();
    sigset_t signals;
    sigemptyset(&signals);
    sigprocmask(SIG_SETMASK, &signals, nullptr);
    const int null = open("/dev/null", O_RDWR);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        dup2(null, fd);
    }
    close_range(STDERR_FILENO + 1, ~0U, 0);
    if (auto watch_lock = state.watch_lock(uuid)) {
        if (auto bus = open_system_bus()) {
            profile_watch(std::move(*bus), on, uuid, std::move(*watch_lock), in_memory).run();
        }
    }
    _exit(0);
}

} // namespace netsh
