#include "command_line.h"

#include "problem.h"
#include "text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <net/if.h>
#include <utility>

namespace netsh {

namespace {

constexpr std::string_view general_usage =
    "Usage: netsh interface ip {add address NAME ADDRESS MASK | delete address NAME ADDRESS | "
    "set address NAME dhcp | show config NAME | set interface [interface=]NAME "
    "dhcpstaticipcoexistence=enabled|disabled | show interface [interface=]NAME | "
    "show ipaddresses [interface=]NAME}";

struct grammar_entry {
    std::string_view verb;
    std::string_view object;
    action what;
    std::size_t argument_count; ///< including "interface ip"
    std::string_view usage;
};

constexpr std::array<grammar_entry, 7> grammar = {{
    {"add", "address", action::add_address, 7,
     "Usage: netsh interface ip add address NAME ADDRESS MASK"},
    {"delete", "address", action::delete_address, 6,
     "Usage: netsh interface ip delete address NAME ADDRESS"},
    {"set", "address", action::set_dhcp, 6, "Usage: netsh interface ip set address NAME dhcp"},
    {"show", "config", action::show_config, 5, "Usage: netsh interface ip show config NAME"},
    {"set", "interface", action::set_interface, 6,
     "Usage: netsh interface ip set interface [interface=]NAME "
     "dhcpstaticipcoexistence=enabled|disabled"},
    {"show", "interface", action::show_interface, 5,
     "Usage: netsh interface ip show interface [interface=]NAME"},
    {"show", "ipaddresses", action::show_addresses, 5,
     "Usage: netsh interface ip show ipaddresses [interface=]NAME"},
}};

// netsh reads its keywords without regard to case.
bool is_keyword(std::string_view text, std::string_view keyword) {
    return std::equal(text.begin(), text.end(), keyword.begin(), keyword.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

problem failure(std::string message) {
    return {std::move(message)};
}

std::string joined(const std::vector<std::string> &arguments) {
    std::string text;
    for (const auto &argument : arguments) {
        if (!text.empty()) {
            text += ' ';
        }
        text += printable(argument);
    }
    return text;
}

problem not_found(const std::vector<std::string> &arguments) {
    if (arguments.empty()) {
        return failure(std::string(general_usage));
    }
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "literal" + string.
    std::string message = "The following command was not found: ";
    message += joined(arguments);
    message += ". ";
    message += general_usage;
    return failure(std::move(message));
}

// An argument as netsh reads it: "tag=value", or a value alone in its place.
struct parameter {
    std::string_view tag; ///< empty for a value in its place
    std::string_view value;
};

parameter parameter_of(std::string_view argument) {
    const auto equals = argument.find('=');
    if (equals == std::string_view::npos) {
        return {{}, argument};
    }
    return {argument.substr(0, equals), argument.substr(equals + 1)};
}

problem with_usage(std::string message, const grammar_entry &entry) {
    message += ' ';
    message += entry.usage;
    return failure(std::move(message));
}

struct given_parameters {
    std::string_view name;
    std::string_view coexistence; ///< set interface
};

// The parameters of "set interface", "show interface" and "show ipaddresses" as Windows' netsh
// takes them: the interface first in its place or tagged, the setting tagged, tags in any order.
result<given_parameters> read_interface_parameters(const std::vector<std::string> &arguments,
                                                   const grammar_entry &entry) {
    std::optional<std::string_view> name;
    std::optional<std::string_view> coexistence;
    for (std::size_t i = 4; i < arguments.size(); ++i) {
        const parameter next = parameter_of(arguments[i]);
        std::optional<std::string_view> *slot = nullptr;
        if ((next.tag.empty() && i == 4) || is_keyword(next.tag, "interface")) {
            slot = &name;
        } else if (entry.what == action::set_interface &&
                   is_keyword(next.tag, "dhcpstaticipcoexistence")) {
            slot = &coexistence;
        }
        if (slot == nullptr) {
            return with_usage(quoted(arguments[i]) + " is not a parameter this command takes.",
                              entry);
        }
        if (*slot) {
            return with_usage(quoted(next.tag) + " is given twice.", entry);
        }
        *slot = next.value;
    }
    return given_parameters{name.value_or(""), coexistence.value_or("")};
}

result<int> prefix_length_of_mask_text(const std::string &text) {
    const auto mask = parse_ipv4(text);
    if (!mask) {
        return problem{quoted(text) + " is not a valid subnet mask."};
    }
    const auto length = prefix_length_of_mask(*mask);
    if (!length) {
        return problem{quoted(text) +
                       " is not a valid subnet mask: its one bits must be contiguous."};
    }
    if (*length == 0) {
        return problem{quoted(text) +
                       " is not a valid subnet mask: it must have at least one bit set."};
    }
    return *length;
}

} // namespace

bool is_valid_interface_name(std::string_view name) {
    if (name.empty() || name.size() >= IFNAMSIZ || name == "." || name == ".." ||
        name.front() == '-') {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f || c == '/' || c == ':';
    });
}

result<command> parse_command_line(const std::vector<std::string> &arguments) {
    if (arguments.size() < 4 || !is_keyword(arguments[0], "interface") ||
        !(is_keyword(arguments[1], "ip") || is_keyword(arguments[1], "ipv4"))) {
        return not_found(arguments);
    }
    const auto entry = std::find_if(grammar.begin(), grammar.end(), [&](const grammar_entry &e) {
        return is_keyword(arguments[2], e.verb) && is_keyword(arguments[3], e.object);
    });
    if (entry == grammar.end()) {
        return not_found(arguments);
    }
    if (arguments.size() != entry->argument_count) {
        return failure(
            std::string(arguments.size() < entry->argument_count ? "Too few" : "Too many") +
            " arguments. " + std::string(entry->usage));
    }

    command request;
    request.what = entry->what;
    request.interface_name = arguments[4];
    std::string_view coexistence;
    if (request.what == action::set_interface || request.what == action::show_interface ||
        request.what == action::show_addresses) {
        const auto parameters = read_interface_parameters(arguments, *entry);
        if (!parameters) {
            return parameters.error();
        }
        request.interface_name = parameters->name;
        coexistence = parameters->coexistence;
    }
    if (!is_valid_interface_name(request.interface_name)) {
        return failure(quoted(request.interface_name) + " is not a valid interface name.");
    }

    switch (request.what) {
    case action::add_address:
    case action::delete_address: {
        const auto address = parse_ipv4(arguments[5]);
        if (!address) {
            return failure(quoted(arguments[5]) + " is not a valid IPv4 address.");
        }
        request.address = *address;
        if (request.what == action::add_address) {
            const auto prefix_length = prefix_length_of_mask_text(arguments[6]);
            if (!prefix_length) {
                return prefix_length.error();
            }
            request.prefix_length = *prefix_length;
            if (auto usable = check_host_address(request.address, request.prefix_length); !usable) {
                return usable.error();
            }
        }
        break;
    }
    case action::set_dhcp:
        if (!is_keyword(arguments[5], "dhcp")) {
            return failure("Only \"dhcp\" can be set here. " + std::string(entry->usage));
        }
        break;
    case action::set_interface:
        if (is_keyword(coexistence, "enabled") || is_keyword(coexistence, "disabled")) {
            request.coexistence = is_keyword(coexistence, "enabled");
            break;
        }
        return with_usage(quoted(coexistence) +
                              " is not an acceptable value for dhcpstaticipcoexistence.",
                          *entry);
    case action::show_config:
    case action::show_interface:
    case action::show_addresses:
        break;
    }
    return request;
}

} // namespace netsh
