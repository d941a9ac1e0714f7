#include "network_manager.h"

#include "commands.h"
#include "nm_profile.h"
#include "report.h"
#include "text.h"
#include "unique_fd.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>

namespace netsh {

namespace {

using namespace std::chrono_literals;
using clock = std::chrono::steady_clock;

constexpr const char *elevation_required =
    "The requested operation requires elevation (Run as administrator).";
constexpr const char *already_exists = "The object already exists.";
constexpr const char *element_not_found = "Element not found.";
constexpr const char *dhcp_already_enabled = "DHCP is already enabled on this interface.";

constexpr const char *default_system_bus = "unix:path=/run/dbus/system_bus_socket";
constexpr const char *bus_name = "org.freedesktop.DBus";
constexpr const char *bus_path = "/org/freedesktop/DBus";

constexpr const char *nm_name = "org.freedesktop.NetworkManager";
constexpr const char *nm_path = "/org/freedesktop/NetworkManager";
constexpr const char *device_interface = "org.freedesktop.NetworkManager.Device";
constexpr const char *active_interface = "org.freedesktop.NetworkManager.Connection.Active";
constexpr const char *settings_interface = "org.freedesktop.NetworkManager.Settings.Connection";
constexpr const char *dhcp4_interface = "org.freedesktop.NetworkManager.DHCP4Config";
constexpr std::uint32_t device_state_unmanaged = 10;
constexpr std::uint32_t connection_flag_external = 0x8;
constexpr std::uint32_t update_flag_in_memory = 0x2;
constexpr std::uint32_t reapply_preserve_external_ip = 0x1;

constexpr const char *networkd_name = "org.freedesktop.network1";
constexpr const char *networkd_path = "/org/freedesktop/network1";

constexpr std::uint64_t call_timeout_usec = 25'000'000;
// NM rewrites an interface's addresses in one go (it drops and re-adds its lease behind a new
// static address within a millisecond); this long without an address event means it is done.
constexpr auto settle_quiet = 30ms;
constexpr auto settle_limit = 10s;

// libsystemd is loaded only where there is a bus to talk to: linked in, its loading (and that
// of its own libraries) would make every netsh run slower by a third.
struct sd_bus_functions {
    decltype(&sd_bus_call) call = nullptr;
    decltype(&sd_bus_error_free) error_free = nullptr;
    decltype(&sd_bus_error_has_name) error_has_name = nullptr;
    decltype(&sd_bus_flush_close_unref) flush_close_unref = nullptr;
    decltype(&sd_bus_message_append) message_append = nullptr;
    decltype(&sd_bus_message_close_container) message_close_container = nullptr;
    decltype(&sd_bus_message_copy) message_copy = nullptr;
    decltype(&sd_bus_message_enter_container) message_enter_container = nullptr;
    decltype(&sd_bus_message_exit_container) message_exit_container = nullptr;
    decltype(&sd_bus_message_new_method_call) message_new_method_call = nullptr;
    decltype(&sd_bus_message_open_container) message_open_container = nullptr;
    decltype(&sd_bus_message_read) message_read = nullptr;
    decltype(&sd_bus_message_rewind) message_rewind = nullptr;
    decltype(&sd_bus_message_set_auto_start) message_set_auto_start = nullptr;
    decltype(&sd_bus_message_skip) message_skip = nullptr;
    decltype(&sd_bus_message_unref) message_unref = nullptr;
    decltype(&sd_bus_open_system) open_system = nullptr;
};

const sd_bus_functions *sd = nullptr;

template <typename Function> bool bind(void *library, const char *name, Function &into) {
    into = reinterpret_cast<Function>(::dlsym(library, name));
    return into != nullptr;
}

// Loads libsystemd once per run and keeps it for the rest of it; false when it is not there.
bool load_sd_bus() {
    static const sd_bus_functions *loaded = []() -> const sd_bus_functions * {
        void *library = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return nullptr;
        }
        static sd_bus_functions functions;
        auto &f = functions;
        const bool complete =
            bind(library, "sd_bus_call", f.call) &&
            bind(library, "sd_bus_error_free", f.error_free) &&
            bind(library, "sd_bus_error_has_name", f.error_has_name) &&
            bind(library, "sd_bus_flush_close_unref", f.flush_close_unref) &&
            bind(library, "sd_bus_message_append", f.message_append) &&
            bind(library, "sd_bus_message_close_container", f.message_close_container) &&
            bind(library, "sd_bus_message_copy", f.message_copy) &&
            bind(library, "sd_bus_message_enter_container", f.message_enter_container) &&
            bind(library, "sd_bus_message_exit_container", f.message_exit_container) &&
            bind(library, "sd_bus_message_new_method_call", f.message_new_method_call) &&
            bind(library, "sd_bus_message_open_container", f.message_open_container) &&
            bind(library, "sd_bus_message_read", f.message_read) &&
            bind(library, "sd_bus_message_rewind", f.message_rewind) &&
            bind(library, "sd_bus_message_set_auto_start", f.message_set_auto_start) &&
            bind(library, "sd_bus_message_skip", f.message_skip) &&
            bind(library, "sd_bus_message_unref", f.message_unref) &&
            bind(library, "sd_bus_open_system", f.open_system);
        return complete ? &functions : nullptr;
    }();
    sd = loaded;
    return sd != nullptr;
}

/// A step that failed; denied when the caller lacked the rights for it.
struct step_failure : std::runtime_error {
    step_failure(const std::string &what, bool denied_)
        : std::runtime_error(what), denied(denied_) {}
    bool denied;
};

struct bus_closer {
    void operator()(sd_bus *bus) const { sd->flush_close_unref(bus); }
};
using bus_ptr = std::unique_ptr<sd_bus, bus_closer>;

struct message_releaser {
    void operator()(sd_bus_message *message) const { sd->message_unref(message); }
};
using message_ptr = std::unique_ptr<sd_bus_message, message_releaser>;

class bus_error {
public:
    bus_error() = default;
    bus_error(const bus_error &) = delete;
    bus_error &operator=(const bus_error &) = delete;
    ~bus_error() { sd->error_free(&error_); }

    sd_bus_error *get() { return &error_; }
    bool is(const char *name) const { return sd->error_has_name(&error_, name) != 0; }
    bool denied() const {
        const std::string name = error_.name != nullptr ? error_.name : "";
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
    sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

// sd-bus reports failures as negative errno values; reading a reply of an unexpected shape is
// one of them.
int checked(int result, const char *what) {
    if (result < 0) {
        throw step_failure(std::string("Cannot ") + what + ": " + std::strerror(-result), false);
    }
    return result;
}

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

class bus_connection {
public:
    explicit bus_connection(bus_ptr bus) : bus_(std::move(bus)) {}

    sd_bus *get() const { return bus_.get(); }

    message_ptr method(const char *destination, const char *path, const char *interface,
                       const char *member) const {
        sd_bus_message *message = nullptr;
        checked(
            sd->message_new_method_call(bus_.get(), &message, destination, path, interface, member),
            "build a D-Bus call");
        message_ptr owned(message);
        // A stopped daemon stays stopped: netsh asks only daemons that run.
        checked(sd->message_set_auto_start(message, 0), "build a D-Bus call");
        return owned;
    }

    message_ptr send(const message_ptr &call, const std::string &what) const {
        bus_error error;
        sd_bus_message *reply = nullptr;
        const int result = sd->call(bus_.get(), call.get(), call_timeout_usec, error.get(), &reply);
        if (result < 0) {
            throw step_failure(what + ": " + error.text(result) + ".", error.denied());
        }
        return message_ptr(reply);
    }

    template <typename... Arguments>
    message_ptr call(const char *destination, const char *path, const char *interface,
                     const char *member, const std::string &what, const char *types,
                     Arguments... arguments) const {
        message_ptr message = method(destination, path, interface, member);
        if (types != nullptr) {
            checked(sd->message_append(message.get(), types, arguments...), "build a D-Bus call");
        }
        return send(message, what);
    }

    /// The property's reply, ready to be read with its type.
    message_ptr property(const char *destination, const std::string &path, const char *interface,
                         const char *name) const {
        message_ptr reply = call(destination, path.c_str(), "org.freedesktop.DBus.Properties",
                                 "Get", std::string("Cannot read ") + name, "ss", interface, name);
        return reply;
    }

    template <typename Value>
    Value basic_property(const char *destination, const std::string &path, const char *interface,
                         const char *name, const char *type) const {
        message_ptr reply = property(destination, path, interface, name);
        Value value{};
        checked(sd->message_read(reply.get(), "v", type, &value), "read a D-Bus property");
        return value;
    }

    std::string text_property(const char *destination, const std::string &path,
                              const char *interface, const char *name, const char *type) const {
        // The text lives in the reply, so it is copied before the reply goes.
        message_ptr reply = property(destination, path, interface, name);
        const char *value = nullptr;
        checked(sd->message_read(reply.get(), "v", type, &value), "read a D-Bus property");
        return value;
    }

    /// Whether the name is owned by a process of this network namespace.
    bool runs_here(const char *name) const {
        const message_ptr owned = call(bus_name, bus_path, bus_name, "NameHasOwner",
                                       "Cannot ask the system bus", "s", name);
        int has_owner = 0;
        checked(sd->message_read(owned.get(), "b", &has_owner), "read a D-Bus reply");
        if (has_owner == 0) {
            return false;
        }
        const message_ptr pid = call(bus_name, bus_path, bus_name, "GetConnectionUnixProcessID",
                                     "Cannot ask the system bus", "s", name);
        std::uint32_t owner = 0;
        checked(sd->message_read(pid.get(), "u", &owner), "read a D-Bus reply");
        // A daemon of another namespace (the host's, seen from a container) manages other
        // interfaces, even where their names are the same.
        return same_network_namespace("/proc/" + std::to_string(owner) + "/ns/net");
    }

private:
    bus_ptr bus_;
};

std::optional<bus_connection> open_system_bus() {
    if (!bus_may_exist()) {
        return std::nullopt;
    }
    sd_bus *bus = nullptr;
    if (!load_sd_bus() || sd->open_system(&bus) < 0) {
        return std::nullopt;
    }
    return bus_connection(bus_ptr(bus));
}

// ---- systemd-networkd ---------------------------------------------------------------------

bool networkd_state_says_managed(int ifindex) {
    // networkd's state files describe the links of the namespace it runs in, the init one.
    struct stat ours {};
    struct stat init {};
    if (::stat("/proc/self/ns/net", &ours) != 0 || ::stat("/proc/1/ns/net", &init) != 0 ||
        ours.st_ino != init.st_ino || ours.st_dev != init.st_dev) {
        return false;
    }
    std::ifstream state("/run/systemd/netif/links/" + std::to_string(ifindex));
    for (std::string line; std::getline(state, line);) {
        if (line.starts_with("ADMIN_STATE=")) {
            return line != "ADMIN_STATE=unmanaged";
        }
    }
    return false;
}

bool networkd_manages(const std::optional<bus_connection> &bus, int ifindex) {
    if (bus && bus->runs_here(networkd_name)) {
        try {
            const message_ptr link =
                bus->call(networkd_name, networkd_path, "org.freedesktop.network1.Manager",
                          "GetLinkByIndex", "Cannot ask systemd-networkd", "i", ifindex);
            const char *name = nullptr;
            const char *path = nullptr;
            checked(sd->message_read(link.get(), "so", &name, &path), "read a D-Bus reply");
            return bus->text_property(networkd_name, path, "org.freedesktop.network1.Link",
                                      "AdministrativeState", "s") != "unmanaged";
        } catch (const step_failure &) {
            return false;
        }
    }
    return networkd_state_says_managed(ifindex);
}

// ---- reading and writing NM's settings -------------------------------------------------------

void skip(sd_bus_message *message, const char *type) {
    checked(sd->message_skip(message, type), "read NetworkManager's settings");
}

bool enter(sd_bus_message *message, char kind, const char *contents) {
    return checked(sd->message_enter_container(message, kind, contents),
                   "read NetworkManager's settings") > 0;
}

void leave(sd_bus_message *message) {
    checked(sd->message_exit_container(message), "read NetworkManager's settings");
}

std::vector<address_entry> read_address_data(sd_bus_message *message) {
    std::vector<address_entry> addresses;
    enter(message, 'a', "a{sv}");
    while (enter(message, 'a', "{sv}")) {
        std::optional<ipv4_address> address;
        std::uint32_t prefix = 0;
        while (enter(message, 'e', "sv")) {
            const char *key = nullptr;
            checked(sd->message_read(message, "s", &key), "read NetworkManager's settings");
            const std::string_view name = key;
            if (name == "address") {
                const char *text = nullptr;
                checked(sd->message_read(message, "v", "s", &text),
                        "read NetworkManager's settings");
                address = parse_ipv4(text);
            } else if (name == "prefix") {
                checked(sd->message_read(message, "v", "u", &prefix),
                        "read NetworkManager's settings");
            } else {
                skip(message, "v");
            }
            leave(message);
        }
        leave(message);
        if (address && prefix <= 32) {
            addresses.push_back({*address, static_cast<int>(prefix)});
        }
    }
    leave(message);
    return addresses;
}

void read_ipv4(sd_bus_message *message, ipv4_profile &profile) {
    enter(message, 'a', "{sv}");
    while (enter(message, 'e', "sv")) {
        const char *key = nullptr;
        checked(sd->message_read(message, "s", &key), "read NetworkManager's settings");
        const std::string_view name = key;
        if (name == "method") {
            const char *method = nullptr;
            checked(sd->message_read(message, "v", "s", &method), "read NetworkManager's settings");
            profile.method = method;
        } else if (name == "address-data") {
            enter(message, 'v', "aa{sv}");
            profile.addresses = read_address_data(message);
            leave(message);
        } else if (name == "dhcp-timeout") {
            std::int32_t timeout = 0;
            checked(sd->message_read(message, "v", "i", &timeout),
                    "read NetworkManager's settings");
            profile.dhcp_timeout = timeout;
        } else {
            skip(message, "v");
        }
        leave(message);
    }
    leave(message);
}

void read_user(sd_bus_message *message, ipv4_profile &profile) {
    enter(message, 'a', "{sv}");
    while (enter(message, 'e', "sv")) {
        const char *key = nullptr;
        checked(sd->message_read(message, "s", &key), "read NetworkManager's settings");
        if (std::string_view(key) == "data") {
            enter(message, 'v', "a{ss}");
            enter(message, 'a', "{ss}");
            const char *name = nullptr;
            const char *value = nullptr;
            while (checked(sd->message_read(message, "{ss}", &name, &value),
                           "read NetworkManager's settings") > 0) {
                profile.user_data[name] = value;
            }
            leave(message);
            leave(message);
        } else {
            skip(message, "v");
        }
        leave(message);
    }
    leave(message);
}

/// Reads a connection's a{sa{sv}}; the message stays where it was.
ipv4_profile read_profile(sd_bus_message *message) {
    ipv4_profile profile;
    enter(message, 'a', "{sa{sv}}");
    while (enter(message, 'e', "sa{sv}")) {
        const char *setting = nullptr;
        checked(sd->message_read(message, "s", &setting), "read NetworkManager's settings");
        const std::string_view name = setting;
        if (name == "ipv4") {
            read_ipv4(message, profile);
        } else if (name == "user") {
            read_user(message, profile);
        } else {
            skip(message, "a{sv}");
        }
        leave(message);
    }
    leave(message);
    return profile;
}

void build(int result) {
    checked(result, "build NetworkManager's settings");
}

void append_ipv4_values(sd_bus_message *out, const ipv4_profile &profile) {
    build(sd->message_append(out, "{sv}", "method", "s", profile.method.c_str()));
    build(sd->message_open_container(out, 'e', "sv"));
    build(sd->message_append(out, "s", "address-data"));
    build(sd->message_open_container(out, 'v', "aa{sv}"));
    build(sd->message_open_container(out, 'a', "a{sv}"));
    for (const auto &entry : profile.addresses) {
        const std::string address = format_ipv4(entry.address);
        build(sd->message_append(out, "a{sv}", 2, "address", "s", address.c_str(), "prefix", "u",
                                 static_cast<std::uint32_t>(entry.prefix_length)));
    }
    build(sd->message_close_container(out));
    build(sd->message_close_container(out));
    build(sd->message_close_container(out));
    if (profile.dhcp_timeout) {
        build(sd->message_append(out, "{sv}", "dhcp-timeout", "i", *profile.dhcp_timeout));
    }
}

void append_user(sd_bus_message *out, const ipv4_profile &profile) {
    build(sd->message_open_container(out, 'e', "sa{sv}"));
    build(sd->message_append(out, "s", "user"));
    build(sd->message_open_container(out, 'a', "{sv}"));
    build(sd->message_open_container(out, 'e', "sv"));
    build(sd->message_append(out, "s", "data"));
    build(sd->message_open_container(out, 'v', "a{ss}"));
    build(sd->message_open_container(out, 'a', "{ss}"));
    for (const auto &[name, value] : profile.user_data) {
        build(sd->message_append(out, "{ss}", name.c_str(), value.c_str()));
    }
    for (int level = 0; level < 5; ++level) {
        build(sd->message_close_container(out));
    }
}

// One dictionary entry of out under key, holding a copy of the value settings stands at;
// contents is the entry's signature.
void copy_entry(sd_bus_message *out, sd_bus_message *settings, const char *contents,
                const char *key) {
    build(sd->message_open_container(out, 'e', contents));
    build(sd->message_append(out, "s", key));
    build(sd->message_copy(out, settings, 1));
    build(sd->message_close_container(out));
}

// ipv4 keys that netsh writes itself. "addresses" is the older form of "address-data", which
// NM would otherwise read in its place.
bool is_rewritten_ipv4_key(std::string_view key) {
    return key == "method" || key == "address-data" || key == "addresses" || key == "dhcp-timeout";
}

/// Writes the connection of `settings` (a GetSettings reply, read from its start) with the
/// profile's ipv4 values and user data in place of its own; every other value is copied.
void append_connection(sd_bus_message *out, sd_bus_message *settings, const ipv4_profile &profile) {
    checked(sd->message_rewind(settings, 1), "read NetworkManager's settings");
    bool wrote_user = false;
    build(sd->message_open_container(out, 'a', "{sa{sv}}"));
    enter(settings, 'a', "{sa{sv}}");
    while (enter(settings, 'e', "sa{sv}")) {
        const char *setting = nullptr;
        checked(sd->message_read(settings, "s", &setting), "read NetworkManager's settings");
        const std::string_view name = setting;
        if (name == "user") {
            skip(settings, "a{sv}");
            append_user(out, profile);
            wrote_user = true;
        } else if (name == "ipv4") {
            build(sd->message_open_container(out, 'e', "sa{sv}"));
            build(sd->message_append(out, "s", "ipv4"));
            build(sd->message_open_container(out, 'a', "{sv}"));
            enter(settings, 'a', "{sv}");
            while (enter(settings, 'e', "sv")) {
                const char *key = nullptr;
                checked(sd->message_read(settings, "s", &key), "read NetworkManager's settings");
                if (is_rewritten_ipv4_key(key)) {
                    skip(settings, "v");
                } else {
                    copy_entry(out, settings, "sv", key);
                }
                leave(settings);
            }
            leave(settings);
            append_ipv4_values(out, profile);
            build(sd->message_close_container(out));
            build(sd->message_close_container(out));
        } else {
            copy_entry(out, settings, "sa{sv}", setting);
        }
        leave(settings);
    }
    leave(settings);
    if (!wrote_user && !profile.user_data.empty()) {
        append_user(out, profile);
    }
    build(sd->message_close_container(out));
}

// ---- watching the kernel's addresses -----------------------------------------------------------

/// Tells when the kernel adds or removes an IPv4 address of one interface.
class address_events {
public:
    explicit address_events(int ifindex) : ifindex_(ifindex) {
        socket_ =
            unique_fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;
        local.nl_groups = RTMGRP_IPV4_IFADDR;
        if (!socket_.valid() ||
            ::bind(socket_.get(), reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
            throw step_failure(
                std::string("Cannot watch the kernel's addresses: ") + std::strerror(errno), false);
        }
    }

    /// Whether an event for the interface comes within the time; takes every waiting event.
    bool within(std::chrono::milliseconds time) {
        pollfd ready{socket_.get(), POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(time.count())) <= 0) {
            return false;
        }
        bool seen = false;
        std::array<char, 16384> buffer{};
        for (ssize_t size; (size = ::recv(socket_.get(), buffer.data(), buffer.size(), 0)) > 0;) {
            auto length = static_cast<unsigned int>(size);
            for (auto *header = reinterpret_cast<nlmsghdr *>(buffer.data());
                 NLMSG_OK(header, length); header = NLMSG_NEXT(header, length)) {
                if ((header->nlmsg_type == RTM_NEWADDR || header->nlmsg_type == RTM_DELADDR) &&
                    header->nlmsg_len >= NLMSG_LENGTH(sizeof(ifaddrmsg))) {
                    const auto *change = static_cast<const ifaddrmsg *>(NLMSG_DATA(header));
                    seen = seen || static_cast<int>(change->ifa_index) == ifindex_;
                }
            }
        }
        // An overrun lost events: count it as one.
        return seen || errno == ENOBUFS;
    }

private:
    int ifindex_;
    unique_fd socket_;
};

// ---- the managed interface -------------------------------------------------------------------

/// An interface NetworkManager manages with an active profile of its own.
struct managed_interface {
    const bus_connection &bus;
    const route_socket &socket;
    int ifindex;
    std::string name;
    std::string device;   ///< NM's object path of the device
    std::string settings; ///< the active profile's object path
};

std::vector<interface_address> kernel_addresses(const managed_interface &on) {
    auto addresses = on.socket.ipv4_addresses(on.ifindex);
    if (!addresses) {
        throw step_failure("Cannot read the addresses of " + quoted(on.name) + ": " +
                               addresses.error().message + ".",
                           addresses.error().kind == problem_kind::denied);
    }
    return std::move(*addresses);
}

bool shows(const std::vector<interface_address> &addresses, ipv4_address address) {
    return std::any_of(addresses.begin(), addresses.end(),
                       [&](const auto &present) { return present.address == address; });
}

message_ptr get_settings(const managed_interface &on) {
    return on.bus.call(nm_name, on.settings.c_str(), settings_interface, "GetSettings",
                       "Cannot read NetworkManager's profile for " + quoted(on.name), nullptr);
}

void update_in_memory(const managed_interface &on, sd_bus_message *settings,
                      const ipv4_profile &profile) {
    message_ptr call = on.bus.method(nm_name, on.settings.c_str(), settings_interface, "Update2");
    append_connection(call.get(), settings, profile);
    // In memory only: the change lasts through reconnects, and the user's saved profile is
    // as it was at the next boot.
    build(sd->message_append(call.get(), "ua{sv}", update_flag_in_memory, 0));
    on.bus.send(call, "NetworkManager did not take the change to " + quoted(on.name));
}

void reapply(const managed_interface &on) {
    on.bus.call(nm_name, on.device.c_str(), device_interface, "Reapply",
                "NetworkManager did not apply the change to " + quoted(on.name), "a{sa{sv}}tu", 0,
                std::uint64_t{0}, reapply_preserve_external_ip);
}

/// Waits until the kernel's addresses meet the goal and NM has stopped changing them.
template <typename Goal>
bool settle(const managed_interface &on, address_events &events, Goal goal) {
    const auto deadline = clock::now() + settle_limit;
    while (clock::now() < deadline) {
        if (goal(kernel_addresses(on))) {
            if (!events.within(settle_quiet)) {
                return true;
            }
        } else {
            events.within(100ms);
        }
    }
    return false;
}

/// Changes the profile and has NM apply it; puts the old profile back when the kernel does not
/// come to show the goal.
template <typename Goal>
result<> change_profile(const managed_interface &on, sd_bus_message *settings,
                        const ipv4_profile &before, const ipv4_profile &after, Goal goal) {
    address_events events(on.ifindex);
    update_in_memory(on, settings, after);
    try {
        reapply(on);
        if (settle(on, events, goal)) {
            return {};
        }
    } catch (const step_failure &) {
        update_in_memory(on, settings, before);
        throw;
    }
    update_in_memory(on, settings, before);
    reapply(on);
    return problem{"NetworkManager did not put the change to " + quoted(on.name) +
                   " into effect; its profile is as it was."};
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

result<> add_address(const managed_interface &on, const command &request) {
    const auto before = kernel_addresses(on);
    const message_ptr settings = get_settings(on);
    const ipv4_profile profile = read_profile(settings.get());
    if (shows(before, request.address) || holds_address(profile, request.address)) {
        return problem{already_exists};
    }
    const auto after = with_address_added(profile, {request.address, request.prefix_length});
    const auto stays = keeps(before, {});
    return change_profile(on, settings.get(), profile, after, [&](const auto &now) {
        return shows(now, request.address) && stays(now);
    });
}

std::optional<ipv4_address> dhcp_lease_address(const managed_interface &on,
                                               const std::string &dhcp4) {
    if (dhcp4 == "/") {
        return std::nullopt;
    }
    const message_ptr options = on.bus.property(nm_name, dhcp4, dhcp4_interface, "Options");
    enter(options.get(), 'v', "a{sv}");
    enter(options.get(), 'a', "{sv}");
    std::optional<ipv4_address> address;
    while (enter(options.get(), 'e', "sv")) {
        const char *key = nullptr;
        checked(sd->message_read(options.get(), "s", &key), "read the DHCP options");
        if (std::string_view(key) == "ip_address") {
            const char *text = nullptr;
            checked(sd->message_read(options.get(), "v", "s", &text), "read the DHCP options");
            address = parse_ipv4(text);
        } else {
            skip(options.get(), "v");
        }
        leave(options.get());
    }
    return address;
}

std::string dhcp4_config(const managed_interface &on) {
    return on.bus.text_property(nm_name, on.device, device_interface, "Dhcp4Config", "o");
}

result<> delete_address(const managed_interface &on, const command &request) {
    const auto before = kernel_addresses(on);
    const auto present = std::find_if(before.begin(), before.end(), [&](const auto &address) {
        return address.address == request.address;
    });
    if (present == before.end()) {
        return problem{element_not_found};
    }
    const message_ptr settings = get_settings(on);
    const ipv4_profile profile = read_profile(settings.get());
    const auto after = with_address_removed(profile, request.address);
    if (!after) {
        const std::string address = format_ipv4(request.address);
        if (dhcp_lease_address(on, dhcp4_config(on)) == request.address ||
            present->lifetime != lifetime_forever) {
            return problem{address + " is the DHCP lease NetworkManager holds for " +
                           quoted(on.name) +
                           " and is not deleted; use Set DHCP to leave DHCP alone on it."};
        }
        return problem{address + " on " + quoted(on.name) +
                       " is not part of NetworkManager's profile for it; remove it where it was "
                       "added."};
    }
    return change_profile(on, settings.get(), profile, *after, keeps(before, {request.address}));
}

result<> set_dhcp(const managed_interface &on) {
    const auto before = kernel_addresses(on);
    const message_ptr settings = get_settings(on);
    const ipv4_profile profile = read_profile(settings.get());
    const auto after = back_to_dhcp(profile);
    if (!after) {
        return problem{dhcp_already_enabled};
    }
    std::vector<ipv4_address> leaving;
    for (const auto &entry : profile.addresses) {
        if (!holds_address(*after, entry.address)) {
            leaving.push_back(entry.address);
        }
    }
    return change_profile(on, settings.get(), profile, *after, keeps(before, leaving));
}

result<std::string> show_config(const managed_interface &on) {
    interface_report report;
    report.interface_name = on.name;
    for (const auto &address : kernel_addresses(on)) {
        report.addresses.push_back({address.address, address.prefix_length});
    }
    auto gateways = on.socket.default_gateways(on.ifindex);
    if (!gateways) {
        return problem{"Cannot read the routes of " + quoted(on.name) + ": " +
                       gateways.error().message + "."};
    }
    report.gateways = std::move(*gateways);
    const message_ptr applied =
        on.bus.call(nm_name, on.device.c_str(), device_interface, "GetAppliedConnection",
                    "Cannot read what NetworkManager applied to " + quoted(on.name), "u", 0U);
    report.dhcp_enabled = read_profile(applied.get()).method == "auto";
    if (const std::string dhcp4 = dhcp4_config(on); report.dhcp_enabled && dhcp4 != "/") {
        const message_ptr options = on.bus.property(nm_name, dhcp4, dhcp4_interface, "Options");
        enter(options.get(), 'v', "a{sv}");
        enter(options.get(), 'a', "{sv}");
        while (enter(options.get(), 'e', "sv")) {
            const char *key = nullptr;
            checked(sd->message_read(options.get(), "s", &key), "read the DHCP options");
            if (std::string_view(key) == "domain_name_servers") {
                const char *servers = nullptr;
                checked(sd->message_read(options.get(), "v", "s", &servers),
                        "read the DHCP options");
                report.dns_servers = parse_address_list(servers);
            } else {
                skip(options.get(), "v");
            }
            leave(options.get());
        }
    }
    return format_report(report);
}

/// Whether NM manages the interface with an active profile of its own; fills in which.
bool ask_network_manager(const bus_connection &bus, managed_interface &into) {
    if (!bus.runs_here(nm_name)) {
        return false;
    }
    bus_error error;
    sd_bus_message *found = nullptr;
    const message_ptr call = bus.method(nm_name, nm_path, nm_name, "GetDeviceByIpIface");
    build(sd->message_append(call.get(), "s", into.name.c_str()));
    if (sd->call(bus.get(), call.get(), call_timeout_usec, error.get(), &found) < 0) {
        // It knows no device of that name.
        return false;
    }
    const message_ptr device(found);
    const char *path = nullptr;
    checked(sd->message_read(device.get(), "o", &path), "read NetworkManager's answer");
    into.device = path;
    const int managed =
        bus.basic_property<int>(nm_name, into.device, device_interface, "Managed", "b");
    const auto state =
        bus.basic_property<std::uint32_t>(nm_name, into.device, device_interface, "State", "u");
    if (managed == 0 || state == device_state_unmanaged) {
        return false;
    }
    const std::string active =
        bus.text_property(nm_name, into.device, device_interface, "ActiveConnection", "o");
    // With no profile active, NM changes nothing on the device and takes what others
    // configure there as external, just like an unmanaged one.
    if (active == "/") {
        return false;
    }
    into.settings = bus.text_property(nm_name, active, active_interface, "Connection", "o");
    const auto flags =
        bus.basic_property<std::uint32_t>(nm_name, into.settings, settings_interface, "Flags", "u");
    // NM shows what others configured (and lo) as an external profile it does not change.
    return (flags & connection_flag_external) == 0;
}

} // namespace

std::optional<result<std::string>>
run_through_network_manager(const command &request, const route_socket &socket, int ifindex) {
    try {
        const auto bus = open_system_bus();
        if (bus) {
            managed_interface on{*bus, socket, ifindex, request.interface_name, {}, {}};
            if (ask_network_manager(*bus, on)) {
                switch (request.what) {
                case action::add_address:
                    return printing_nothing(add_address(on, request));
                case action::delete_address:
                    return printing_nothing(delete_address(on, request));
                case action::set_dhcp:
                    return printing_nothing(set_dhcp(on));
                case action::show_config:
                    return show_config(on);
                }
            }
        }
        if (request.what != action::show_config && networkd_manages(bus, ifindex)) {
            return problem{"systemd-networkd manages " + quoted(request.interface_name) +
                           "; change its addresses in its .network file under "
                           "/etc/systemd/network and run \"networkctl reload\"."};
        }
        return std::nullopt;
    } catch (const step_failure &failure) {
        return problem{failure.denied ? elevation_required : failure.what()};
    }
}

} // namespace netsh
