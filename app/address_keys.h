#pragma once

#include <QObject>
#include <array>

class QLineEdit;

namespace maro {

/// Typing in a row of four address fields as in Windows' own IP address fields: a dot, or a
/// digit after three, moves on to the next field; a dotted IPv4 address typed or pasted into
/// any field fills the row; Backspace in an empty field goes back to the end of the previous
/// one; Enter emits entered(). Any other key, and any other text, reaches the fields as usual.
class AddressKeys : public QObject {
    Q_OBJECT

public:
    /// Watches fields, which stay the caller's; the keys live as long as parent.
    AddressKeys(const std::array<QLineEdit *, 4> &fields, QObject *parent);

signals:
    /// Enter or Return was pressed in one of the fields.
    void entered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Puts the cursor into field at, with its text selected so that typing replaces it.
    void moveTo(qsizetype at);
    /// Fills the row with text's parts when text is a dotted IPv4 address; false otherwise.
    bool spread(const QString &text);

    std::array<QLineEdit *, 4> fields_;
};

} // namespace maro
