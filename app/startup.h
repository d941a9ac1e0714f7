#pragma once

#include "browser.h"
#include "netconfig.h"

#include <functional>

class QObject;

namespace maro {

/// The elevation check and request start-up relies on, and what the elevated instance does to
/// its own process before the window opens; tests pass fakes.
struct Elevation {
    std::function<bool()> isAdmin;
    std::function<void()> relaunchElevated;
    std::function<void()> prepareChildSearchPath;
};

/// This system's elevation check and request.
Elevation systemElevation();

/// Start-up: without administrator rights, asks for an elevated instance and returns 0 without
/// opening anything; with them, prepares the children's search path and returns what
/// runElevated returns.
int startUp(const Elevation &elevation, const std::function<int()> &runElevated);

/// Empties Qt's pixmap cache each time the event loop is about to wait, for as long as
/// context lives, so that a window sitting still does not keep waking for the cache's timer.
void emptyPixmapCacheWhileIdle(QObject *context);

/// The elevated program: names the application, opens the window in the system's UI language
/// with its icon, keeps the pixmap cache empty while idle and runs the event loop until the window
/// is closed. Needs the QApplication.
int runWindow(const netconfig::Host &host, const BrowserLauncher &launchBrowser);

} // namespace maro
