#pragma once

// What the access point check and the search ask of each system's sockets: the identity of an
// interface, a connection through it, and its neighbour table. link_probe_linux.cpp and
// link_probe_win32.cpp define them.

#include "native_socket.h"
#include "netconfig.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

// Each system's own address headers; the interface identity is the only type that differs.
#ifdef _WIN32
#include <ws2tcpip.h>
// After winsock2.h (through native_socket.h): iphlpapi.h pulls in windows.h, whose older
// winsock.h would collide.
#include <iphlpapi.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

namespace netconfig::detail {

#ifdef _WIN32
using InterfaceId = NET_LUID;
#else
using InterfaceId = unsigned; // the kernel's interface index
#endif

/// The port of the web server that both the check and the search ask for.
inline constexpr quint16 WEB_PORT = 80;

/// An IPv4 value in the byte order of the system's socket calls.
inline in_addr networkOrder(quint32 address) {
    in_addr result{};
    result.s_addr = htonl(address);
    return result;
}

/// The socket address of an IPv4 value and a port.
inline sockaddr_in socketAddress(quint32 address, quint16 port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr = networkOrder(address);
    result.sin_port = htons(port);
    return result;
}

/// This system's codes for the socket errors that decide what a connection attempt says.
struct SocketErrors {
    int inProgress;
    int refused;
    int noRoute;
    int addressNotAvailable;
};

extern const SocketErrors SOCKET_ERRORS;

/// Where starting a connection stopped: making the socket ready, binding it to the source
/// address, or connecting (which includes a connection that is still under way).
enum class StartStep { Socket, Bind, Connect };

/// How far starting a connection got, and the error code (0 for none) of the step it ended at.
struct StartResult {
    StartStep step;
    int error;
};

/// A connection that one wait saw finish: its place among the sockets waited for, and its
/// error code (0 for none).
struct FinishedConnection {
    std::size_t socket;
    int error;
};

/// This system's identity of the interface netsh knows by interfaceName, if there is one.
std::optional<InterfaceId> findInterface(const QString &interfaceName);

/// Starts a non-blocking connection from local to remote through the interface into socket,
/// and says how far it got.
StartResult startConnection(OwnedSocket &socket, const QString &interfaceName,
                            const sockaddr_in &local, const sockaddr_in &remote);

/// Waits once, up to timeoutMilliseconds, for the connecting sockets: the connections that
/// finished (none when the wait was cut short), or nothing when the wait itself failed.
std::optional<std::vector<FinishedConnection>>
waitForConnections(const std::vector<NativeSocket> &sockets, int timeoutMilliseconds);

/// An address asked on the link of one interface.
struct Neighbour {
    InterfaceId interfaceId;
    in_addr address;
};

/// For each of neighbours, whether the system's neighbour table holds a confirmed link-layer
/// answer from its address on its interface; Linux also holds the answer to having been
/// confirmed within maxAge. One reading of the table for all of them.
std::vector<bool> neighboursAnswered(const std::vector<Neighbour> &neighbours,
                                     std::chrono::milliseconds maxAge);

} // namespace netconfig::detail
