#include "interface_watch.h"
#include "rtnetlink.h"
#include "system_host_platform.h"

#include <QSocketNotifier>
#include <utility>

namespace netconfig::detail {

namespace {

/// Sleeps on the kernel's announcements until it sends some; their content is not needed, as
/// whoever is told reads the interfaces afresh.
class AnnouncementWatch : public QObject {
public:
    AnnouncementWatch(OwnedSocket announcements, std::function<void()> changed, QObject *parent)
        : QObject(parent), announcements_(std::move(announcements)),
          notifier_(announcements_.get(), QSocketNotifier::Read), changed_(std::move(changed)) {
        // A burst is told once, and lost announcements tell no more than those read.
        connect(&notifier_, &QSocketNotifier::activated, this, [this] {
            dropWaiting(announcements_.get());
            changed_();
        });
    }

private:
    OwnedSocket announcements_;
    QSocketNotifier notifier_; ///< after the socket, so that it goes first
    std::function<void()> changed_;
};

} // namespace

// The announcements of IPv4 address and link changes, in the calling thread's network
// namespace; polling where no socket can be had for them.
void watchSystemInterfaces(QObject *context, std::function<void()> changed) {
    OwnedSocket announcements = openRouteAnnouncements(RTMGRP_LINK | RTMGRP_IPV4_IFADDR);
    if (announcements.get() == NO_SOCKET) {
        watchByPolling(querySystemInterfaces, POLL_INTERVAL, context, std::move(changed));
        return;
    }
    new AnnouncementWatch(std::move(announcements), std::move(changed), context);
}

} // namespace netconfig::detail
