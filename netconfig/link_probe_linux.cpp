#include "link_probe.h"
#include "toolutils.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstdint>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace netconfig::detail {

namespace {

using Clock = std::chrono::steady_clock;

constexpr quint16 WEB_PORT = 80;

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() { reset(-1); }
    Socket(Socket &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    Socket &operator=(Socket &&) = delete;
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_;
};

struct Attempt {
    Socket socket{-1};
    unsigned interfaceIndex = 0;
    bool pending = false;
    LinkAnswer answer = LinkAnswer::Silent;
};

sockaddr_in socketAddress(in_addr_t address, quint16 port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = address;
    result.sin_port = htons(port);
    return result;
}

/// What a finished connection attempt says: accepted, refused by the address itself, or
/// an error that tells nothing about the link.
LinkAnswer connectOutcome(int error) {
    switch (error) {
    case 0:
        return LinkAnswer::WebServer;
    case ECONNREFUSED:
        return LinkAnswer::NoWebServer;
    default:
        return LinkAnswer::Silent;
    }
}

/// Starts a connection to port 80 through one interface from its own address. The socket is
/// tied to the interface, so the kernel resolves the address on that link and no other.
Attempt startAttempt(const LinkProbe &probe, in_addr_t address) {
    Attempt attempt;
    // The kernel's own bytes, also for a name that is not UTF-8.
    const QByteArray name = hostshell::os_bytes(probe.interfaceName);
    attempt.interfaceIndex = ::if_nametoindex(name.constData());
    in_addr source{};
    if (attempt.interfaceIndex == 0 ||
        ::inet_pton(AF_INET, probe.sourceAddress.toLatin1().constData(), &source) != 1) {
        return attempt;
    }
    attempt.socket.reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int fd = attempt.socket.get();
    const sockaddr_in local = socketAddress(source.s_addr, 0);
    const sockaddr_in remote = socketAddress(address, WEB_PORT);
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, name.constData(),
                               static_cast<socklen_t>(name.size())) != 0) {
        return attempt;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        attempt.answer = errno == EADDRNOTAVAIL ? LinkAnswer::NotReady : LinkAnswer::Silent;
        return attempt;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) == 0) {
        attempt.answer = LinkAnswer::WebServer;
        return attempt;
    }
    if (errno == EINPROGRESS) {
        attempt.pending = true;
        return attempt;
    }
    // No route through the interface yet (its address has only just been added) is asked
    // again; anything else that fails at once tells what it tells.
    attempt.answer = errno == ENETUNREACH || errno == EADDRNOTAVAIL ? LinkAnswer::NotReady
                                                                    : connectOutcome(errno);
    return attempt;
}

/// Whether the kernel's neighbour table holds a link-layer answer from address on the
/// interface confirmed within the last maxAge. An older answer may be from an access point
/// that has gone since, and a reachable entry is used without asking again.
bool neighbourAnswered(unsigned interfaceIndex, in_addr_t address,
                       std::chrono::milliseconds maxAge) {
    const Socket netlink(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (netlink.get() < 0) {
        return false;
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
        return false;
    }
    // The cache times count clock ticks.
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    bool answered = false;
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
            if (header->nlmsg_type != RTM_NEWNEIGH ||
                static_cast<unsigned>(entry->ndm_ifindex) != interfaceIndex ||
                (entry->ndm_state & NUD_REACHABLE) == 0) {
                continue;
            }
            bool matches = false;
            std::optional<std::chrono::milliseconds> age;
            int attributesLeft = static_cast<int>(NLMSG_PAYLOAD(header, sizeof *entry));
            for (auto *attribute = reinterpret_cast<rtattr *>(
                     reinterpret_cast<char *>(NLMSG_DATA(header)) + NLMSG_ALIGN(sizeof *entry));
                 RTA_OK(attribute, attributesLeft);
                 attribute = RTA_NEXT(attribute, attributesLeft)) {
                if (attribute->rta_type == NDA_DST && RTA_PAYLOAD(attribute) == sizeof address) {
                    matches = *static_cast<const in_addr_t *>(RTA_DATA(attribute)) == address;
                } else if (attribute->rta_type == NDA_CACHEINFO &&
                           RTA_PAYLOAD(attribute) >= sizeof(nda_cacheinfo) && ticksPerSecond > 0) {
                    const auto *times = static_cast<const nda_cacheinfo *>(RTA_DATA(attribute));
                    age = std::chrono::milliseconds(std::int64_t{times->ndm_confirmed} * 1000 /
                                                    ticksPerSecond);
                }
            }
            // One tick more, for the rounding of the cache's clock.
            answered =
                answered || (matches && age &&
                             *age <= maxAge + std::chrono::milliseconds(1000 / ticksPerSecond));
        }
    }
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

/// Waits for the pending attempts until the first one is decided (unless it failed without an
/// answer, when the others may still name another way), all are decided, or the deadline.
void awaitAttempts(std::vector<Attempt> &attempts, Clock::time_point deadline) {
    for (;;) {
        std::vector<pollfd> waiting;
        std::vector<Attempt *> owners;
        for (Attempt &attempt : attempts) {
            if (attempt.pending) {
                waiting.push_back({attempt.socket.get(), POLLOUT, 0});
                owners.push_back(&attempt);
            }
        }
        const bool firstDecided =
            !attempts.front().pending && attempts.front().answer != LinkAnswer::Silent;
        const int timeout = millisecondsUntil(deadline);
        if (waiting.empty() || firstDecided || timeout == 0) {
            return;
        }
        const int ready = ::poll(waiting.data(), waiting.size(), timeout);
        if (ready < 0 && errno != EINTR) {
            return;
        }
        for (std::size_t i = 0; ready > 0 && i < waiting.size(); ++i) {
            if (waiting[i].revents == 0) {
                continue;
            }
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(waiting[i].fd, SOL_SOCKET, SO_ERROR, &error, &size);
            owners[i]->pending = false;
            owners[i]->answer = connectOutcome(error);
        }
    }
}

} // namespace

QList<LinkAnswer> probeAddress(const QList<LinkProbe> &probes, const QString &address,
                               std::chrono::steady_clock::time_point deadline) {
    QList<LinkAnswer> answers;
    in_addr target{};
    if (probes.isEmpty() || ::inet_pton(AF_INET, address.toLatin1().constData(), &target) != 1) {
        return QList<LinkAnswer>(probes.size(), LinkAnswer::Silent);
    }
    const Clock::time_point started = Clock::now();
    std::vector<Attempt> attempts;
    for (const LinkProbe &probe : probes) {
        attempts.push_back(startAttempt(probe, target.s_addr));
    }
    awaitAttempts(attempts, deadline);
    const auto asked = std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - started);
    // Still waiting: port 80 is silent or the address never answered on the link; the
    // neighbour table tells which.
    for (const Attempt &attempt : attempts) {
        const bool heard = attempt.answer == LinkAnswer::Silent && attempt.interfaceIndex != 0 &&
                           neighbourAnswered(attempt.interfaceIndex, target.s_addr, asked);
        answers.append(heard ? LinkAnswer::NoWebServer : attempt.answer);
    }
    return answers;
}

} // namespace netconfig::detail
