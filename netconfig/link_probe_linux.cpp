#include "link_probe_platform.h"
#include "toolutils.h"

#include <cerrno>
#include <cstdint>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace netconfig::detail {

const SocketErrors SOCKET_ERRORS{.inProgress = EINPROGRESS,
                                 .refused = ECONNREFUSED,
                                 .noRoute = ENETUNREACH,
                                 .addressNotAvailable = EADDRNOTAVAIL};

// Linux sockets need nothing started first.
SocketSession::SocketSession() : started_(true) {}

SocketSession::~SocketSession() = default;

void closeSocket(NativeSocket socket) {
    ::close(socket);
}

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
    const OwnedSocket netlink(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (neighbours.empty() || netlink.get() < 0) {
        return answered;
    }
    struct {
        nlmsghdr header;
        ndmsg message;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETNEIGH;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.message.ndm_family = AF_INET;
    if (::send(netlink.get(), &request, sizeof request, 0) < 0) {
        return answered;
    }
    // The cache times count clock ticks.
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    std::vector<char> buffer(32768);
    for (;;) {
        const ssize_t received = ::recv(netlink.get(), buffer.data(), buffer.size(), 0);
        if (received <= 0) {
            return answered;
        }
        int left = static_cast<int>(received);
        for (auto *header = reinterpret_cast<nlmsghdr *>(buffer.data()); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) {
                return answered;
            }
            const auto *entry = static_cast<const ndmsg *>(NLMSG_DATA(header));
            if (header->nlmsg_type != RTM_NEWNEIGH || (entry->ndm_state & NUD_REACHABLE) == 0) {
                continue;
            }
            std::optional<in_addr_t> destination;
            std::optional<std::chrono::milliseconds> age;
            int attributesLeft = static_cast<int>(NLMSG_PAYLOAD(header, sizeof *entry));
            for (auto *attribute = reinterpret_cast<rtattr *>(
                     reinterpret_cast<char *>(NLMSG_DATA(header)) + NLMSG_ALIGN(sizeof *entry));
                 RTA_OK(attribute, attributesLeft);
                 attribute = RTA_NEXT(attribute, attributesLeft)) {
                if (attribute->rta_type == NDA_DST && RTA_PAYLOAD(attribute) == sizeof(in_addr_t)) {
                    destination = *static_cast<const in_addr_t *>(RTA_DATA(attribute));
                } else if (attribute->rta_type == NDA_CACHEINFO &&
                           RTA_PAYLOAD(attribute) >= sizeof(nda_cacheinfo) && ticksPerSecond > 0) {
                    const auto *times = static_cast<const nda_cacheinfo *>(RTA_DATA(attribute));
                    age = std::chrono::milliseconds(std::int64_t{times->ndm_confirmed} * 1000 /
                                                    ticksPerSecond);
                }
            }
            // One tick more, for the rounding of the cache's clock.
            if (!destination || !age ||
                *age > maxAge + std::chrono::milliseconds(1000 / ticksPerSecond)) {
                continue;
            }
            for (std::size_t n = 0; n < neighbours.size(); ++n) {
                answered[n] = answered[n] || (static_cast<unsigned>(entry->ndm_ifindex) ==
                                                  neighbours[n].interfaceId &&
                                              *destination == neighbours[n].address.s_addr);
            }
        }
    }
}

} // namespace netconfig::detail
