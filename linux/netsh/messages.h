#pragma once

#include "problem.h"

#include <string>

namespace netsh {

// What netsh prints for the failures the Windows network shell words the same way, whichever
// path carried the command out.
constexpr const char *elevation_required =
    "The requested operation requires elevation (Run as administrator).";
constexpr const char *already_exists = "The object already exists.";
constexpr const char *element_not_found = "Element not found.";
constexpr const char *dhcp_already_enabled = "DHCP is already enabled on this interface.";
/// Windows' answer when "set interface" went well.
constexpr const char *set_interface_done = "Ok.";
constexpr const char *invalid_parameter = "The parameter is incorrect.";

/// A failed rtnetlink step: the kernel's refusal for want of privilege in the words above,
/// anything else as what failed and why.
problem netlink_failure(const std::string &what, const problem &error);

} // namespace netsh
