#include "nm_settings.h"

#include "sd_bus.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

namespace netsh {

namespace {

// The codec walks containers nested up to nine deep, and every step of it can fail (a reply of
// an unexpected shape among them). A failed step throws codec_failure here, and the entry
// points at the end of this file turn it into a problem: no exception leaves this file.
struct codec_failure {
    problem failure;
};

int checked(int result, const char *what) {
    if (result < 0) {
        throw codec_failure{{std::string("Cannot ") + what + ": " + std::strerror(-result)}};
    }
    return result;
}

template <typename Walk> auto caught(Walk walk) -> result<std::invoke_result_t<Walk>> {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Walk>>) {
            walk();
            return {};
        } else {
            return walk();
        }
    } catch (const codec_failure &failed) {
        return failed.failure;
    }
}

constexpr const char *reading = "read NetworkManager's settings";

void skip(sd_bus_message *message, const char *type, const char *what = reading) {
    checked(sd->message_skip(message, type), what);
}

bool enter(sd_bus_message *message, char kind, const char *contents, const char *what = reading) {
    return checked(sd->message_enter_container(message, kind, contents), what) > 0;
}

void leave(sd_bus_message *message, const char *what = reading) {
    checked(sd->message_exit_container(message), what);
}

template <typename... Values>
void read(sd_bus_message *message, const char *types, Values... values) {
    checked(sd->message_read(message, types, values...), reading);
}

// The one walk of a D-Bus dictionary: an array of entries whose signature is entry ("sv" for
// a{sv}, "sa{sv}" for a{sa{sv}}), each a key and a value. visit gets each key while the message
// stands at its value, which visit reads, skips or copies. Returns false, reading nothing, where
// the message stands at the end of an enclosing array instead of at a dictionary.
template <typename Visit>
bool walk_dictionary(sd_bus_message *message, const std::string &entry, Visit visit,
                     const char *what = reading) {
    if (!enter(message, 'a', ("{" + entry + "}").c_str(), what)) {
        return false;
    }
    while (enter(message, 'e', entry.c_str(), what)) {
        const char *key = nullptr;
        checked(sd->message_read(message, "s", &key), what);
        visit(key);
        leave(message, what);
    }
    leave(message, what);
    return true;
}

// ipv4.address-data: an array of dictionaries, one per address.
std::vector<address_entry> read_address_data(sd_bus_message *message) {
    std::vector<address_entry> addresses;
    std::optional<ipv4_address> address;
    std::uint32_t prefix = 0;
    const auto read_entry = [&](std::string_view name) {
        if (name == "address") {
            const char *text = nullptr;
            read(message, "v", "s", &text);
            address = parse_ipv4(text);
        } else if (name == "prefix") {
            read(message, "v", "u", &prefix);
        } else {
            skip(message, "v");
        }
    };
    enter(message, 'a', "a{sv}");
    while (walk_dictionary(message, "sv", read_entry)) {
        if (address && prefix <= 32) {
            addresses.push_back({*address, static_cast<int>(prefix)});
        }
        address.reset();
        prefix = 0;
    }
    leave(message);
    return addresses;
}

void read_ipv4(sd_bus_message *message, ipv4_profile &profile) {
    walk_dictionary(message, "sv", [&](std::string_view name) {
        if (name == "method") {
            const char *method = nullptr;
            read(message, "v", "s", &method);
            profile.method = method;
        } else if (name == "address-data") {
            enter(message, 'v', "aa{sv}");
            profile.addresses = read_address_data(message);
            leave(message);
        } else if (name == "dhcp-timeout") {
            std::int32_t timeout = 0;
            read(message, "v", "i", &timeout);
            profile.dhcp_timeout = timeout;
        } else if (name == "link-local") {
            std::int32_t link_local = 0;
            read(message, "v", "i", &link_local);
            profile.link_local = link_local;
        } else if (name == "gateway") {
            const char *gateway = nullptr;
            read(message, "v", "s", &gateway);
            profile.gateway = gateway;
        } else {
            skip(message, "v");
        }
    });
}

// The user setting, of which netsh reads user.data alone: text keys and text values.
void read_user(sd_bus_message *message, ipv4_profile &profile) {
    walk_dictionary(message, "sv", [&](std::string_view name) {
        if (name == "data") {
            enter(message, 'v', "a{ss}");
            enter(message, 'a', "{ss}");
            const char *key = nullptr;
            const char *value = nullptr;
            while (checked(sd->message_read(message, "{ss}", &key, &value), reading) > 0) {
                profile.user_data[key] = value;
            }
            leave(message);
            leave(message);
        } else {
            skip(message, "v");
        }
    });
}

ipv4_profile walk_profile(sd_bus_message *message) {
    ipv4_profile profile;
    walk_dictionary(message, "sa{sv}", [&](std::string_view setting) {
        if (setting == "ipv4") {
            read_ipv4(message, profile);
        } else if (setting == "user") {
            read_user(message, profile);
        } else {
            skip(message, "a{sv}");
        }
    });
    return profile;
}

profile_identity walk_identity(sd_bus_message *message) {
    profile_identity identity;
    walk_dictionary(message, "sa{sv}", [&](std::string_view setting) {
        if (setting != "connection") {
            skip(message, "a{sv}");
            return;
        }
        walk_dictionary(message, "sv", [&](std::string_view name) {
            const char *text = nullptr;
            if (name == "uuid" || name == "id" || name == "stable-id") {
                read(message, "v", "s", &text);
                (name == "uuid" ? identity.uuid
                 : name == "id" ? identity.id
                                : identity.stable_id) = text;
            } else if (name == "autoconnect-priority") {
                read(message, "v", "i", &identity.autoconnect_priority);
            } else if (name == "timestamp") {
                read(message, "v", "t", &identity.timestamp);
            } else {
                skip(message, "v");
            }
        });
    });
    return identity;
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
    if (profile.link_local) {
        build(sd->message_append(out, "{sv}", "link-local", "i", *profile.link_local));
    }
    if (profile.gateway) {
        build(sd->message_append(out, "{sv}", "gateway", "s", profile.gateway->c_str()));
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
    return key == "method" || key == "address-data" || key == "addresses" ||
           key == "dhcp-timeout" || key == "link-local" || key == "gateway";
}

/// The ipv4 setting with the profile's values; own, when not null, stands at the connection's
/// own ipv4 values, whose other entries are copied.
void append_ipv4(sd_bus_message *out, sd_bus_message *own, const ipv4_profile &profile) {
    build(sd->message_open_container(out, 'e', "sa{sv}"));
    build(sd->message_append(out, "s", "ipv4"));
    build(sd->message_open_container(out, 'a', "{sv}"));
    if (own != nullptr) {
        walk_dictionary(own, "sv", [&](const char *key) {
            if (is_rewritten_ipv4_key(key)) {
                skip(own, "v");
            } else {
                copy_entry(out, own, "sv", key);
            }
        });
    }
    append_ipv4_values(out, profile);
    build(sd->message_close_container(out));
    build(sd->message_close_container(out));
}

// connection keys that a copy gets anew; the timestamp and read-only state are the user's
// profile's alone.
bool is_copy_key(std::string_view key) {
    return key == "uuid" || key == "id" || key == "interface-name" || key == "autoconnect" ||
           key == "autoconnect-priority" || key == "multi-connect" || key == "stable-id" ||
           key == "timestamp" || key == "read-only";
}

/// The connection setting of netsh's own profile, from own, which stands at the user's one.
void append_copy_identity(sd_bus_message *out, sd_bus_message *own, const own_profile &copy) {
    build(sd->message_open_container(out, 'e', "sa{sv}"));
    build(sd->message_append(out, "s", "connection"));
    build(sd->message_open_container(out, 'a', "{sv}"));
    walk_dictionary(own, "sv", [&](const char *key) {
        if (is_copy_key(key)) {
            skip(own, "v");
        } else {
            copy_entry(out, own, "sv", key);
        }
    });
    build(sd->message_append(out, "{sv}", "uuid", "s", copy.uuid.c_str()));
    build(sd->message_append(out, "{sv}", "id", "s", copy.id.c_str()));
    build(sd->message_append(out, "{sv}", "interface-name", "s", copy.interface_name.c_str()));
    build(sd->message_append(out, "{sv}", "stable-id", "s", copy.stable_id.c_str()));
    build(sd->message_append(out, "{sv}", "autoconnect", "b", 1));
    build(sd->message_append(out, "{sv}", "autoconnect-priority", "i",
                             own_profile_autoconnect_priority));
    build(sd->message_close_container(out));
    build(sd->message_close_container(out));
}

void walk_connection(sd_bus_message *out, sd_bus_message *settings, const ipv4_profile &profile,
                     const own_profile *as_copy) {
    checked(sd->message_rewind(settings, 1), reading);
    bool wrote_ipv4 = false;
    build(sd->message_open_container(out, 'a', "{sa{sv}}"));
    walk_dictionary(settings, "sa{sv}", [&](const char *setting) {
        const std::string_view name = setting;
        if (name == "user") {
            skip(settings, "a{sv}");
        } else if (name == "connection" && as_copy != nullptr) {
            append_copy_identity(out, settings, *as_copy);
        } else if (name == "ipv4") {
            append_ipv4(out, settings, profile);
            wrote_ipv4 = true;
        } else {
            copy_entry(out, settings, "sa{sv}", setting);
        }
    });
    // A connection without an ipv4 setting gets one, or the change would be lost unseen.
    if (!wrote_ipv4) {
        append_ipv4(out, nullptr, profile);
    }
    // Without data, the setting goes too, as the profile was before netsh's first change.
    if (!profile.user_data.empty()) {
        append_user(out, profile);
    }
    build(sd->message_close_container(out));
}

std::map<std::string, std::string> walk_dhcp_options(sd_bus_message *options) {
    constexpr const char *what = "read the DHCP options";
    std::map<std::string, std::string> texts;
    enter(options, 'v', "a{sv}", what);
    walk_dictionary(
        options, "sv",
        [&](const char *name) {
            const char *contents = nullptr;
            checked(sd->message_peek_type(options, nullptr, &contents), what);
            if (contents != nullptr && std::string_view(contents) == "s") {
                const char *text = nullptr;
                checked(sd->message_read(options, "v", "s", &text), what);
                texts[name] = text;
            } else {
                skip(options, "v", what);
            }
        },
        what);
    return texts;
}

} // namespace

result<ipv4_profile> read_profile(sd_bus_message *connection) {
    return caught([&] {
        checked(sd->message_rewind(connection, 1), reading);
        return walk_profile(connection);
    });
}

result<profile_identity> read_identity(sd_bus_message *connection) {
    return caught([&] {
        checked(sd->message_rewind(connection, 1), reading);
        return walk_identity(connection);
    });
}

result<> append_connection(sd_bus_message *out, sd_bus_message *settings,
                           const ipv4_profile &profile, const own_profile *as_copy) {
    return caught([&] { walk_connection(out, settings, profile, as_copy); });
}

result<std::map<std::string, std::string>> read_dhcp_options(sd_bus_message *options) {
    return caught([&] { return walk_dhcp_options(options); });
}

} // namespace netsh
