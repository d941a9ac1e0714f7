#pragma once

namespace netsh {

/// Whether the calling thread's effective capability set holds the capability (CAP_*).
bool has_capability(int capability);

} // namespace netsh
