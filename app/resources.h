#pragma once

#include <QString>

namespace maro {

/// resource_path for a program whose executable lies in executableDirectory, run from
/// currentDirectory: the installed data directory that belongs to that executable when there
/// is one, otherwise (a run from the working tree) currentDirectory made absolute.
QString resourcePathFor(const QString &executableDirectory, const QString &currentDirectory,
                        const QString &relative_path);

/// The path of a shipped image file; whether the file exists is not checked. Needs the
/// QCoreApplication.
QString resource_path(const QString &relative_path);

} // namespace maro
