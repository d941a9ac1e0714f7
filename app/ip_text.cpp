#include "ip_text.h"

// The same inet_pton, declared by each system's own socket header.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

namespace maro {

// inet_pton parses text only, so on Windows it needs no WSAStartup.
bool isIpv6Text(const QString &text) {
    // The parser reads a C string, which would end early at a NUL inside the text.
    if (text.contains(QChar::Null)) {
        return false;
    }
    in6_addr address{};
    return inet_pton(AF_INET6, text.toUtf8().constData(), &address) == 1;
}

} // namespace maro
