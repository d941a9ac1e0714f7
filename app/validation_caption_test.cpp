#include "test_printers.h"
#include "validation.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

// Each text, and whether a local address field takes it.
const std::pair<const char *, bool> LOCAL_ADDRESSES[] = {
    {"192.168.188.250", true},  {"126.255.255.255", true},
    {"128.0.0.0", true},        {"::1", true},
    {"::ffff:127.0.0.1", true}, {"127.0.0.1", false},
    {"127.0.0.2", false},       {"127.255.255.255", false},
    {"300.1.1.1", false},
};

QColor captionColour(const QLabel &caption) {
    return caption.palette().color(QPalette::WindowText);
}

TEST(IsValidLocalAddress, RefusesLoopbackAddressesOnlyThere) {
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    QLabel caption;
    for (const auto &[address, valid] : LOCAL_ADDRESSES) {
        EXPECT_EQ(maro::isValidLocalAddress(address, &caption), valid) << '"' << address << '"';
        EXPECT_EQ(captionColour(caption) == text, valid) << '"' << address << '"';
        // Any other field takes what the parser takes.
        EXPECT_EQ(maro::isValidAddress(address, &caption), maro::isIpAddressText(address))
            << '"' << address << '"';
    }
}

TEST(Validation, ColoursTheCaptionWithThePalettesTextOrTheRefusedColour) {
    const QPalette palette = QApplication::palette();
    const QColor refused = maro::refusedCaptionColour(palette);
    EXPECT_NE(refused, palette.color(QPalette::WindowText));
    QLabel caption;
    EXPECT_FALSE(maro::isValidAddress("300.1.1.1", &caption));
    EXPECT_EQ(captionColour(caption), refused);
    EXPECT_TRUE(maro::isValidAddress("10.0.0.1", &caption));
    EXPECT_EQ(captionColour(caption), palette.color(QPalette::WindowText));
    EXPECT_FALSE(caption.testAttribute(Qt::WA_SetPalette)) << "follows its parent again";
    EXPECT_FALSE(maro::isValidMask("255.0.255.0", &caption));
    EXPECT_EQ(captionColour(caption), refused);
    EXPECT_TRUE(maro::isValidMask("255.255.255.0", &caption));
    EXPECT_EQ(captionColour(caption), palette.color(QPalette::WindowText));
}

/// A palette of a window colour and a text colour, as a theme sets it.
QPalette themePalette(const QColor &window, const QColor &text) {
    QPalette palette(text, window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

struct Theme {
    const char *name;
    QColor window;
    QColor text;
};

void PrintTo(const Theme &theme, std::ostream *os) {
    *os << theme.name;
}

class CaptionOnATheme : public testing::TestWithParam<Theme> {};

// The colour of a caption's text as painted: of its pixels, the one that stands out most from
// the window.
QColor paintedText(const QImage &image, const QColor &window) {
    QColor best = window;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (maro::contrastRatio(pixel, window) > maro::contrastRatio(best, window)) {
                best = pixel;
            }
        }
    }
    return best;
}

TEST_P(CaptionOnATheme, ValidAndRefusedCaptionsStandOutFromTheWindow) {
    const Theme &theme = GetParam();
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_NE(fusion, nullptr);
    QWidget panel;
    panel.setStyle(fusion.get());
    panel.setPalette(themePalette(theme.window, theme.text));
    panel.setAutoFillBackground(true);
    auto *caption = new QLabel(QStringLiteral("Access Point IP:"), &panel);
    caption->setStyle(fusion.get());
    // Large and bold, so that the glyphs' stems are whole pixels of the text colour.
    QFont font = caption->font();
    font.setPixelSize(40);
    font.setBold(true);
    caption->setFont(font);
    caption->adjustSize();
    panel.resize(caption->size());
    for (const bool valid : {true, false}) {
        EXPECT_EQ(maro::isValidAddress(valid ? "192.168.188.253" : "300.168.188.253", caption),
                  valid);
        const QColor painted = paintedText(panel.grab().toImage(), theme.window);
        EXPECT_GE(maro::contrastRatio(painted, theme.window), 4.5)
            << (valid ? "valid: " : "refused: ") << painted.name().toStdString();
        if (valid) {
            EXPECT_EQ(painted.rgb(), theme.text.rgb());
        } else {
            // Red, and told apart from the text colour at a glance.
            EXPECT_GT(painted.red(), painted.green() + 100) << painted.name().toStdString();
            EXPECT_GT(painted.red(), painted.blue() + 100) << painted.name().toStdString();
        }
    }
}

const Theme THEMES[] = {
    {"Light", QColor(0xef, 0xef, 0xef), Qt::black},
    {"Dark", QColor(34, 32, 32), QColor(0xe0, 0xe0, 0xe0)},
    {"HighContrastBlack", Qt::black, Qt::white},
    {"HighContrastWhite", Qt::white, Qt::black},
};

INSTANTIATE_TEST_SUITE_P(Themes, CaptionOnATheme, testing::ValuesIn(THEMES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
