#pragma once

#include <QString>
#include <array>

class QFrame;
class QLabel;
class QLineEdit;
class QWidget;

// A row of the window that holds one dotted address: a caption and four fields.

namespace maro {

class AddressKeys;

/// A row's octets, leftmost field first.
using Octets = std::array<const char *, 4>;

/// The octets joined with dots.
QString dottedText(const Octets &octets);

/// The width of a "0" in the widget's own font, the unit the window's widths are counted in.
int characterWidth(const QWidget *widget);

/// A caption and its four fields, which together hold one dotted address.
struct AddressRow {
    QLabel *caption = nullptr;
    std::array<QLineEdit *, 4> fields{};
    AddressKeys *keys = nullptr; ///< how typing moves through the fields

    QString dottedText() const;
    /// Puts the parts of a dotted address into the fields, one each.
    void setDottedText(const QString &text) const;
    /// The caption as the status line names the field: "Access Point IP:" becomes
    /// "Access Point IP".
    QString fieldName() const;
};

/// The names and texts an address row is built from.
struct AddressRowSetup {
    const char *frameName;
    const char *captionName;
    const char *captionText;
    int captionWidth; ///< in characters; 0 for the text's own width
    const char *fieldPrefix;
    const char *dotPrefix;
    Octets defaults;
};

/// Builds row's widgets after setup, in the frame it returns.
QFrame *createAddressRow(const AddressRowSetup &setup, AddressRow &row);

} // namespace maro
