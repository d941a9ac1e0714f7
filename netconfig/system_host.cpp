#include "ap_search.h"
#include "interface_watch.h"
#include "link_probe.h"
#include "netconfig.h"
#include "system_host_platform.h"

#include <chrono>

namespace netconfig {

namespace {

// A started command that has not ended by then is taken for hung: killed, it counts as failed,
// and a DHCP probe as "no DHCP", so one stuck netsh cannot hold a refresh up for good.
constexpr std::chrono::seconds STARTED_COMMAND_TIME_LIMIT{10};

} // namespace

Host systemHost() {
    return Host{
        detail::querySystemInterfaces,
        [](const QStringList &command) { return hostshell::safe_subprocess(command); },
        [](const QStringList &command, QObject *context, CommandCallback done) {
            hostshell::start_subprocess(command, STARTED_COMMAND_TIME_LIMIT, context,
                                        std::move(done));
        },
        detail::probeAddress,
        [](const QString &interfaceName, const QString &apAddress, std::chrono::milliseconds budget,
           std::stop_token stop) {
            const std::unique_ptr<SearchLink> link = detail::openSearchLink(interfaceName);
            return searchAccessPoint(detail::querySystemInterfaces(), interfaceName, apAddress,
                                     *link, budget, std::move(stop));
        },
        detail::watchSystemInterfaces,
    };
}

} // namespace netconfig
