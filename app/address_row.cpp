#include "address_row.h"

#include "address_keys.h"
#include "texts.h"
#include "translations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>

namespace maro {

namespace {

// Widths are counted in characters of the widget's own font, as wide as its "0".
constexpr int FIELD_WIDTH = 3;
constexpr int DOT_WIDTH = 1;

// The paddings, in pixels, each kept on both sides of what it names; where two padded widgets
// meet, their paddings add up.
constexpr int CAPTION_PAD_X = 5;
constexpr int FIELD_PAD_X = 1;
constexpr int DOT_PAD_X = 0;
constexpr int ADDRESS_PAD_Y = 10; // every widget of the row

/// An address field: as wide as FIELD_WIDTH characters plus its frame, whatever the style, and
/// no wider when its panel is (a line edit stretches by default).
class OctetField : public QLineEdit {
public:
    explicit OctetField(const QString &text) : QLineEdit(text) {
        setSizePolicy(QSizePolicy::Fixed, sizePolicy().verticalPolicy());
    }

    QSize sizeHint() const override {
        ensurePolished();
        // QLineEdit keeps 2 px between its frame and the text on either side, and needs one
        // more pixel for the cursor after the last digit. Only the frame itself is added: the
        // style's own size for a line edit pads it for a word (27 px more under windowsvista).
        constexpr int innerMargins = 2 * 2 + 1;
        const QMargins margins = textMargins();
        QStyleOptionFrame option;
        initStyleOption(&option);
        const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
        const int width = FIELD_WIDTH * characterWidth(this) + innerMargins + margins.left() +
                          margins.right() + 2 * frame;
        return {width, QLineEdit::sizeHint().height()};
    }

    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

QString AddressRow::fieldName() const {
    QString name = caption->text();
    if (name.endsWith(u':')) {
        name.chop(1);
    }
    // French sets a (non-breaking) space before the colon.
    return name.trimmed();
}

int characterWidth(const QWidget *widget) {
    return widget->fontMetrics().horizontalAdvance(u'0');
}

QString dottedText(const Octets &octets) {
    QStringList parts;
    for (const char *octet : octets) {
        parts.append(QString::fromUtf8(octet));
    }
    return parts.join(u'.');
}

QFrame *createAddressRow(const AddressRowSetup &setup, AddressRow &row) {
    auto *frame = new QFrame;
    frame->setObjectName(QString::fromUtf8(setup.frameName));
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(CAPTION_PAD_X, ADDRESS_PAD_Y, FIELD_PAD_X, ADDRESS_PAD_Y);
    layout->setSpacing(0);

    row.caption = new QLabel(translated(setup.captionText));
    row.caption->setObjectName(QString::fromUtf8(setup.captionName));
    row.caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (setup.captionWidth > 0) {
        row.caption->setMinimumWidth(setup.captionWidth * characterWidth(row.caption));
    }
    layout->addWidget(row.caption);
    layout->addSpacing(CAPTION_PAD_X + FIELD_PAD_X);

    for (int i = 0; i < 4; ++i) {
        auto *field = new OctetField(QString::fromUtf8(setup.defaults.at(i)));
        field->setObjectName(QString::fromUtf8(setup.fieldPrefix) + QString::number(i + 1));
        field->setAlignment(Qt::AlignRight);
        field->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->addWidget(field);
        row.fields.at(i) = field;
        field->setAccessibleName(translated(ACCESSIBLE_ADDRESS_FIELD)
                                     .arg(row.fieldName())
                                     .arg(i + 1)
                                     .arg(row.fields.size()));
        if (i < 3) {
            auto *dot = new QLabel(QStringLiteral("."));
            dot->setObjectName(QString::fromUtf8(setup.dotPrefix) + QString::number(i + 1));
            dot->setAlignment(Qt::AlignCenter);
            dot->setMinimumWidth(DOT_WIDTH * characterWidth(dot));
            layout->addSpacing(FIELD_PAD_X + DOT_PAD_X);
            layout->addWidget(dot);
            layout->addSpacing(DOT_PAD_X + FIELD_PAD_X);
        }
    }
    row.keys = new AddressKeys(row.fields, frame);
    return frame;
}

void AddressRow::setDottedText(const QString &text) const {
    const QStringList parts = text.split(u'.');
    for (qsizetype i = 0; i < qsizetype(fields.size()); ++i) {
        fields.at(i)->setText(parts.value(i));
    }
}

QString AddressRow::dottedText() const {
    QStringList parts;
    for (const QLineEdit *field : fields) {
        parts.append(field->text());
    }
    return parts.join(u'.');
}

} // namespace maro
