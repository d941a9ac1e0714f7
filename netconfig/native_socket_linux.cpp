#include "native_socket.h"

#include <unistd.h>

namespace netconfig::detail {

// Linux sockets need nothing started first.
SocketSession::SocketSession() : started_(true) {}

SocketSession::~SocketSession() = default;

void closeSocket(NativeSocket socket) {
    ::close(socket);
}

} // namespace netconfig::detail
