#pragma once

#include "netconfig.h"

namespace netconfig::detail {

/// This system's interface query, with the names netsh knows the interfaces by; one
/// definition per platform.
InterfaceSnapshot querySystemInterfaces();

} // namespace netconfig::detail
