// netsh's command line, which whoever runs netsh chooses. An input is the arguments after the
// program's name, each ended by a NUL, as /proc/PID/cmdline holds them.

#include "command_line.h"
#include "fuzz_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using fuzz::require;
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> arguments;
    while (!rest.empty()) {
        const auto end = std::min(rest.find('\0'), rest.size());
        arguments.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    const auto parsed = netsh::parse_command_line(arguments);
    if (!parsed) {
        // netsh prints the problem as one line, whatever the arguments held.
        const std::string &message = parsed.error().message;
        require(!message.empty(), "a refusal says why");
        require(std::none_of(message.begin(), message.end(),
                             [](char c) {
                                 const auto byte = static_cast<unsigned char>(c);
                                 return byte < 0x20 || byte == 0x7f;
                             }),
                "a refusal is one printable line");
        return 0;
    }
    require(netsh::is_valid_interface_name(parsed->interface_name),
            "a command names a valid interface");
    require(!parsed->coexistence || parsed->what == netsh::action::set_interface,
            "only set interface carries the coexistence setting");
    if (parsed->what == netsh::action::add_address) {
        require(parsed->prefix_length >= 1 && parsed->prefix_length <= 32,
                "an added address has a prefix length of 1 to 32");
        require(
            static_cast<bool>(netsh::check_host_address(parsed->address, parsed->prefix_length)),
            "an added address is a host address of its subnet");
    }
    return 0;
}
