#include "privilege.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace netsh {

bool has_capability(int capability) {
    // glibc has no capget wrapper, and libcap would be a dependency for one call.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0 || capability < 0 ||
        capability >= 32 * _LINUX_CAPABILITY_U32S_3) {
        return false;
    }
    return (data[capability / 32].effective >> (capability % 32)) & 1U;
}

} // namespace netsh
