#include "link_probe_platform.h"
#include "neighbour_dump.h"
#include "rtnetlink.h"
#include "toolutils.h"

#include <cerrno>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace netconfig::detail {

const SocketErrors SOCKET_ERRORS{.inProgress = EINPROGRESS,
                                 .refused = ECONNREFUSED,
                                 .noRoute = ENETUNREACH,
                                 .addressNotAvailable = EADDRNOTAVAIL};

std::optional<InterfaceId> findInterface(const QString &interfaceName) {
    // The kernel's own bytes, also for a name that is not UTF-8.
    const unsigned index = ::if_nametoindex(hostshell::os_bytes(interfaceName).constData());
    return index == 0 ? std::nullopt : std::optional<InterfaceId>(index);
}

// The socket is tied to the interface, so the kernel resolves the address on that link and no
// other.
StartResult startConnection(OwnedSocket &socket, const QString &interfaceName,
                            const sockaddr_in &local, const sockaddr_in &remote) {
    const QByteArray name = hostshell::os_bytes(interfaceName);
    socket.reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int fd = socket.get();
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, name.constData(),
                               static_cast<socklen_t>(name.size())) != 0) {
        return {StartStep::Socket, 0};
    }
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        return {StartStep::Bind, errno};
    }
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) == 0;
    return {StartStep::Connect, connected ? 0 : errno};
}

std::optional<std::vector<FinishedConnection>>
waitForConnections(const std::vector<NativeSocket> &sockets, int timeoutMilliseconds) {
    std::vector<pollfd> waiting;
    for (const NativeSocket fd : sockets) {
        waiting.push_back({fd, POLLOUT, 0});
    }
    std::vector<FinishedConnection> finished;
    if (::poll(waiting.data(), waiting.size(), timeoutMilliseconds) < 0) {
        // A signal only cuts the wait short.
        return errno == EINTR ? std::optional(finished) : std::nullopt;
    }
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (waiting[i].revents != 0) {
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(waiting[i].fd, SOL_SOCKET, SO_ERROR, &error, &size);
            finished.push_back({i, error});
        }
    }
    return finished;
}

// The kernel's table counts only an answer confirmed within the last maxAge: an older one may
// be from an access point that has gone since, and a reachable entry is used without asking
// again.
std::vector<bool> neighboursAnswered(const std::vector<Neighbour> &neighbours,
                                     std::chrono::milliseconds maxAge) {
    std::vector<bool> answered(neighbours.size(), false);
    const OwnedSocket netlink = openRouteRequests();
    ndmsg family{};
    family.ndm_family = AF_INET;
    if (neighbours.empty() || netlink.get() == NO_SOCKET ||
        !requestDump(netlink.get(), RTM_GETNEIGH, std::as_bytes(std::span(&family, 1)))) {
        return answered;
    }
    // The cache times count clock ticks.
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    std::vector<char> buffer(32768);
    for (;;) {
        const std::optional<std::span<const char>> batch = receiveBatch(netlink.get(), buffer);
        if (!batch || readNeighbourBatch(*batch, neighbours, maxAge, ticksPerSecond, answered)) {
            return answered;
        }
    }
}

} // namespace netconfig::detail
