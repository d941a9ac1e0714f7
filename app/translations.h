#pragma once

#include <QString>
#include <QTranslator>

namespace maro {

/// A text of texts.h in the window's language; n, where given, fills in %n and picks the
/// plural form.
QString translated(const char *text, int n = -1);

/// The program's texts and Qt's own in the first of the system's UI languages that the program
/// speaks, installed in the application while this lives. English, the language the texts are
/// written in, and a language the program does not speak leave the window in English.
class Translations {
public:
    /// Needs the QApplication.
    Translations();
    Translations(const Translations &) = delete;
    Translations &operator=(const Translations &) = delete;

    /// The language shown, as QTranslator names it ("de"); empty for English.
    QString language() const;

private:
    QTranslator program_;
    QTranslator qt_;
};

} // namespace maro
