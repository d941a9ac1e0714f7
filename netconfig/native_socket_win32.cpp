#include "native_socket.h"

namespace netconfig::detail {

// Winsock for as long as the session lives; WSAStartup counts its callers, so this is harmless
// beside Qt's own.
SocketSession::SocketSession() {
    WSADATA data{};
    started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

SocketSession::~SocketSession() {
    if (started_) {
        ::WSACleanup();
    }
}

void closeSocket(NativeSocket socket) {
    ::closesocket(socket);
}

} // namespace netconfig::detail
