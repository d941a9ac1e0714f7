#include "translations.h"

#include <QCoreApplication>
#include <QLocale>

namespace maro {

namespace {

// Where the build embeds the program's .qm files and the qtbase_*.qm of the same languages.
const QString TRANSLATIONS_DIRECTORY = QStringLiteral(":/i18n");

} // namespace

QString translated(const char *text, int n) {
    // The context that texts.h marks every text with.
    return QCoreApplication::translate("maro", text, nullptr, n);
}

Translations::Translations() {
    // The UI languages in the user's order. QTranslator::load() would skip English, for which
    // there is no file, and take a language the user ranks below it.
    for (const QString &name : QLocale::system().uiLanguages()) {
        const QLocale locale(name);
        if (locale.language() == QLocale::English) {
            return;
        }
        if (program_.load(locale, QStringLiteral("maro"), QStringLiteral("_"),
                          TRANSLATIONS_DIRECTORY)) {
            QCoreApplication::installTranslator(&program_);
            // Qt's own texts, such as a line edit's context menu, in the same language.
            if (qt_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         TRANSLATIONS_DIRECTORY)) {
                QCoreApplication::installTranslator(&qt_);
            }
            return;
        }
    }
}

QString Translations::language() const {
    return program_.language();
}

} // namespace maro
