#include "address_keys.h"
#include "test_printers.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <array>
#include <gtest/gtest.h>

namespace {

/// One row of four fields holding 255.255.255.0, with the keys watching them.
class AddressKeysTest : public testing::Test {
protected:
    void SetUp() override {
        auto *layout = new QHBoxLayout(&row);
        for (qsizetype i = 0; i < std::ssize(fields); ++i) {
            fields.at(i) = new QLineEdit(START.at(i));
            layout->addWidget(fields.at(i));
        }
        keys = new maro::AddressKeys(fields, &row);
        row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    }

    /// Puts the cursor into field (1-based) with its text selected, as a click and Ctrl+A do.
    void select(int field) {
        QLineEdit *edit = fields.at(field - 1);
        edit->setFocus();
        edit->selectAll();
    }

    /// Types text one key at a time, each into whichever field has the cursor then, as a
    /// keyboard does; '\b' is Backspace.
    void type(const QString &text) {
        for (const QChar c : text) {
            QWidget *focus = row.focusWidget();
            ASSERT_NE(focus, nullptr);
            if (c == u'\b') {
                QTest::keyClick(focus, Qt::Key_Backspace);
            } else {
                QTest::keyClick(focus, c.toLatin1());
            }
        }
    }

    QStringList texts() const {
        QStringList result;
        for (const QLineEdit *field : fields) {
            result.append(field->text());
        }
        return result;
    }

    /// The 1-based field with the cursor, 0 for none.
    int focused() const {
        return int(std::find(fields.begin(), fields.end(), row.focusWidget()) - fields.begin()) + 1;
    }

    const QStringList START = {"255", "255", "255", "0"};
    QWidget row;
    std::array<QLineEdit *, 4> fields{};
    maro::AddressKeys *keys = nullptr;
};

struct Typing {
    const char *name;
    int field; ///< selected first, 1-based
    QString keys;
    QStringList texts;
    int focused; ///< where the cursor ends
};

void PrintTo(const Typing &c, std::ostream *os) {
    *os << c.name;
}

const Typing TYPINGS[] = {
    {"DotsMoveOn", 1, "10.0.0.5", {"10", "0", "0", "5"}, 4},
    {"ThreeDigitsMoveOn", 1, "192168188250", {"192", "168", "188", "250"}, 4},
    {"ADotInTheLastFieldDoesNothing", 3, "1.2.3.4", {"255", "255", "1", "234"}, 4},
    {"ADotOnAnEmptyFieldMovesOn", 1, "\b.7", {"", "7", "255", "0"}, 2},
    {"ADigitAfterThreeInTheLastFieldStays", 4, "1234", {"255", "255", "255", "1234"}, 4},
    {"LettersKeepTheirDots", 1, "ab.c", {"ab.c", "255", "255", "0"}, 1},
    {"AnIpv6TextKeepsItsDots", 1, "::ffff:1.2", {"::ffff:1.2", "255", "255", "0"}, 1},
    {"BackspaceInAnEmptyFieldGoesBack", 3, "\b\b\b", {"255", "25", "", "0"}, 2},
    {"BackspaceInTheFirstFieldStays", 1, "\b\b", {"", "255", "255", "0"}, 1},
};

class Typings : public AddressKeysTest, public testing::WithParamInterface<Typing> {};

TEST_P(Typings, MoveThroughTheRowAsWindowsFieldsDo) {
    const Typing &c = GetParam();
    select(c.field);
    type(c.keys);
    EXPECT_EQ(texts(), c.texts);
    EXPECT_EQ(focused(), c.focused);
}

INSTANTIATE_TEST_SUITE_P(Keys, Typings, testing::ValuesIn(TYPINGS),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AddressKeysTest, AMovedOnFieldIsSelectedSoTypingReplacesIt) {
    select(1);
    type("1.");
    EXPECT_EQ(fields.at(1)->selectedText(), "255");
    type("9");
    EXPECT_EQ(texts(), (QStringList{"1", "9", "255", "0"}));
}

struct Paste {
    const char *name;
    QString clipboard;
    QStringList texts;
};

void PrintTo(const Paste &c, std::ostream *os) {
    *os << c.name;
}

const Paste PASTES[] = {
    {"AnAddressFillsTheRow", "192.168.1.20", {"192", "168", "1", "20"}},
    {"AroundBlanksAreLeftOut", " 10.0.0.5\n", {"10", "0", "0", "5"}},
    {"FourDigitsStayAsSuch", "1234", {"255", "255", "1234", "0"}},
    {"AnIpv6AddressStaysInItsField", "::ffff:1.2.3.4", {"255", "255", "::ffff:1.2.3.4", "0"}},
    {"ThreePartsStayInTheirField", "1.2.3", {"255", "255", "1.2.3", "0"}},
};

class Pastes : public AddressKeysTest, public testing::WithParamInterface<Paste> {};

TEST_P(Pastes, IntoTheThirdField) {
    const Paste &c = GetParam();
    QApplication::clipboard()->setText(c.clipboard);
    select(3);
    QTest::keySequence(fields.at(2), QKeySequence::Paste);
    EXPECT_EQ(texts(), c.texts);
}

INSTANTIATE_TEST_SUITE_P(Clipboard, Pastes, testing::ValuesIn(PASTES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AddressKeysTest, AnAddressArrivingInOneGoFillsTheRow) {
    // As an input method or a drop puts it into a field: one edit, not key by key.
    select(2);
    fields.at(1)->insert("172.16.0.9");
    EXPECT_EQ(texts(), (QStringList{"172", "16", "0", "9"}));
    EXPECT_EQ(focused(), 4);
}

TEST_F(AddressKeysTest, EnterInAnyFieldIsReportedOnce) {
    QSignalSpy entered(keys, &maro::AddressKeys::entered);
    for (QLineEdit *field : fields) {
        QTest::keyClick(field, Qt::Key_Return);
    }
    QTest::keyClick(fields.at(0), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(entered.count(), 5);
    EXPECT_EQ(texts(), START);
}

} // namespace
