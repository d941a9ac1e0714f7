#pragma once

// The socket handle of this system, and its owner. Windows' handle is a SOCKET that winsock
// must be started for; Linux's is a file descriptor.

#ifdef _WIN32
#include <winsock2.h>
#endif

namespace netconfig::detail {

#ifdef _WIN32
using NativeSocket = SOCKET;
inline constexpr NativeSocket NO_SOCKET = INVALID_SOCKET;
#else
using NativeSocket = int;
inline constexpr NativeSocket NO_SOCKET = -1;
#endif

/// Keeps this system's sockets usable while it lives; started() says whether they are. One
/// definition per platform.
class SocketSession {
public:
    SocketSession();
    ~SocketSession();
    SocketSession(const SocketSession &) = delete;
    SocketSession &operator=(const SocketSession &) = delete;
    bool started() const { return started_; }

private:
    bool started_ = false;
};

/// Closes socket with the system's own call; one definition per platform.
void closeSocket(NativeSocket socket);

/// One socket, closed with the system's own call when it goes.
class OwnedSocket {
public:
    explicit OwnedSocket(NativeSocket socket) : socket_(socket) {}
    ~OwnedSocket() { reset(NO_SOCKET); }
    OwnedSocket(OwnedSocket &&other) noexcept : socket_(other.socket_) {
        other.socket_ = NO_SOCKET;
    }
    OwnedSocket(const OwnedSocket &) = delete;
    OwnedSocket &operator=(const OwnedSocket &) = delete;
    OwnedSocket &operator=(OwnedSocket &&) = delete;
    NativeSocket get() const { return socket_; }
    /// Closes the socket held, if any, and holds socket instead.
    void reset(NativeSocket socket) {
        if (socket_ != NO_SOCKET) {
            closeSocket(socket_);
        }
        socket_ = socket;
    }

private:
    NativeSocket socket_;
};

} // namespace netconfig::detail
