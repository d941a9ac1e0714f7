#include "address_keys.h"

#include "ipv4_text.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <optional>

namespace maro {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

/// Whether text holds nothing but ASCII digits; true when it is empty.
bool onlyDigits(const QString &text) {
    return std::all_of(text.begin(), text.end(), isAsciiDigit);
}

} // namespace

AddressKeys::AddressKeys(const std::array<QLineEdit *, 4> &fields, QObject *parent)
    : QObject(parent), fields_(fields) {
    for (QLineEdit *field : fields_) {
        field->installEventFilter(this);
        // Text that arrives in one go, from the context menu's paste, a drop or an input
        // method, is looked at once it is in the field.
        connect(field, &QLineEdit::textEdited, this, [this](const QString &text) { spread(text); });
    }
}

bool AddressKeys::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto at = std::find(fields_.begin(), fields_.end(), watched) - fields_.begin();
    if (at == std::ssize(fields_)) {
        return false;
    }
    QLineEdit *field = fields_.at(at);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool last = at == std::ssize(fields_) - 1;

    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        emit entered();
        return true;
    }
    if (key->matches(QKeySequence::Paste)) {
        // The pasted address replaces the whole row, wherever the cursor is.
        return spread(QGuiApplication::clipboard()->text());
    }
    if (key->key() == Qt::Key_Backspace && field->text().isEmpty() && at > 0) {
        QLineEdit *previous = fields_.at(at - 1);
        previous->setFocus(Qt::BacktabFocusReason);
        previous->deselect();
        previous->end(false);
        return true;
    }
    const QString typed = key->text();
    // Only in a field of digits: anything else, an IPv6 text for one, keeps its dots.
    if (typed == u"." && onlyDigits(field->text())) {
        if (!last) {
            moveTo(at + 1);
        }
        return true;
    }
    if (typed.size() == 1 && isAsciiDigit(typed.front()) && !last && field->text().size() == 3 &&
        onlyDigits(field->text()) && !field->hasSelectedText() &&
        field->cursorPosition() == field->text().size()) {
        moveTo(at + 1);
        QKeyEvent moved(key->type(), key->key(), key->modifiers(), typed, key->isAutoRepeat());
        QCoreApplication::sendEvent(fields_.at(at + 1), &moved);
        return true;
    }
    return false;
}

void AddressKeys::moveTo(qsizetype at) {
    QLineEdit *field = fields_.at(at);
    field->setFocus(Qt::TabFocusReason);
    field->selectAll();
}

bool AddressKeys::spread(const QString &text) {
    const std::optional<quint32> address = netconfig::ipv4Value(text.trimmed());
    if (!address) {
        return false;
    }
    const std::array<quint32, 4> octets = netconfig::ipv4Octets(*address);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        fields_.at(i)->setText(QString::number(octets.at(i)));
    }
    QLineEdit *last = fields_.back();
    last->setFocus(Qt::OtherFocusReason);
    last->end(false);
    return true;
}

} // namespace maro
