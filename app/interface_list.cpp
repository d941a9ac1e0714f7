#include "interface_list.h"

#include "texts.h"
#include "translations.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace maro {

InterfaceList::InterfaceList(const netconfig::InterfaceLists &startup, QWidget *parent)
    : QWidget(parent), names_(startup.interfacesNames), group_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("interfaceSelector"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    for (qsizetype i = 0; i < names_.size(); ++i) {
        auto *entry = new QRadioButton;
        entry->setObjectName(QStringLiteral("radioButton_%1").arg(i + 1));
        entry->setEnabled(startup.interfacesState.at(i));
        group_->addButton(entry, static_cast<int>(i + 1));
        layout->addWidget(entry, 0, Qt::AlignLeft);
        entries_.append(entry);
        dhcp_.append(false);
        showEntry(i, startup.interfacesAddresses.at(i), startup.interfacesDhcp.at(i));
    }
    // The first interface that is up; when none is, the first one shows as selected though it
    // cannot be picked.
    if (!entries_.isEmpty()) {
        const qsizetype firstUp = startup.interfacesState.indexOf(true);
        entries_.at(std::max<qsizetype>(firstUp, 0))->setChecked(true);
    }
}

int InterfaceList::selected() const {
    return std::max(group_->checkedId(), 0);
}

QString InterfaceList::selectedName() const {
    return names_.at(selected() - 1);
}

bool InterfaceList::selectedIsDhcp() const {
    return dhcp_.at(selected() - 1);
}

QStringList InterfaceList::show(const netconfig::InterfaceLists &fresh) {
    // Matched by name: each entry keeps describing the interface it was built for, whatever
    // appeared or vanished before it in the system's list.
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const qsizetype at = fresh.interfacesNames.indexOf(names_.at(i));
        if (at < 0) {
            // Gone, or left without an IPv4 address and without a link: nothing to tell about its
            // state.
            showEntry(i, {}, false);
            continue;
        }
        showEntry(i, fresh.interfacesAddresses.at(at), fresh.interfacesDhcp.at(at));
        entries_.at(i)->setEnabled(fresh.interfacesState.at(at));
    }
    QStringList newcomers;
    for (const QString &name : fresh.interfacesNames) {
        if (!names_.contains(name) && !toldNewcomers_.contains(name)) {
            newcomers.append(name);
            toldNewcomers_.insert(name);
        }
    }
    return newcomers;
}

void InterfaceList::showEntry(qsizetype i, const QStringList &addresses, bool dhcp) {
    // Without an address the entry says so in the addresses' place, "( no IPv4 address yet ) ".
    const QStringList shown =
        addresses.isEmpty() ? QStringList{translated(TEXT_NO_IPV4_ADDRESS)} : addresses;
    entries_.at(i)->setText(names_.at(i) + u' ' + netconfig::infoText(shown, dhcp));
    dhcp_[i] = dhcp;
}

} // namespace maro
