#include "system_host_name.h"

namespace netconfig::detail {

// name() is Qt's internal adapter name on Windows; netsh wants the friendly name ("Wi-Fi",
// "Ethernet 2"), which Qt reports as humanReadableName().
QString netshName(const QNetworkInterface &adapter) {
    return adapter.humanReadableName();
}

} // namespace netconfig::detail
