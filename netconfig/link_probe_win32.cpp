#include "link_probe_platform.h"

#include <string>

namespace netconfig::detail {

// A non-blocking connection under way reports WSAEWOULDBLOCK, not WSAEINPROGRESS.
const SocketErrors SOCKET_ERRORS{.inProgress = WSAEWOULDBLOCK,
                                 .refused = WSAECONNREFUSED,
                                 .noRoute = WSAENETUNREACH,
                                 .addressNotAvailable = WSAEADDRNOTAVAIL};

std::optional<InterfaceId> findInterface(const QString &interfaceName) {
    const std::wstring alias = interfaceName.toStdWString();
    NET_LUID luid{};
    if (::ConvertInterfaceAliasToLuid(alias.c_str(), &luid) != NO_ERROR) {
        return std::nullopt;
    }
    return luid;
}

// Windows sends only through the interface that holds a socket's source address, so the
// address is resolved on that link without naming the interface.
StartResult startConnection(OwnedSocket &socket, const QString &, const sockaddr_in &local,
                            const sockaddr_in &remote) {
    socket.reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    u_long nonBlocking = 1;
    if (socket.get() == INVALID_SOCKET || ::ioctlsocket(socket.get(), FIONBIO, &nonBlocking) != 0) {
        return {StartStep::Socket, 0};
    }
    // A freshly added address stays unusable while Windows checks the link for duplicates.
    if (::bind(socket.get(), reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        return {StartStep::Bind, ::WSAGetLastError()};
    }
    const bool connected =
        ::connect(socket.get(), reinterpret_cast<const sockaddr *>(&remote), sizeof remote) == 0;
    return {StartStep::Connect, connected ? 0 : ::WSAGetLastError()};
}

std::optional<std::vector<FinishedConnection>>
waitForConnections(const std::vector<NativeSocket> &sockets, int timeoutMilliseconds) {
    std::vector<WSAPOLLFD> waiting;
    for (const NativeSocket socket : sockets) {
        waiting.push_back({socket, POLLWRNORM, 0});
    }
    if (::WSAPoll(waiting.data(), static_cast<ULONG>(waiting.size()), timeoutMilliseconds) ==
        SOCKET_ERROR) {
        return std::nullopt;
    }
    std::vector<FinishedConnection> finished;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (waiting[i].revents != 0) {
            int error = 0;
            int size = sizeof error;
            ::getsockopt(waiting[i].fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error),
                         &size);
            finished.push_back({i, error});
        }
    }
    return finished;
}

// SendARP and ResolveIpNetEntry2 would wait out the system's own resolution timeout, which is
// longer than the whole check may take; the connection attempt has asked already, so the table
// is only read here. The whole table, once for every address asked (Wine takes tens of
// milliseconds to read it), since Wine has no single-entry GetIpNetEntry2. No age
// is asked of an entry: Windows keeps it reachable for up to about half a minute after its last
// confirmation, so an access point that vanished as recently as that still counts.
std::vector<bool> neighboursAnswered(const std::vector<Neighbour> &neighbours,
                                     std::chrono::milliseconds) {
    std::vector<bool> answered(neighbours.size(), false);
    MIB_IPNET_TABLE2 *table = nullptr;
    if (neighbours.empty() || ::GetIpNetTable2(AF_INET, &table) != NO_ERROR) {
        return answered;
    }
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IPNET_ROW2 &row = table->Table[i];
        for (std::size_t n = 0; n < neighbours.size(); ++n) {
            answered[n] =
                answered[n] || (row.InterfaceLuid.Value == neighbours[n].interfaceId.Value &&
                                row.Address.Ipv4.sin_addr.s_addr == neighbours[n].address.s_addr &&
                                row.State == NlnsReachable);
        }
    }
    ::FreeMibTable(table);
    return answered;
}

} // namespace netconfig::detail
