#include "link_probe.h"

#include <string>
#include <vector>
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h: iphlpapi.h pulls in windows.h, whose older winsock.h would collide.
#include <iphlpapi.h>

namespace netconfig::detail {

namespace {

using Clock = std::chrono::steady_clock;

constexpr u_short WEB_PORT = 80;

/// Winsock for the duration of one probe; WSAStartup counts its callers, so this is harmless
/// beside Qt's own.
class WinsockSession {
public:
    WinsockSession() {
        WSADATA data{};
        started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockSession() {
        if (started_) {
            ::WSACleanup();
        }
    }
    WinsockSession(const WinsockSession &) = delete;
    WinsockSession &operator=(const WinsockSession &) = delete;
    bool started() const { return started_; }

private:
    bool started_ = false;
};

class Socket {
public:
    explicit Socket(SOCKET socket) : socket_(socket) {}
    ~Socket() { reset(INVALID_SOCKET); }
    Socket(Socket &&other) noexcept : socket_(other.socket_) { other.socket_ = INVALID_SOCKET; }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    Socket &operator=(Socket &&) = delete;
    SOCKET get() const { return socket_; }
    void reset(SOCKET socket) {
        if (socket_ != INVALID_SOCKET) {
            ::closesocket(socket_);
        }
        socket_ = socket;
    }

private:
    SOCKET socket_;
};

struct Attempt {
    Socket socket{INVALID_SOCKET};
    NET_LUID interfaceLuid{};
    bool known = false;
    bool pending = false;
    LinkAnswer answer = LinkAnswer::Silent;
};

sockaddr_in socketAddress(IN_ADDR address, u_short port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr = address;
    result.sin_port = ::htons(port);
    return result;
}

LinkAnswer connectOutcome(int error) {
    switch (error) {
    case 0:
        return LinkAnswer::WebServer;
    case WSAECONNREFUSED:
        return LinkAnswer::NoWebServer;
    default:
        return LinkAnswer::Silent;
    }
}

/// Starts a connection to port 80 from the interface's own address. Windows sends only
/// through the interface that holds a socket's source address, so the address is resolved on
/// that link.
Attempt startAttempt(const LinkProbe &probe, IN_ADDR address) {
    Attempt attempt;
    const std::wstring alias = probe.interfaceName.toStdWString();
    IN_ADDR source{};
    attempt.known =
        ::ConvertInterfaceAliasToLuid(alias.c_str(), &attempt.interfaceLuid) == NO_ERROR;
    if (!attempt.known ||
        ::inet_pton(AF_INET, probe.sourceAddress.toLatin1().constData(), &source) != 1) {
        return attempt;
    }
    attempt.socket.reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    const SOCKET socket = attempt.socket.get();
    u_long nonBlocking = 1;
    if (socket == INVALID_SOCKET || ::ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
        return attempt;
    }
    const sockaddr_in local = socketAddress(source, 0);
    const sockaddr_in remote = socketAddress(address, WEB_PORT);
    // A freshly added address stays unusable while Windows checks the link for duplicates.
    if (::bind(socket, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        const int error = ::WSAGetLastError();
        attempt.answer = error == WSAEADDRNOTAVAIL ? LinkAnswer::NotReady : LinkAnswer::Silent;
        return attempt;
    }
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) == 0) {
        attempt.answer = LinkAnswer::WebServer;
        return attempt;
    }
    const int error = ::WSAGetLastError();
    if (error == WSAEWOULDBLOCK) {
        attempt.pending = true;
        return attempt;
    }
    attempt.answer = error == WSAENETUNREACH || error == WSAEADDRNOTAVAIL ? LinkAnswer::NotReady
                                                                          : connectOutcome(error);
    return attempt;
}

/// Whether the system's neighbour table holds a confirmed link-layer answer from address on
/// the interface. SendARP and ResolveIpNetEntry2 would wait out the system's own resolution
/// timeout, which is longer than the whole check may take; the connection attempt has asked
/// already, so the table is only read here. The whole table, since Wine has no single-entry
/// GetIpNetEntry2. Windows keeps an entry reachable for up to about half a minute after its
/// last confirmation, so an access point that vanished as recently as that still counts.
bool neighbourAnswered(const NET_LUID &interfaceLuid, IN_ADDR address) {
    MIB_IPNET_TABLE2 *table = nullptr;
    if (::GetIpNetTable2(AF_INET, &table) != NO_ERROR) {
        return false;
    }
    bool answered = false;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IPNET_ROW2 &row = table->Table[i];
        answered = answered || (row.InterfaceLuid.Value == interfaceLuid.Value &&
                                row.Address.Ipv4.sin_addr.s_addr == address.s_addr &&
                                row.State == NlnsReachable);
    }
    ::FreeMibTable(table);
    return answered;
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

/// Waits for the pending attempts until the first one is decided (unless it failed without an
/// answer, when the others may still name another way), all are decided, or the deadline.
void awaitAttempts(std::vector<Attempt> &attempts, Clock::time_point deadline) {
    for (;;) {
        std::vector<WSAPOLLFD> waiting;
        std::vector<Attempt *> owners;
        for (Attempt &attempt : attempts) {
            if (attempt.pending) {
                waiting.push_back({attempt.socket.get(), POLLWRNORM, 0});
                owners.push_back(&attempt);
            }
        }
        const bool firstDecided =
            !attempts.front().pending && attempts.front().answer != LinkAnswer::Silent;
        const int timeout = millisecondsUntil(deadline);
        if (waiting.empty() || firstDecided || timeout == 0) {
            return;
        }
        const int ready = ::WSAPoll(waiting.data(), static_cast<ULONG>(waiting.size()), timeout);
        if (ready == SOCKET_ERROR) {
            return;
        }
        for (std::size_t i = 0; ready > 0 && i < waiting.size(); ++i) {
            if (waiting[i].revents == 0) {
                continue;
            }
            int error = 0;
            int size = sizeof error;
            ::getsockopt(waiting[i].fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error),
                         &size);
            owners[i]->pending = false;
            owners[i]->answer = connectOutcome(error);
        }
    }
}

} // namespace

QList<LinkAnswer> probeAddress(const QList<LinkProbe> &probes, const QString &address,
                               std::chrono::steady_clock::time_point deadline) {
    const WinsockSession winsock;
    IN_ADDR target{};
    if (probes.isEmpty() || !winsock.started() ||
        ::inet_pton(AF_INET, address.toLatin1().constData(), &target) != 1) {
        return QList<LinkAnswer>(probes.size(), LinkAnswer::Silent);
    }
    std::vector<Attempt> attempts;
    for (const LinkProbe &probe : probes) {
        attempts.push_back(startAttempt(probe, target));
    }
    awaitAttempts(attempts, deadline);
    // Still waiting: port 80 is silent, or Windows is still retrying a refused connection, or
    // the address never answered on the link; the neighbour table tells which.
    QList<LinkAnswer> answers;
    for (const Attempt &attempt : attempts) {
        const bool heard = attempt.answer == LinkAnswer::Silent && attempt.known &&
                           neighbourAnswered(attempt.interfaceLuid, target);
        answers.append(heard ? LinkAnswer::NoWebServer : attempt.answer);
    }
    return answers;
}

} // namespace netconfig::detail
