#include "rtnetlink.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <vector>

namespace netconfig::detail {

namespace {

OwnedSocket openRouteSocket(int flags) {
    return OwnedSocket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | flags, NETLINK_ROUTE));
}

} // namespace

OwnedSocket openRouteRequests() {
    return openRouteSocket(0);
}

OwnedSocket openRouteAnnouncements(unsigned groups) {
    OwnedSocket announcements = openRouteSocket(SOCK_NONBLOCK);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = groups;
    if (announcements.get() != NO_SOCKET &&
        ::bind(announcements.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) !=
            0) {
        announcements.reset(NO_SOCKET);
    }
    return announcements;
}

bool requestDump(NativeSocket socket, std::uint16_t type, std::span<const std::byte> request) {
    std::vector<std::byte> message(NLMSG_LENGTH(request.size()));
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(message.size());
    header.nlmsg_type = type;
    header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    std::memcpy(message.data(), &header, sizeof header);
    std::memcpy(message.data() + NLMSG_HDRLEN, request.data(), request.size());
    return ::send(socket, message.data(), message.size(), 0) >= 0;
}

std::optional<std::span<const char>> receiveBatch(NativeSocket socket, std::span<char> buffer) {
    const ssize_t received = ::recv(socket, buffer.data(), buffer.size(), 0);
    if (received <= 0) {
        return std::nullopt;
    }
    return buffer.first(static_cast<std::size_t>(received));
}

// A signal (EINTR) only cuts a receive short, and ENOBUFS says that the kernel dropped
// announcements for want of room: the next receive goes on with those it kept.
void dropWaiting(NativeSocket socket) {
    char message[4096];
    while (::recv(socket, message, sizeof message, 0) >= 0 || errno == EINTR || errno == ENOBUFS) {
    }
}

} // namespace netconfig::detail
