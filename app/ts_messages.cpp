#include "ts_messages.h"

#include <QFile>
#include <QXmlStreamReader>

namespace maro::tests {

QList<TsMessage> tsMessages(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QList<TsMessage> messages;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (reader.name() == u"message") {
            messages.append(TsMessage{});
            messages.last().numerus =
                reader.attributes().value(QStringLiteral("numerus")) == u"yes";
        } else if (reader.name() == u"source") {
            messages.last().source = reader.readElementText();
        } else if ((reader.name() == u"translation" && !messages.last().numerus) ||
                   reader.name() == u"numerusform") {
            // An unfinished translation is left out, as lrelease leaves it out.
            const bool unfinished =
                reader.attributes().value(QStringLiteral("type")) == u"unfinished";
            const QString text = reader.readElementText();
            if (!unfinished && !text.isEmpty()) {
                messages.last().translations.append(text);
            }
        }
    }
    return messages;
}

} // namespace maro::tests
