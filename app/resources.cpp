#include "resources.h"

#include <QCoreApplication>
#include <QDir>

namespace maro {

QString resourcePathFor(const QString &executableDirectory, const QString &currentDirectory,
                        const QString &relative_path) {
    // The build says where the package puts its data relative to the executable's directory,
    // and lays out the build tree the same way.
    QDir directory(executableDirectory + QStringLiteral("/" MARO_DATA_DIR_FROM_BIN));
    if (!directory.exists()) {
        directory.setPath(QDir(currentDirectory).absolutePath());
    }
    return QDir::toNativeSeparators(QDir::cleanPath(directory.absoluteFilePath(relative_path)));
}

QString resource_path(const QString &relative_path) {
    return resourcePathFor(QCoreApplication::applicationDirPath(), QDir::currentPath(),
                           relative_path);
}

} // namespace maro
