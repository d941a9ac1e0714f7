#include "interface_watch.h"
#include "native_socket.h"
#include "system_host_platform.h"

#include <QSocketNotifier>
#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <utility>

namespace netconfig::detail {

namespace {

/// A socket on the kernel's announcements of IPv4 address and link changes, in the calling
/// thread's network namespace; it holds NO_SOCKET when none can be had.
OwnedSocket openAnnouncements() {
    OwnedSocket announcements(
        ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE));
    sockaddr_nl groups{};
    groups.nl_family = AF_NETLINK;
    groups.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (announcements.get() != NO_SOCKET &&
        ::bind(announcements.get(), reinterpret_cast<const sockaddr *>(&groups), sizeof groups) !=
            0) {
        announcements.reset(NO_SOCKET);
    }
    return announcements;
}

/// Sleeps on the announcements until the kernel sends some; their content is not needed, as
/// whoever is told reads the interfaces afresh.
class AnnouncementWatch : public QObject {
public:
    AnnouncementWatch(OwnedSocket announcements, std::function<void()> changed, QObject *parent)
        : QObject(parent), announcements_(std::move(announcements)),
          notifier_(announcements_.get(), QSocketNotifier::Read), changed_(std::move(changed)) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] {
            drain();
            changed_();
        });
    }

private:
    void drain() {
        // A burst is told once. ENOBUFS says announcements were lost, which tells no more than
        // those read.
        char message[4096];
        while (::recv(announcements_.get(), message, sizeof message, 0) >= 0 || errno == EINTR ||
               errno == ENOBUFS) {
        }
    }

    OwnedSocket announcements_;
    QSocketNotifier notifier_; ///< after the socket, so that it goes first
    std::function<void()> changed_;
};

} // namespace

void watchSystemInterfaces(QObject *context, std::function<void()> changed) {
    OwnedSocket announcements = openAnnouncements();
    if (announcements.get() == NO_SOCKET) {
        watchByPolling(querySystemInterfaces, POLL_INTERVAL, context, std::move(changed));
        return;
    }
    new AnnouncementWatch(std::move(announcements), std::move(changed), context);
}

} // namespace netconfig::detail
