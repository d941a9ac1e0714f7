#include "interface_watch.h"
#include "system_host_platform.h"

#include <QMetaObject>
#include <utility>
#include <winsock2.h>
// Then its address types, which iphlpapi.h needs to declare the notifications.
#include <ws2tcpip.h>
// Last: it pulls in windows.h, whose older winsock.h would collide with winsock2.h.
#include <iphlpapi.h>

namespace netconfig::detail {

namespace {

/// IP Helper's notifications of IPv4 address and interface changes. They arrive on a thread of
/// the system's pool and are passed on to the watch's own thread.
class NotificationWatch : public QObject {
public:
    NotificationWatch(std::function<void()> changed, QObject *parent)
        : QObject(parent), changed_(std::move(changed)) {
        // Wine answers NO_ERROR to both without registering anything, and gives no handle.
        if (::NotifyUnicastIpAddressChange(AF_INET, onAddressChange, this, FALSE, &addresses_) !=
                NO_ERROR ||
            ::NotifyIpInterfaceChange(AF_INET, onInterfaceChange, this, FALSE, &interfaces_) !=
                NO_ERROR) {
            cancel();
        }
    }
    ~NotificationWatch() override { cancel(); }
    NotificationWatch(const NotificationWatch &) = delete;
    NotificationWatch &operator=(const NotificationWatch &) = delete;

    /// Whether both notifications will arrive.
    bool registered() const { return addresses_ != nullptr && interfaces_ != nullptr; }

private:
    static void CALLBACK onAddressChange(void *watch, MIB_UNICASTIPADDRESS_ROW *,
                                         MIB_NOTIFICATION_TYPE) {
        static_cast<NotificationWatch *>(watch)->announce();
    }
    static void CALLBACK onInterfaceChange(void *watch, MIB_IPINTERFACE_ROW *,
                                           MIB_NOTIFICATION_TYPE) {
        static_cast<NotificationWatch *>(watch)->announce();
    }

    void announce() {
        QMetaObject::invokeMethod(
            this, [this] { changed_(); }, Qt::QueuedConnection);
    }

    // CancelMibChangeNotify2 waits for a notification under way, so none reaches a watch that
    // is gone; what one has queued goes with the watch.
    void cancel() {
        for (HANDLE *handle : {&addresses_, &interfaces_}) {
            if (*handle != nullptr) {
                ::CancelMibChangeNotify2(*handle);
                *handle = nullptr;
            }
        }
    }

    std::function<void()> changed_;
    HANDLE addresses_ = nullptr;
    HANDLE interfaces_ = nullptr;
};

} // namespace

void watchSystemInterfaces(QObject *context, std::function<void()> changed) {
    auto *watch = new NotificationWatch(changed, context);
    if (!watch->registered()) {
        delete watch;
        watchByPolling(querySystemInterfaces, POLL_INTERVAL, context, std::move(changed));
    }
}

} // namespace netconfig::detail
