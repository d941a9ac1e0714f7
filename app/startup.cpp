#include "startup.h"

#include "elevation.h"
#include "mainwindow.h"
#include "resources.h"
#include "texts.h"
#include "translations.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QPixmapCache>

namespace maro {

Elevation systemElevation() {
    return {elevation::isAdmin, elevation::relaunchElevated, elevation::prepareChildSearchPath};
}

int startUp(const Elevation &elevation, const std::function<int()> &runElevated) {
    if (!elevation.isAdmin()) {
        elevation.relaunchElevated();
        return 0;
    }
    elevation.prepareChildSearchPath();
    return runElevated();
}

void emptyPixmapCacheWhileIdle(QObject *context) {
    // The style keeps what it has drawn, a button's face for one, in Qt's pixmap cache, which
    // trims itself on a timer, every 10 to 30 s, for as long as it holds anything: a window
    // sitting still would keep waking until the cache had emptied. Emptied whenever the event
    // loop is about to wait, the cache stops its timer; drawing a button afresh costs its next
    // repaint about a tenth of a millisecond.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     context, [] { QPixmapCache::clear(); });
}

int runWindow(const netconfig::Host &host, const BrowserLauncher &launchBrowser) {
    QApplication::setApplicationName(QString::fromUtf8(TEXT_BASE_NAME));
    // Qt appends the display name to window titles unless a title already ends with it; the
    // title is the class name, so the display name is too.
    QApplication::setApplicationDisplayName(QString::fromUtf8(TEXT_WINDOW_TITLE));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(DESKTOP_FILE_NAME));

    const Translations translations;
    MainWindow window(host, launchBrowser);
    emptyPixmapCacheWhileIdle(&window);
    // Reading the icon file loads Qt's icon plugin and every size the file holds; the window's
    // first paint does not wait for that.
    QObject::connect(&window, &MainWindow::painted, &window, [&window] {
        const QString iconPath = resource_path(QString::fromUtf8(ICO_FILE));
        if (QFileInfo::exists(iconPath)) {
            window.setWindowIcon(QIcon(iconPath));
        }
    });
    window.show();
    return QApplication::exec();
}

} // namespace maro
