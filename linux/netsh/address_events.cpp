#include "address_events.h"

#include <array>
#include <cerrno>
#include <linux/rtnetlink.h>
#include <netlink/errno.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/socket.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>

namespace netsh {

void address_events::socket_deleter::operator()(nl_sock *socket) const {
    nl_socket_free(socket);
}

namespace {

problem watch_failure(int error) {
    return {"Cannot watch the kernel's addresses: " + std::string(nl_geterror(error))};
}

} // namespace

result<address_events> address_events::watch(int ifindex) {
    address_events events(ifindex, nl_socket_alloc());
    if (!events.socket_) {
        return watch_failure(-NLE_NOMEM);
    }
    nl_sock *socket = events.socket_.get();
    // Nothing is asked, so every message is news, never an answer to match.
    nl_socket_disable_seq_check(socket);
    if (const int error = nl_connect(socket, NETLINK_ROUTE); error < 0) {
        return watch_failure(error);
    }
    if (const int error = nl_socket_add_membership(socket, RTNLGRP_IPV4_IFADDR); error < 0) {
        return watch_failure(error);
    }
    if (const int error = nl_socket_set_nonblocking(socket); error < 0) {
        return watch_failure(error);
    }
    return events;
}

bool address_events::within(std::chrono::milliseconds time) {
    const int fd = nl_socket_get_fd(socket_.get());
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(time.count())) <= 0) {
        return false;
    }
    bool seen = false;
    alignas(nlmsghdr) std::array<char, 16384> buffer{};
    for (ssize_t size; (size = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;) {
        seen = tells_of_address_change(buffer.data(), static_cast<std::size_t>(size), ifindex_) ||
               seen;
    }
    // An overrun lost events: count it as one.
    return seen || errno == ENOBUFS;
}

bool tells_of_address_change(const void *datagram, std::size_t size, int ifindex) {
    // libnl walks the messages without writing to them.
    auto *header = static_cast<nlmsghdr *>(const_cast<void *>(datagram));
    for (int remaining = static_cast<int>(size); nlmsg_ok(header, remaining);
         header = nlmsg_next(header, &remaining)) {
        const int type = header->nlmsg_type;
        if ((type == RTM_NEWADDR || type == RTM_DELADDR) &&
            nlmsg_valid_hdr(header, sizeof(ifaddrmsg)) != 0) {
            const auto *change = static_cast<const ifaddrmsg *>(nlmsg_data(header));
            if (change->ifa_family == AF_INET && static_cast<int>(change->ifa_index) == ifindex) {
                return true;
            }
        }
    }
    return false;
}

} // namespace netsh
