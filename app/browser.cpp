#include "browser.h"

#include <QDesktopServices>

namespace maro {

QUrl accessPointUrl(const QString &address) {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address); // QUrl puts an IPv6 host in brackets itself
    url.setPath(QStringLiteral("/"));
    return url;
}

bool openInBrowser(const QString &address) {
    return QDesktopServices::openUrl(accessPointUrl(address));
}

} // namespace maro
