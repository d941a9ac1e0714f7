#include "search_link_platform.h"

namespace netconfig::detail {

// Windows gives programs no raw packets without a capture driver of its own, so a search there
// sweeps the interface's subnets alone.
std::unique_ptr<ArpChannel> openArpChannel(const QString &) {
    return nullptr;
}

} // namespace netconfig::detail
