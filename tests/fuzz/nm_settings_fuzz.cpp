// NetworkManager's answers as netsh reads them. An input is one D-Bus message as it travels on
// the wire; it reaches sd-bus through a socket, as from the system bus, so that sd-bus checks
// and parses it as it does any message it receives. netsh's settings codec then reads it as a
// connection (a GetSettings or GetAppliedConnection reply), writes it back with a change as
// Update2 takes it, and reads it as a DHCP4Config's options, which the DHCP server filled.

#include "fuzz_check.h"
#include "nm_profile.h"
#include "nm_settings.h"
#include "sd_bus.h"
#include "unique_fd.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <sys/socket.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace {

struct bus_releaser {
    void operator()(sd_bus *bus) const { sd_bus_close_unref(bus); }
};
using owned_bus = std::unique_ptr<sd_bus, bus_releaser>;

struct message_releaser {
    void operator()(sd_bus_message *message) const { sd_bus_message_unref(message); }
};
using owned_message = std::unique_ptr<sd_bus_message, message_releaser>;

// A bus connection that has received one message, from an other end that answered the
// authentication as the bus does and then sent the message.
struct delivery {
    owned_bus bus;
    owned_message message;
};

bool write_all(int socket, std::string_view bytes) {
    return ::write(socket, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// Runs the connection's steps until one gives a message or has nothing left to do, or, with
// until_ready, until the connection is ready; every step reads what is there.
owned_message step(sd_bus *bus, bool until_ready) {
    for (int count = 0; count < 64 && !(until_ready && sd_bus_is_ready(bus) > 0); ++count) {
        sd_bus_message *received = nullptr;
        const int processed = sd_bus_process(bus, &received);
        if (received != nullptr) {
            return owned_message(received);
        }
        if (processed <= 0) {
            break;
        }
    }
    return nullptr;
}

delivery deliver(std::string_view wire) {
    delivery delivered;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return delivered;
    }
    const netsh::unique_fd peer(ends[1]);
    sd_bus *bus = nullptr;
    if (sd_bus_new(&bus) < 0) {
        ::close(ends[0]);
        return delivered;
    }
    delivered.bus.reset(bus);
    // The message follows once the client has begun, as the bus sends nothing before.
    if (sd_bus_set_fd(bus, ends[0], ends[0]) < 0 || sd_bus_negotiate_fds(bus, 0) < 0 ||
        !write_all(peer.get(), "DATA\r\nOK 0123456789abcdef0123456789abcdef\r\n") ||
        sd_bus_start(bus) < 0) {
        return delivered;
    }
    if (step(bus, true) != nullptr || sd_bus_is_ready(bus) <= 0 || !write_all(peer.get(), wire)) {
        return delivered;
    }
    delivered.message = step(bus, false);
    return delivered;
}

// What netsh writes back for the profile reads as that profile.
void check_written_back(sd_bus *bus, sd_bus_message *settings, const netsh::ipv4_profile &profile) {
    sd_bus_message *made = nullptr;
    if (sd_bus_message_new_method_call(bus, &made, "org.freedesktop.NetworkManager",
                                       "/org/freedesktop/NetworkManager/Settings/1",
                                       "org.freedesktop.NetworkManager.Settings.Connection",
                                       "Update2") < 0) {
        return;
    }
    const owned_message update(made);
    if (!netsh::append_connection(update.get(), settings, profile) ||
        sd_bus_message_seal(update.get(), 1, 0) < 0) {
        return;
    }
    const auto reread = netsh::read_profile(update.get());
    const auto same_address = [](const netsh::address_entry &a, const netsh::address_entry &b) {
        return a.address == b.address && a.prefix_length == b.prefix_length;
    };
    fuzz::require(
        reread && reread->method == profile.method &&
            std::equal(reread->addresses.begin(), reread->addresses.end(),
                       profile.addresses.begin(), profile.addresses.end(), same_address) &&
            reread->dhcp_timeout == profile.dhcp_timeout &&
            reread->user_data == profile.user_data && reread->gateway == profile.gateway &&
            reread->link_local == profile.link_local,
        "a written connection reads back as the profile written");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const bool loaded = netsh::load_sd_bus();
    fuzz::require(loaded, "libsystemd is there");
    const delivery delivered = deliver({reinterpret_cast<const char *>(data), size});
    sd_bus_message *message = delivered.message.get();
    if (message == nullptr) {
        return 0;
    }
    if (const auto profile = netsh::read_profile(message)) {
        // As an add of the window's default address changes it.
        const auto changed = netsh::with_address_added(*profile, {0xc0a8bcfa, 24});
        check_written_back(delivered.bus.get(), message, changed);
    }
    if (sd_bus_message_rewind(message, 1) >= 0) {
        // "show config" lists the DNS servers of the lease from this option.
        if (const auto options = netsh::read_dhcp_options(message)) {
            if (const auto servers = options->find("domain_name_servers");
                servers != options->end()) {
                static_cast<void>(netsh::parse_address_list(servers->second));
            }
        }
    }
    return 0;
}
