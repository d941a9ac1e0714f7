#include "system_host_name.h"
#include "toolutils.h"

#include <array>
#include <net/if.h>

namespace netconfig::detail {

// The project's Linux netsh takes kernel interface names ("eth0"). A kernel name is bytes and
// need not be UTF-8, which name() cannot hold, so the name is read again by index and kept in
// the form from which the runner passes the same bytes to netsh.
QString netshName(const QNetworkInterface &adapter) {
    std::array<char, IF_NAMESIZE> name{};
    if (adapter.index() > 0 &&
        if_indextoname(static_cast<unsigned>(adapter.index()), name.data()) != nullptr) {
        return hostshell::os_text(QByteArray(name.data()));
    }
    return adapter.name();
}

} // namespace netconfig::detail
