#pragma once

#include "access_point.h"
#include "netconfig.h"

#include <QString>
#include <QStringList>
#include <optional>

// The status line's sentences that tell of an outcome, in the window's language: each one made
// from the values the outcome holds. The fixed texts are in texts.h.

namespace maro {

/// A failed command's own message on one line, or a note that it gave none.
QString commandMessage(const hostshell::CommandResult &result);

/// What Add IP did to the interface, on one line: the addresses the add cost it are named, and
/// an interface that was on DHCP and had to have its lease put back is static now.
QString addReport(const netconfig::AddOutcome &outcome, const QString &address, const QString &mask,
                  const QString &name, bool wasDhcp);

/// What Delete IP did: result as deleteIpAddress returns it, and whether the interface is on
/// DHCP only again now that the address is gone.
QString deleteReport(const std::optional<hostshell::CommandResult> &result, bool dhcpOnlyAgain,
                     const QString &address, const QString &name);

/// What Set DHCP did: an interface on DHCP that had addresses beside its lease is on DHCP only
/// again once they are gone.
QString dhcpReport(const netconfig::DhcpOutcome &outcome, const QString &name);

/// What the status line says while netsh works on an action.
QString addingText(const QString &address, const QString &mask, const QString &name);
QString deletingText(const QString &address, const QString &name);
QString settingDhcpText(const QString &name);

/// Whether a browser was opened at address.
QString browserText(bool opened, const QString &address);

/// What the check of the way to address through the interface name, and the search after it,
/// came to.
QString reachText(const netconfig::ApOutcome &outcome, const QString &name, const QString &address);

/// Names the interfaces that have appeared since the list was made.
QString newcomersText(const QStringList &names);

/// A field, named by its caption, holds text that it cannot take.
QString invalidAddressText(const QString &field, const QString &text);
QString invalidMaskText(const QString &field, const QString &text);
QString loopbackText(const QString &field, const QString &text);

} // namespace maro
