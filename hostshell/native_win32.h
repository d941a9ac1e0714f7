#pragma once

// The Win32 calls of the runner and the writer, kept free of Qt so they compile on their own.

#include <windows.h>

namespace hostshell::native {

/// Asks CreateProcess to start the child's console window hidden.
void hide_console(STARTUPINFOW *startup_info, unsigned long flags, unsigned short show_window);

/// Flushes a C runtime file descriptor to the disk; returns the Win32 error, 0 on success.
unsigned long flush_to_disk(int fd);

} // namespace hostshell::native
