#include "ip_text.h"

#include <arpa/inet.h>

namespace maro {

bool isInetAddressText(const char *text) {
    in6_addr address{}; // room for either family
    return inet_pton(AF_INET, text, &address) == 1 || inet_pton(AF_INET6, text, &address) == 1;
}

} // namespace maro
