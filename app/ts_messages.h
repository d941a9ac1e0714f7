#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace maro::tests {

/// One text of a .ts file: the English source, whether it takes a count, and its finished
/// translations (two or more for a plural).
struct TsMessage {
    QString source;
    bool numerus = false;
    QStringList translations;
};

/// The texts of the .ts file at path (a resource path such as ":/ts/maro_de.ts"); none when it
/// cannot be read.
QList<TsMessage> tsMessages(const QString &path);

} // namespace maro::tests
