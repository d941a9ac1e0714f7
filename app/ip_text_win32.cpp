#include "ip_text.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace maro {

// inet_pton parses text only, so it needs no WSAStartup.
bool isInetAddressText(const char *text) {
    IN6_ADDR address{}; // room for either family
    return inet_pton(AF_INET, text, &address) == 1 || inet_pton(AF_INET6, text, &address) == 1;
}

} // namespace maro
