#include "browser.h"
#include "netconfig.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    // The elevation check comes first: an instance that relaunches itself opens no display.
    return maro::startUp(maro::systemElevation(), [&argc, argv] {
        QApplication application(argc, argv);
        return maro::runWindow(netconfig::systemHost(), maro::openInBrowser);
    });
}
