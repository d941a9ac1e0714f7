#pragma once

#include "problem.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <systemd/sd-bus.h>

namespace netsh {

/// The sd-bus functions netsh calls, found in libsystemd at run time.
struct sd_bus_functions {
    decltype(&sd_bus_add_match) add_match = nullptr;
    decltype(&sd_bus_call) call = nullptr;
    decltype(&sd_bus_error_free) error_free = nullptr;
    decltype(&sd_bus_error_has_name) error_has_name = nullptr;
    decltype(&sd_bus_flush_close_unref) flush_close_unref = nullptr;
    decltype(&sd_bus_message_append) message_append = nullptr;
    decltype(&sd_bus_message_close_container) message_close_container = nullptr;
    decltype(&sd_bus_message_copy) message_copy = nullptr;
    decltype(&sd_bus_message_enter_container) message_enter_container = nullptr;
    decltype(&sd_bus_message_exit_container) message_exit_container = nullptr;
    decltype(&sd_bus_message_get_member) message_get_member = nullptr;
    decltype(&sd_bus_message_get_path) message_get_path = nullptr;
    decltype(&sd_bus_message_get_sender) message_get_sender = nullptr;
    decltype(&sd_bus_message_new_method_call) message_new_method_call = nullptr;
    decltype(&sd_bus_message_open_container) message_open_container = nullptr;
    decltype(&sd_bus_message_peek_type) message_peek_type = nullptr;
    decltype(&sd_bus_message_read) message_read = nullptr;
    decltype(&sd_bus_message_ref) message_ref = nullptr;
    decltype(&sd_bus_message_rewind) message_rewind = nullptr;
    decltype(&sd_bus_message_set_auto_start) message_set_auto_start = nullptr;
    decltype(&sd_bus_message_skip) message_skip = nullptr;
    decltype(&sd_bus_message_unref) message_unref = nullptr;
    decltype(&sd_bus_open_system) open_system = nullptr;
    decltype(&sd_bus_process) process = nullptr;
    decltype(&sd_bus_wait) wait = nullptr;
};

/// The functions once load_sd_bus has found them; null before.
extern const sd_bus_functions *sd;

/// Loads libsystemd once per run and keeps it for the rest of it; false when it is not there.
bool load_sd_bus();

struct message_releaser {
    void operator()(sd_bus_message *message) const { sd->message_unref(message); }
};
using message_ptr = std::unique_ptr<sd_bus_message, message_releaser>;

/// A failed sd-bus step in netsh's words: sd-bus reports failures as negative errno values.
problem bus_failure(const std::string &what, int code);

/// How long a call may take before netsh gives up on the daemon.
constexpr std::uint64_t call_timeout_usec = 25'000'000;

/// A connection to the system bus. A call refused for want of rights fails with the words for
/// that, of kind denied.
class bus_connection {
public:
    result<message_ptr> method(const char *destination, const char *path, const char *interface,
                               const char *member) const;

    /// The call's reply; what says what failed when there is none. A failure by the D-Bus
    /// error named missing (when given) is of kind not_found.
    result<message_ptr> send(const message_ptr &call, const std::string &what,
                             std::uint64_t timeout_usec = call_timeout_usec,
                             const char *missing = nullptr) const;

    template <typename... Arguments>
    result<message_ptr> call(const char *destination, const char *path, const char *interface,
                             const char *member, const std::string &what, const char *types,
                             Arguments... arguments) const {
        auto message = method(destination, path, interface, member);
        if (!message) {
            return message;
        }
        if (types != nullptr) {
            if (const int code = sd->message_append(message->get(), types, arguments...);
                code < 0) {
                return bus_failure("build a D-Bus call", code);
            }
        }
        return send(*message, what);
    }

    /// The property's reply, standing at its variant.
    result<message_ptr> property(const char *destination, const std::string &path,
                                 const char *interface, const char *name) const;

    template <typename Value>
    result<Value> basic_property(const char *destination, const std::string &path,
                                 const char *interface, const char *name, const char *type) const {
        const auto reply = property(destination, path, interface, name);
        if (!reply) {
            return reply.error();
        }
        Value value{};
        if (const int code = sd->message_read(reply->get(), "v", type, &value); code < 0) {
            return bus_failure("read a D-Bus property", code);
        }
        return value;
    }

    /// A property of type s or o.
    result<std::string> text_property(const char *destination, const std::string &path,
                                      const char *interface, const char *name,
                                      const char *type) const;

    /// Has the bus pass on the signals that match rule (a D-Bus match rule).
    result<> watch(const std::string &rule);

    /// Waits for the next signal watched. Fails once the bus connection is gone.
    result<message_ptr> next_signal() const;

    /// The unique name of the name's owner; empty when nobody owns it.
    result<std::string> owner(const char *name) const;

    /// Whether the name is owned by a process of this network namespace.
    result<bool> runs_here(const char *name) const;

    friend std::optional<bus_connection> open_system_bus();

private:
    struct bus_closer {
        void operator()(sd_bus *bus) const { sd->flush_close_unref(bus); }
    };
    explicit bus_connection(sd_bus *bus) : bus_(bus) {}

    std::unique_ptr<sd_bus, bus_closer> bus_;
    /// The signal just received; where it lives stays put when this moves.
    std::unique_ptr<message_ptr> signal_ = std::make_unique<message_ptr>();
};

/// The system bus, or nullopt when there is none to ask here. Without a bus socket this costs
/// a stat.
std::optional<bus_connection> open_system_bus();

} // namespace netsh
