#pragma once

#include "netconfig.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QRadioButton;

namespace maro {

/// The window's list of interfaces: one entry each, made once from the start-up reading, which
/// maps the selection to an interface for the whole run. Each entry shows its interface's
/// addresses and DHCP mark as the last reading found them, and can be picked while the
/// interface is up.
class InterfaceList : public QWidget {
    Q_OBJECT

public:
    explicit InterfaceList(const netconfig::InterfaceLists &startup, QWidget *parent = nullptr);

    /// The 1-based position of the chosen entry, 0 when the list is empty.
    int selected() const;
    /// The chosen entry's interface; only while there is one.
    QString selectedName() const;
    /// Whether the chosen entry's interface is on DHCP, as the last reading found it.
    bool selectedIsDhcp() const;

    /// Rewrites each entry for its own interface from a fresh reading. Returns the interfaces
    /// without an entry that no earlier reading has returned.
    QStringList show(const netconfig::InterfaceLists &fresh);

private:
    /// Shows the entry at i as its interface with these addresses and DHCP flag.
    void showEntry(qsizetype i, const QStringList &addresses, bool dhcp);

    QStringList names_; ///< the start-up names, one per entry
    QList<QRadioButton *> entries_;
    QList<bool> dhcp_; ///< each entry's DHCP flag, as its text shows it
    QButtonGroup *group_ = nullptr;
    QSet<QString> toldNewcomers_; ///< interfaces without an entry returned so far
};

} // namespace maro
