#include "interface_watch.h"

#include <QTimer>
#include <utility>

namespace netconfig::detail {

void watchByPolling(std::function<InterfaceSnapshot()> query, std::chrono::milliseconds interval,
                    QObject *context, std::function<void()> changed) {
    const Host reader{.queryInterfaces = std::move(query), .runCommand = {}, .startCommand = {}};
    auto *timer = new QTimer(context);
    timer->setInterval(interval);
    QObject::connect(
        timer, &QTimer::timeout, timer,
        [reader, changed = std::move(changed), last = getNetInterfacesUnprobed(reader)]() mutable {
            InterfaceLists now = getNetInterfacesUnprobed(reader);
            if (now != last) {
                last = std::move(now);
                changed();
            }
        });
    timer->start();
}

} // namespace netconfig::detail
