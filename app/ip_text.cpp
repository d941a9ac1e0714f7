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
bool isInetAddressText(const char *text) {
    in6_addr address{}; // room for either family
    return inet_pton(AF_INET, text, &address) == 1 || inet_pton(AF_INET6, text, &address) == 1;
}

} // namespace maro
