#pragma once

// Administrator rights: the check and the request for an elevated instance.

namespace maro::elevation {

/// Whether this process runs with administrator rights.
bool isAdmin();

/// Asks the system to start this program again with administrator rights. The answer is not
/// awaited beyond what the system's prompt needs; failures are not reported to the caller.
void relaunchElevated();

/// Prepares the search path the elevated instance's children see, so "netsh" finds the one
/// this platform uses.
void prepareChildSearchPath();

} // namespace maro::elevation
