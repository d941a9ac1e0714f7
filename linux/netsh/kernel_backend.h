#pragma once

#include "backend.h"

namespace netsh {

/// netsh's own configuration of the interface: addresses over rtnetlink, DHCP through busybox
/// udhcpc with netsh-dhcp-event as its script.
backend_ptr kernel_backend(const target &on);

} // namespace netsh
