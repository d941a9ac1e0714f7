#pragma once

#include "backend.h"
#include "nm_profile.h"
#include "run_state.h"

#include <string>

namespace netsh {

/// Leaves a process behind that keeps netsh's change to the NetworkManager profile of that UUID
/// off the disk (nm_watch.cpp tells how), unless one watches over that profile already; netsh
/// itself goes on at once. in_memory is the profile as netsh has just put it into NM's memory;
/// state is the interface's run state, which holds the lock of the one watch per profile.
void leave_profile_watch(const target &on, const interface_state &state, const std::string &uuid,
                         const ipv4_profile &in_memory);

} // namespace netsh
