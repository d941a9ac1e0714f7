#include "test_printers.h"
#include "validation.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <gtest/gtest.h>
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

TEST(IsValidLocalAddress, RefusesLoopbackAddressesOnlyThere) {
    QLabel caption;
    for (const auto &[text, valid] : LOCAL_ADDRESSES) {
        EXPECT_EQ(maro::isValidLocalAddress(text, &caption), valid) << '"' << text << '"';
        EXPECT_EQ(caption.palette().color(QPalette::WindowText),
                  QColor(valid ? Qt::black : Qt::red))
            << '"' << text << '"';
        // Any other field takes what the parser takes.
        EXPECT_EQ(maro::isValidAddress(text, &caption), maro::isIpAddressText(text))
            << '"' << text << '"';
    }
}

TEST(Validation, ColoursTheCaptionBlackOrRed) {
    QLabel caption;
    EXPECT_FALSE(maro::isValidAddress("300.1.1.1", &caption));
    EXPECT_EQ(caption.palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(maro::isValidAddress("10.0.0.1", &caption));
    EXPECT_EQ(caption.palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_FALSE(maro::isValidMask("255.0.255.0", &caption));
    EXPECT_EQ(caption.palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(maro::isValidMask("255.255.255.0", &caption));
    EXPECT_EQ(caption.palette().color(QPalette::WindowText), QColor(Qt::black));
}

} // namespace
