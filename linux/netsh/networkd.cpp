#include "networkd.h"

#include <fstream>
#include <string>
#include <sys/stat.h>

namespace netsh {

namespace {

constexpr const char *networkd_name = "org.freedesktop.network1";
constexpr const char *networkd_path = "/org/freedesktop/network1";

bool state_file_says_managed(int ifindex) {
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

// A networkd that cannot tell counts as not managing the interface.
bool bus_says_managed(const bus_connection &bus, int ifindex) {
    const auto link = bus.call(networkd_name, networkd_path, "org.freedesktop.network1.Manager",
                               "GetLinkByIndex", "Cannot ask systemd-networkd", "i", ifindex);
    const char *name = nullptr;
    const char *path = nullptr;
    if (!link || sd->message_read(link->get(), "so", &name, &path) < 0) {
        return false;
    }
    const auto state = bus.text_property(networkd_name, path, "org.freedesktop.network1.Link",
                                         "AdministrativeState", "s");
    return state && *state != "unmanaged";
}

} // namespace

result<bool> networkd_manages(const std::optional<bus_connection> &bus, int ifindex) {
    if (bus) {
        const auto runs = bus->runs_here(networkd_name);
        if (!runs) {
            return runs;
        }
        if (*runs) {
            return bus_says_managed(*bus, ifindex);
        }
    }
    return state_file_says_managed(ifindex);
}

} // namespace netsh
