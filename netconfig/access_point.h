#pragma once

#include "netconfig.h"

#include <QString>
#include <chrono>

// The check of the way from one interface to the access point's web server.

namespace netconfig {

/// Where the way to the access point ends, in the order the checks run.
enum class ApReach {
    NoAddressInSubnet, ///< the interface holds no address in the access point's subnet
    NoLink,            ///< the interface is not up and running
    NoAnswer,          ///< nothing answers at the address through the interface
    NoWebServer,       ///< something answers, but serves no web page
    Reachable,         ///< a web server answers at the address through the interface
};

struct ApCheck {
    ApReach reach = ApReach::NoAnswer;
    QString subnet; ///< the access point's subnet, as "192.168.188.0/24"
    /// With NoAnswer: another interface through which the address does answer, if any.
    QString answeringInterface;

    friend bool operator==(const ApCheck &, const ApCheck &) = default;
};

/// Checks the way from one interface to the web server at apAddress (IPv4), whose subnet
/// ipMask gives, within limit. Blocks for up to limit; safe to run off the window's thread.
ApCheck checkAccessPoint(const Host &host, const QString &interfaceName, const QString &apAddress,
                         const QString &ipMask, std::chrono::milliseconds limit);

} // namespace netconfig
