#pragma once

#include <cstdint>
#include <optional>
#include <sys/types.h>

namespace netsh {

/// This process's network namespace's cookie, which, unlike its inode number, is never given
/// to another namespace while the system runs.
std::optional<std::uint64_t> namespace_cookie();

/// The inode number of this thread's network namespace. Unlike the cookie, it can be read for a
/// namespace without entering it, from any of its processes or bind mounts.
std::optional<ino_t> namespace_inode();

/// Whether a network namespace with this inode number may still exist: a thread in it, or a
/// bind mount of it seen from here (as "ip netns add" makes). A scan of every thread.
bool namespace_may_exist(ino_t inode);

} // namespace netsh
