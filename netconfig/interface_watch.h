#pragma once

#include "netconfig.h"

#include <chrono>
#include <functional>

namespace netconfig::detail {

/// How often the interfaces are read where the system tells of no change by itself.
inline constexpr std::chrono::milliseconds POLL_INTERVAL{500};

/// This system's own notifications of address and link changes, or polling where it gives
/// none; one definition per platform.
void watchSystemInterfaces(QObject *context, std::function<void()> changed);

/// Reads query every interval and calls changed when the qualifying interfaces' addresses or
/// up flags differ from the reading before; no command runs. Stops when context is destroyed.
void watchByPolling(std::function<InterfaceSnapshot()> query, std::chrono::milliseconds interval,
                    QObject *context, std::function<void()> changed);

} // namespace netconfig::detail
