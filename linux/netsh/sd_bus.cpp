#include "sd_bus.h"

#include "messages.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string_view>
#include <sys/stat.h>

namespace netsh {

const sd_bus_functions *sd = nullptr;

namespace {

constexpr const char *default_system_bus = "unix:path=/run/dbus/system_bus_socket";
constexpr const char *bus_name = "org.freedesktop.DBus";
constexpr const char *bus_path = "/org/freedesktop/DBus";

template <typename Function> bool bind(void *library, const char *name, Function &into) {
    into = reinterpret_cast<Function>(::dlsym(library, name));
    return into != nullptr;
}

class bus_error {
public:
    bus_error() = default;
    bus_error(const bus_error &) = delete;
    bus_error &operator=(const bus_error &) = delete;
    ~bus_error() { sd->error_free(&error_); }

    sd_bus_error *get() { return &error_; }
    bool is(const char *name) const { return sd->error_has_name(&error_, name) != 0; }
    bool denied() const {
        const std::string_view name = error_.name != nullptr ? error_.name : "";
        return is(SD_BUS_ERROR_ACCESS_DENIED) || name.ends_with(".PermissionDenied") ||
               name.ends_with(".NotAuthorized");
    }
    std::string text(int code) const {
        if (error_.message != nullptr && *error_.message != '\0') {
            return error_.message;
        }
        return error_.name != nullptr ? error_.name : std::strerror(-code);
    }

private:
    // SD_BUS_ERROR_NULL, which is written as a compound literal, a C feature only.
    sd_bus_error error_{};
};

// The path of the system bus socket, when the bus is reached through one: with none there,
// there is no bus to ask, and netsh need not pay for connecting.
std::optional<std::string> system_bus_socket() {
    const char *configured = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string_view address =
        configured != nullptr && *configured != '\0' ? configured : default_system_bus;
    constexpr std::string_view unix_path = "unix:path=";
    if (!address.starts_with(unix_path)) {
        return std::nullopt;
    }
    const auto path = address.substr(unix_path.size());
    return std::string(path.substr(0, path.find_first_of(",;")));
}

bool bus_may_exist() {
    const auto socket = system_bus_socket();
    struct stat status {};
    return !socket || (::stat(socket->c_str(), &status) == 0 && S_ISSOCK(status.st_mode));
}

bool same_network_namespace(const std::string &proc_entry) {
    struct stat ours {};
    struct stat theirs {};
    if (::stat("/proc/self/ns/net", &ours) != 0 || ::stat(proc_entry.c_str(), &theirs) != 0) {
        // Without the rights to look (only root may), trust that the daemon is ours.
        return true;
    }
    return ours.st_dev == theirs.st_dev && ours.st_ino == theirs.st_ino;
}

} // namespace

// libsystemd is loaded only where there is a bus to talk to: linked in, its loading (and that
// of its own libraries) would make every netsh run slower by a third.
bool load_sd_bus() {
    static const sd_bus_functions *loaded = []() -> const sd_bus_functions * {
        void *library = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return nullptr;
        }
        static sd_bus_functions functions;
        auto &f = functions;
        const bool complete =
            bind(library, "sd_bus_add_match", f.add_match) &&
            bind(library, "sd_bus_call", f.call) &&
            bind(library, "sd_bus_error_free", f.error_free) &&
            bind(library, "sd_bus_error_has_name", f.error_has_name) &&
            bind(library, "sd_bus_flush_close_unref", f.flush_close_unref) &&
            bind(library, "sd_bus_message_append", f.message_append) &&
            bind(library, "sd_bus_message_close_container", f.message_close_container) &&
            bind(library, "sd_bus_message_copy", f.message_copy) &&
            bind(library, "sd_bus_message_enter_container", f.message_enter_container) &&
            bind(library, "sd_bus_message_exit_container", f.message_exit_container) &&
            bind(library, "sd_bus_message_get_member", f.message_get_member) &&
            bind(library, "sd_bus_message_get_path", f.message_get_path) &&
            bind(library, "sd_bus_message_get_sender", f.message_get_sender) &&
            bind(library, "sd_bus_message_new_method_call", f.message_new_method_call) &&
            bind(library, "sd_bus_message_open_container", f.message_open_container) &&
            bind(library, "sd_bus_message_peek_type", f.message_peek_type) &&
            bind(library, "sd_bus_message_read", f.message_read) &&
            bind(library, "sd_bus_message_ref", f.message_ref) &&
            bind(library, "sd_bus_message_rewind", f.message_rewind) &&
            bind(library, "sd_bus_message_set_auto_start", f.message_set_auto_start) &&
            bind(library, "sd_bus_message_skip", f.message_skip) &&
            bind(library, "sd_bus_message_unref", f.message_unref) &&
            bind(library, "sd_bus_open_system", f.open_system) &&
            bind(library, "sd_bus_process", f.process) && bind(library, "sd_bus_wait", f.wait);
        return complete ? &functions : nullptr;
    }();
    sd = loaded;
    return sd != nullptr;
}

problem bus_failure(const std::string &what, int code) {
    return {"Cannot " + what + ": " + std::strerror(-code)};
}

result<message_ptr> bus_connection::method(const char *destination, const char *path,
                                           const char *interface, const char *member) const {
    sd_bus_message *message = nullptr;
    if (const int code =
            sd->message_new_method_call(bus_.get(), &message, destination, path, interface, member);
        code < 0) {
        return bus_failure("build a D-Bus call", code);
    }
    message_ptr owned(message);
    // A stopped daemon stays stopped: netsh asks only daemons that run.
    if (const int code = sd->message_set_auto_start(message, 0); code < 0) {
        return bus_failure("build a D-Bus call", code);
    }
    return owned;
}

result<message_ptr> bus_connection::send(const message_ptr &call, const std::string &what,
                                         std::uint64_t timeout_usec, const char *missing) const {
    bus_error error;
    sd_bus_message *reply = nullptr;
    if (const int code = sd->call(bus_.get(), call.get(), timeout_usec, error.get(), &reply);
        code < 0) {
        if (error.denied()) {
            return problem{elevation_required, problem_kind::denied};
        }
        return problem{what + ": " + error.text(code) + ".", missing != nullptr && error.is(missing)
                                                                 ? problem_kind::not_found
                                                                 : problem_kind::other};
    }
    return message_ptr(reply);
}

result<message_ptr> bus_connection::property(const char *destination, const std::string &path,
                                             const char *interface, const char *name) const {
    return call(destination, path.c_str(), "org.freedesktop.DBus.Properties", "Get",
                std::string("Cannot read ") + name, "ss", interface, name);
}

result<std::string> bus_connection::text_property(const char *destination, const std::string &path,
                                                  const char *interface, const char *name,
                                                  const char *type) const {
    // The text lives in the reply, so it is copied before the reply goes.
    const auto reply = property(destination, path, interface, name);
    if (!reply) {
        return reply.error();
    }
    const char *value = nullptr;
    if (const int code = sd->message_read(reply->get(), "v", type, &value); code < 0) {
        return bus_failure("read a D-Bus property", code);
    }
    return std::string(value);
}

result<> bus_connection::watch(const std::string &rule) {
    const auto received = [](sd_bus_message *message, void *signal, sd_bus_error *) {
        *static_cast<message_ptr *>(signal) = message_ptr(sd->message_ref(message));
        return 0;
    };
    if (const int code = sd->add_match(bus_.get(), nullptr, rule.c_str(), received, signal_.get());
        code < 0) {
        return bus_failure("watch the system bus", code);
    }
    return {};
}

result<message_ptr> bus_connection::next_signal() const {
    signal_->reset();
    while (!*signal_) {
        const int processed = sd->process(bus_.get(), nullptr);
        if (processed < 0) {
            return bus_failure("read from the system bus", processed);
        }
        if (processed > 0) {
            continue;
        }
        if (const int code = sd->wait(bus_.get(), UINT64_MAX); code < 0) {
            return bus_failure("wait on the system bus", code);
        }
    }
    return std::move(*signal_);
}

result<std::string> bus_connection::owner(const char *name) const {
    auto call = method(bus_name, bus_path, bus_name, "GetNameOwner");
    if (!call) {
        return call.error();
    }
    if (const int code = sd->message_append(call->get(), "s", name); code < 0) {
        return bus_failure("build a D-Bus call", code);
    }
    const auto reply = send(*call, "Cannot ask the system bus", call_timeout_usec,
                            "org.freedesktop.DBus.Error.NameHasNoOwner");
    if (!reply && reply.error().kind == problem_kind::not_found) {
        return std::string();
    }
    if (!reply) {
        return reply.error();
    }
    const char *unique = nullptr;
    if (const int code = sd->message_read(reply->get(), "s", &unique); code < 0) {
        return bus_failure("read a D-Bus reply", code);
    }
    return std::string(unique);
}

result<bool> bus_connection::runs_here(const char *name) const {
    const auto owned =
        call(bus_name, bus_path, bus_name, "NameHasOwner", "Cannot ask the system bus", "s", name);
    if (!owned) {
        return owned.error();
    }
    int has_owner = 0;
    if (const int code = sd->message_read(owned->get(), "b", &has_owner); code < 0) {
        return bus_failure("read a D-Bus reply", code);
    }
    if (has_owner == 0) {
        return false;
    }
    const auto pid = call(bus_name, bus_path, bus_name, "GetConnectionUnixProcessID",
                          "Cannot ask the system bus", "s", name);
    if (!pid) {
        return pid.error();
    }
    std::uint32_t owner = 0;
    if (const int code = sd->message_read(pid->get(), "u", &owner); code < 0) {
        return bus_failure("read a D-Bus reply", code);
    }
    // A daemon of another namespace (the host's, seen from a container) manages other
    // interfaces, even where their names are the same.
    return same_network_namespace("/proc/" + std::to_string(owner) + "/ns/net");
}

std::optional<bus_connection> open_system_bus() {
    if (!bus_may_exist()) {
        return std::nullopt;
    }
    sd_bus *bus = nullptr;
    if (!load_sd_bus() || sd->open_system(&bus) < 0) {
        return std::nullopt;
    }
    return bus_connection(bus);
}

} // namespace netsh
