#pragma once

#include "ipv4.h"
#include "problem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace netsh {

enum class action {
    add_address,
    delete_address,
    set_dhcp,
    show_config,
    set_interface,
    show_interface,
    show_addresses
};

/// One checked request, ready to run.
struct command {
    action what = action::show_config;
    std::string interface_name;
    ipv4_address address = 0; ///< add and delete
    int prefix_length = 0;    ///< add
    bool coexistence = false; ///< set interface: DHCP/static IP coexistence enabled

    bool operator==(const command &) const = default;
};

/// Reads the arguments after the program name; every text is checked before it is used. The
/// problem is one line that tells the user what is wrong with the arguments.
result<command> parse_command_line(const std::vector<std::string> &arguments);

/// A name the kernel could give an interface and that cannot pass for an option.
bool is_valid_interface_name(std::string_view name);

} // namespace netsh
