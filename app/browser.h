#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace maro {

/// Opens an access point's web page given its bare address; true when a browser was started.
using BrowserLauncher = std::function<bool(const QString &address)>;

/// The access point's web page: http://ADDRESS/, an IPv6 address in brackets.
QUrl accessPointUrl(const QString &address);

/// The browser launcher of the running system: the default browser of the user who started
/// the program, never one running with the elevated instance's rights.
bool openInBrowser(const QString &address);

} // namespace maro
