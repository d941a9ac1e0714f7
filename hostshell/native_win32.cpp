#include "native_win32.h"

#include <io.h>

namespace hostshell::native {

void hide_console(STARTUPINFOW *startup_info, unsigned long flags, unsigned short show_window) {
    startup_info->dwFlags |= flags;
    startup_info->wShowWindow = show_window;
}

unsigned long flush_to_disk(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        return ERROR_INVALID_HANDLE;
    }
    return FlushFileBuffers(handle) ? 0 : GetLastError();
}

} // namespace hostshell::native
