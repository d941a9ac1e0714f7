#include "ipv4.h"

#include "messages.h"

#include <algorithm>
#include <arpa/inet.h>

namespace netsh {

std::optional<ipv4_address> parse_ipv4(std::string_view text) {
    // inet_pton reads up to the first NUL, so an embedded one would cut the text short
    // unnoticed.
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string terminated(text);
    in_addr parsed{};
    if (inet_pton(AF_INET, terminated.c_str(), &parsed) != 1) {
        return std::nullopt;
    }
    return ntohl(parsed.s_addr);
}

std::string format_ipv4(ipv4_address address) {
    in_addr raw{};
    raw.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &raw, text, sizeof text);
    return text;
}

std::optional<int> prefix_length_of_mask(ipv4_address mask) {
    const ipv4_address inverted = ~mask;
    // Contiguous ones from the top means the zero bits form a run of ones once inverted.
    if ((inverted & (inverted + 1)) != 0) {
        return std::nullopt;
    }
    return __builtin_popcount(mask);
}

ipv4_address mask_of_prefix(int prefix_length) {
    return prefix_length <= 0 ? 0 : ~ipv4_address{0} << (32 - prefix_length);
}

ipv4_address network_of(ipv4_address address, int prefix_length) {
    return address & mask_of_prefix(prefix_length);
}

bool subnets_overlap(ipv4_address a, int a_prefix_length, ipv4_address b, int b_prefix_length) {
    const int shorter = std::min(a_prefix_length, b_prefix_length);
    return network_of(a, shorter) == network_of(b, shorter);
}

std::optional<ipv4_address> broadcast_of(ipv4_address address, int prefix_length) {
    if (prefix_length >= 31) {
        return std::nullopt;
    }
    return address | ~mask_of_prefix(prefix_length);
}

result<> check_host_address(ipv4_address address, int prefix_length) {
    const auto top_byte = address >> 24;
    if (top_byte == 0 || top_byte >= 224) {
        return problem{format_ipv4(address) + " is not a unicast host address."};
    }
    const std::string subnet =
        format_ipv4(network_of(address, prefix_length)) + "/" + std::to_string(prefix_length);
    if (prefix_length < 31 && address == network_of(address, prefix_length)) {
        return problem{format_ipv4(address) + " is the network address of " + subnet +
                       ", not a host address."};
    }
    if (address == broadcast_of(address, prefix_length)) {
        return problem{format_ipv4(address) + " is the broadcast address of " + subnet +
                       ", not a host address."};
    }
    return {};
}

bool is_loopback(ipv4_address address) {
    return address >> 24 == 127;
}

result<> check_interface_address(ipv4_address address, bool loopback_interface) {
    if (is_loopback(address) && !loopback_interface) {
        return problem{invalid_parameter};
    }
    return {};
}

} // namespace netsh
