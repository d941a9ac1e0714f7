#include "system_host_name.h"

namespace netconfig::detail {

// The project's Linux netsh takes kernel interface names ("eth0"), which is what name() holds.
QString netshName(const QNetworkInterface &adapter) {
    return adapter.name();
}

} // namespace netconfig::detail
