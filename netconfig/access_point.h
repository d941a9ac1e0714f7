#pragma once

#include "netconfig.h"

#include <QList>
#include <QString>
#include <chrono>
#include <stop_token>

// The check of the way from one interface to the access point's web server, and Connect to
// AP's rule of when the link is searched after it.

namespace netconfig {

/// Every way Connect to AP's check, and the search after it, can end.
enum class ApOutcomeKind {
    NoAddressInSubnet,    ///< the interface holds no address in the access point's subnet
    NoLink,               ///< the interface is not up and running
    NoWebServer,          ///< something answers, but serves no web page
    Reachable,            ///< a web server answers at the address through the interface
    AnswersElsewhere,     ///< nothing answers through the interface, but through another one
    NoAnswer,             ///< nothing answers on any interface, and the search found nothing
    FoundWebPage,         ///< the search's best find serves a web page, in the interface's subnet
    FoundNoWebPage,       ///< the best find answers in the interface's subnet, without a web page
    FoundInAnotherSubnet, ///< the best find lies outside the interface's subnets
    FoundInAnotherInterfacesSubnet, ///< the best find lies in another interface's subnet
};

/// What Connect to AP found, with what the window says and fills in from it.
struct ApOutcome {
    ApOutcomeKind kind = ApOutcomeKind::NoAnswer;
    QString subnet; ///< the access point's subnet, as "192.168.188.0/24"
    /// With AnswersElsewhere: the interface through which the address answers.
    QString answeringInterface = {};
    /// With the Found kinds: what the search found, best first.
    QList<ApCandidate> found = {};

    friend bool operator==(const ApOutcome &, const ApOutcome &) = default;
};

/// Checks the way from one interface to the web server at apAddress (IPv4), whose subnet
/// ipMask gives, within limit: one of the kinds up to NoAnswer, in the order the checks run.
/// Blocks for up to limit; safe to run off the window's thread.
ApOutcome checkAccessPoint(const Host &host, const QString &interfaceName, const QString &apAddress,
                           const QString &ipMask, std::chrono::milliseconds limit);

/// Checks the way as checkAccessPoint does, within checkLimit; only where nothing answers on
/// any interface is the interface's link then searched, within searchBudget, unless stop is
/// requested first. Blocks meanwhile; safe to run off the window's thread.
ApOutcome connectOutcome(const Host &host, const QString &interfaceName, const QString &apAddress,
                         const QString &ipMask, std::chrono::milliseconds checkLimit,
                         std::chrono::milliseconds searchBudget, std::stop_token stop);

} // namespace netconfig
