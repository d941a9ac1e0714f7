#pragma once

#include "problem.h"

#include <chrono>
#include <cstddef>
#include <memory>

struct nl_sock;

namespace netsh {

/// Tells when the kernel adds or removes an IPv4 address of one interface.
class address_events {
public:
    /// Starts listening; what happens from here on counts.
    static result<address_events> watch(int ifindex);

    /// Whether an event for the interface comes within the time; takes every waiting event.
    bool within(std::chrono::milliseconds time);

private:
    struct socket_deleter {
        void operator()(nl_sock *socket) const;
    };
    address_events(int ifindex, nl_sock *socket) : ifindex_(ifindex), socket_(socket) {}

    int ifindex_;
    std::unique_ptr<nl_sock, socket_deleter> socket_;
};

/// Whether the rtnetlink messages of one datagram (aligned as a message header) tell of an IPv4
/// address the interface gained or lost.
bool tells_of_address_change(const void *datagram, std::size_t size, int ifindex);

} // namespace netsh
