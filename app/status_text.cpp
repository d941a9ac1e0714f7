#include "status_text.h"

#include "texts.h"
#include "translations.h"

namespace maro {

namespace {

const QString SEPARATOR = QStringLiteral(", ");

/// The search's best find, and how many more it found after it.
QString foundText(const netconfig::ApOutcome &outcome, const QString &address) {
    using Kind = netconfig::ApOutcomeKind;
    const netconfig::ApCandidate &best = outcome.found.first();
    QString text = outcome.kind == Kind::FoundInAnotherInterfacesSubnet
                       ? translated(STATUS_FOUND_IN_ANOTHER_INTERFACES_SUBNET)
                             .arg(address, best.address, best.subnetInterface)
                   : outcome.kind == Kind::FoundInAnotherSubnet
                       ? translated(STATUS_FOUND_IN_ANOTHER_SUBNET)
                             .arg(address, best.address, best.localAddress)
                       : translated(outcome.kind == Kind::FoundWebPage ? STATUS_FOUND_WEB_PAGE
                                                                       : STATUS_FOUND_NO_WEB_PAGE)
                             .arg(address, best.address);
    if (outcome.found.size() > 1) {
        text += u' ' + translated(STATUS_FOUND_MORE, static_cast<int>(outcome.found.size() - 1));
    }
    return text;
}

} // namespace

QString commandMessage(const hostshell::CommandResult &result) {
    const QString message = hostshell::console_text(result.output).simplified();
    return message.isEmpty() ? translated(STATUS_NO_MESSAGE) : message;
}

QString addReport(const netconfig::AddOutcome &outcome, const QString &address, const QString &mask,
                  const QString &name, bool wasDhcp) {
    if (outcome.keptDhcp) {
        return translated(STATUS_ADDED_STAYS_ON_DHCP).arg(address, mask, name);
    }
    if (outcome.lost.isEmpty() && !outcome.dropped.isEmpty() && outcome.result.ok) {
        return translated(STATUS_ADDED_AUTOCONFIGURATION_DROPPED)
            .arg(address, mask, name, outcome.dropped.join(SEPARATOR));
    }
    if (outcome.lost.isEmpty()) {
        return outcome.result.ok ? translated(STATUS_ADDED).arg(address, mask, name)
                                 : translated(STATUS_ADD_FAILED)
                                       .arg(address, mask, name, commandMessage(outcome.result));
    }
    if (!outcome.result.ok) {
        return translated(STATUS_PUT_BACK_FAILED)
            .arg(address, mask, name, outcome.lost.mid(outcome.putBack.size()).join(SEPARATOR),
                 commandMessage(outcome.result));
    }
    return translated(wasDhcp ? STATUS_ADDED_PUT_BACK_OFF_DHCP : STATUS_ADDED_PUT_BACK)
        .arg(address, mask, name, outcome.putBack.join(SEPARATOR));
}

QString deleteReport(const std::optional<hostshell::CommandResult> &result, bool dhcpOnlyAgain,
                     const QString &address, const QString &name) {
    if (!result) {
        return translated(STATUS_DELETE_LAST).arg(address, name);
    }
    if (result->ok) {
        return translated(dhcpOnlyAgain ? STATUS_DELETED_DHCP_ONLY : STATUS_DELETED)
            .arg(address, name);
    }
    return translated(STATUS_DELETE_FAILED).arg(address, name, commandMessage(*result));
}

QString dhcpReport(const netconfig::DhcpOutcome &outcome, const QString &name) {
    if (outcome.besideLease) {
        const QString removed = outcome.removed.join(SEPARATOR);
        if (outcome.result.ok) {
            return translated(STATUS_DHCP_ONLY_AGAIN).arg(name, removed);
        }
        return removed.isEmpty()
                   ? translated(STATUS_DHCP_ONLY_FAILED).arg(name, commandMessage(outcome.result))
                   : translated(STATUS_DHCP_ONLY_PARTLY)
                         .arg(name, removed, commandMessage(outcome.result));
    }
    return outcome.result.ok
               ? translated(STATUS_DHCP_SET).arg(name)
               : translated(STATUS_DHCP_FAILED).arg(name, commandMessage(outcome.result));
}

QString addingText(const QString &address, const QString &mask, const QString &name) {
    return translated(STATUS_ADDING).arg(address, mask, name);
}

QString deletingText(const QString &address, const QString &name) {
    return translated(STATUS_DELETING).arg(address, name);
}

QString settingDhcpText(const QString &name) {
    return translated(STATUS_SETTING_DHCP).arg(name);
}

QString browserText(bool opened, const QString &address) {
    return translated(opened ? STATUS_BROWSER_OPENED : STATUS_BROWSER_FAILED).arg(address);
}

QString reachText(const netconfig::ApOutcome &outcome, const QString &name,
                  const QString &address) {
    switch (outcome.kind) {
    case netconfig::ApOutcomeKind::NoAddressInSubnet:
        return translated(STATUS_REACH_NO_ADDRESS).arg(name, outcome.subnet);
    case netconfig::ApOutcomeKind::NoLink:
        return translated(STATUS_REACH_NO_LINK).arg(name);
    case netconfig::ApOutcomeKind::NoWebServer:
        return translated(STATUS_REACH_NO_WEB_SERVER).arg(address, name);
    case netconfig::ApOutcomeKind::Reachable:
        return translated(STATUS_REACH_OK).arg(address, name);
    case netconfig::ApOutcomeKind::AnswersElsewhere:
        return translated(STATUS_REACH_ANSWERS_ELSEWHERE)
            .arg(address, name, outcome.answeringInterface);
    case netconfig::ApOutcomeKind::NoAnswer:
        return translated(STATUS_REACH_NO_ANSWER).arg(address, name);
    case netconfig::ApOutcomeKind::FoundWebPage:
    case netconfig::ApOutcomeKind::FoundNoWebPage:
    case netconfig::ApOutcomeKind::FoundInAnotherSubnet:
    case netconfig::ApOutcomeKind::FoundInAnotherInterfacesSubnet:
        break;
    }
    return foundText(outcome, address);
}

QString newcomersText(const QStringList &names) {
    return translated(names.size() == 1 ? STATUS_NEW_INTERFACE : STATUS_NEW_INTERFACES)
        .arg(names.join(SEPARATOR));
}

QString invalidAddressText(const QString &field, const QString &text) {
    return translated(STATUS_INVALID_ADDRESS).arg(field, text);
}

QString invalidMaskText(const QString &field, const QString &text) {
    return translated(STATUS_INVALID_MASK).arg(field, text);
}

QString loopbackText(const QString &field, const QString &text) {
    return translated(STATUS_LOOPBACK_ADDRESS).arg(field, text);
}

} // namespace maro
