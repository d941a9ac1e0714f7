#pragma once

// netconfig's one way into the kernel's rtnetlink, for Linux's probe and watch: the socket, a
// dump request, one batch received, and the walk over a batch's messages and their attributes.

#include "native_socket.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <optional>
#include <span>

namespace netconfig::detail {

/// A blocking rtnetlink socket in the calling thread's network namespace, for requests and
/// their answers; it holds NO_SOCKET when none can be had.
OwnedSocket openRouteRequests();

/// A non-blocking rtnetlink socket in the calling thread's network namespace, on the kernel's
/// announcements of groups (RTMGRP_*); it holds NO_SOCKET when none can be had.
OwnedSocket openRouteAnnouncements(unsigned groups);

/// Asks on socket for a dump of one of the kernel's tables: type names it (RTM_GETNEIGH, ...),
/// and request is the table's own header that follows the netlink one (an ndmsg for the
/// neighbours), with the family asked for. False when it could not be sent.
bool requestDump(NativeSocket socket, std::uint16_t type, std::span<const std::byte> request);

/// Receives one batch of messages into buffer, as one receive gives it: the bytes received,
/// or nullopt when nothing could be received.
std::optional<std::span<const char>> receiveBatch(NativeSocket socket, std::span<char> buffer);

/// Reads and drops every batch waiting on socket, a non-blocking one. Announcements the kernel
/// could not queue (ENOBUFS) count as read.
void dropWaiting(NativeSocket socket);

/// Calls visit(message) for each whole message of a batch, in order, while it returns true.
template <typename Visit> void forEachMessage(std::span<const char> batch, Visit visit) {
    std::size_t offset = 0;
    while (batch.size() - offset >= sizeof(nlmsghdr)) {
        const auto *header = reinterpret_cast<const nlmsghdr *>(batch.data() + offset);
        if (header->nlmsg_len < sizeof(nlmsghdr) || header->nlmsg_len > batch.size() - offset ||
            !visit(*header)) {
            return;
        }
        offset = std::min(batch.size(), offset + NLMSG_ALIGN(header->nlmsg_len));
    }
}

/// Calls visit(attribute) for each attribute that follows a message's fixed part of fixedSize
/// bytes.
template <typename Visit>
void forEachAttribute(const nlmsghdr &header, std::size_t fixedSize, Visit visit) {
    int left = static_cast<int>(NLMSG_PAYLOAD(&header, fixedSize));
    for (auto *attribute = reinterpret_cast<const rtattr *>(
             static_cast<const char *>(NLMSG_DATA(&header)) + NLMSG_ALIGN(fixedSize));
         RTA_OK(attribute, left); attribute = RTA_NEXT(attribute, left)) {
        visit(*attribute);
    }
}

} // namespace netconfig::detail
