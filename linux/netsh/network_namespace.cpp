#include "network_namespace.h"

#include "text.h"
#include "unique_fd.h"

#include <cctype>
#include <dirent.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>

namespace netsh {

std::optional<std::uint64_t> namespace_cookie() {
    const unique_fd probe(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    std::uint64_t cookie = 0;
    socklen_t size = sizeof cookie;
    if (!probe.valid() ||
        getsockopt(probe.get(), SOL_SOCKET, SO_NETNS_COOKIE, &cookie, &size) != 0 ||
        size != sizeof cookie) {
        return std::nullopt;
    }
    return cookie;
}

std::optional<ino_t> namespace_inode() {
    struct stat status {};
    if (stat("/proc/thread-self/ns/net", &status) != 0) {
        return std::nullopt;
    }
    return status.st_ino;
}

// Root cannot examine only the threads of a user namespace above its own, such as a
// container's host, which have no part in the namespaces made in here.
bool namespace_may_exist(ino_t inode) {
    const std::unique_ptr<DIR, int (*)(DIR *)> processes(opendir("/proc"), closedir);
    if (!processes) {
        return true;
    }
    while (const dirent *process = readdir(processes.get())) {
        if (!std::isdigit(static_cast<unsigned char>(process->d_name[0]))) {
            continue;
        }
        const std::string tasks = std::string("/proc/") + process->d_name + "/task";
        const std::unique_ptr<DIR, int (*)(DIR *)> threads(opendir(tasks.c_str()), closedir);
        while (threads) {
            const dirent *thread = readdir(threads.get());
            if (thread == nullptr) {
                break;
            }
            if (thread->d_name[0] == '.') {
                continue;
            }
            struct stat status {};
            if (stat((tasks + "/" + thread->d_name + "/ns/net").c_str(), &status) == 0 &&
                status.st_ino == inode) {
                return true;
            }
        }
    }
    // The fourth field of a mount is its root, "net:[INODE]" for a namespace's bind mount.
    std::istringstream mounts(read_file("/proc/self/mountinfo"));
    const std::string root = "net:[" + std::to_string(inode) + "]";
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string field;
        for (int number = 1; number <= 4 && fields >> field; ++number) {
        }
        if (field == root) {
            return true;
        }
    }
    return false;
}

} // namespace netsh
