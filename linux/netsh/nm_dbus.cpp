#include "nm_dbus.h"

#include "nm_settings.h"
#include "text.h"

namespace netsh {

result<message_ptr> read_settings(const bus_connection &bus, const std::string &path,
                                  const target &on) {
    return bus.call(nm_name, path.c_str(), settings_interface, "GetSettings",
                    "Cannot read NetworkManager's profile for " + quoted(on.name), nullptr);
}

result<> write_settings(const bus_connection &bus, const std::string &path, const target &on,
                        sd_bus_message *settings, const ipv4_profile &profile, std::uint32_t flags,
                        const own_profile *as_copy) {
    auto call = bus.method(nm_name, path.c_str(), settings_interface, "Update2");
    if (!call) {
        return call.error();
    }
    if (auto built = append_connection(call->get(), settings, profile, as_copy); !built) {
        return built;
    }
    if (const int code = sd->message_append(call->get(), "ua{sv}", flags, 0); code < 0) {
        return bus_failure("build NetworkManager's settings", code);
    }
    const auto sent =
        bus.send(*call, "NetworkManager did not take the change to " + quoted(on.name));
    if (!sent) {
        return sent.error();
    }
    return {};
}

} // namespace netsh
