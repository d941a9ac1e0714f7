#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>

namespace netconfig::detail {

/// Raw ARP on one interface's link.
class ArpChannel {
public:
    virtual ~ArpChannel() = default;
    /// Sends a request for address from sender address 0.0.0.0, as a duplicate check does.
    virtual void sendProbe(quint32 address) = 0;
    /// The sender addresses of other hosts' ARP packets received since the last call, as many
    /// as one call takes at most; the rest wait for the next.
    virtual QList<quint32> receivedSenders() = 0;
};

/// Raw ARP on interfaceName's link; nullptr where the platform gives programs no raw packets
/// or the link has no ARP. One definition per platform.
std::unique_ptr<ArpChannel> openArpChannel(const QString &interfaceName);

} // namespace netconfig::detail
