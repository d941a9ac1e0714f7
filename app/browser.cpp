#include "browser.h"

namespace maro {

QUrl accessPointUrl(const QString &address) {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address); // QUrl puts an IPv6 host in brackets itself
    url.setPath(QStringLiteral("/"));
    return url;
}

} // namespace maro
