#include "ipv4_text.h"
#include "test_printers.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

struct Text {
    QString text;
    std::optional<quint32> value;
};

const Text TEXTS[] = {
    {"192.168.188.250", 0xc0a8bcfa},
    {"0.0.0.0", 0},
    {"255.255.255.255", 0xffffffff},
    {"10.0.0.5", 0x0a000005},
    {"256.1.1.1", std::nullopt},
    {"1.2.3.1000", std::nullopt},
    {"01.2.3.4", std::nullopt},
    {"1.2.3.00", std::nullopt},
    {"1.2.3", std::nullopt},
    {"1.2.3.4.5", std::nullopt},
    {"1..3.4", std::nullopt},
    {"", std::nullopt},
    {" 1.2.3.4", std::nullopt},
    {"1.2.3.4 ", std::nullopt},
    {"+1.2.3.4", std::nullopt},
    {"a.b.c.d", std::nullopt},
    {"::ffff:1.2.3.4", std::nullopt},
    {QString::fromUtf8("\u0661.2.3.4"), std::nullopt}, // an Arabic-Indic digit one
    {QStringLiteral("1.2.3.4") + QChar::Null, std::nullopt},
};

TEST(Ipv4Value, ReadsStrictDottedDecimal) {
    for (const auto &[text, value] : TEXTS) {
        EXPECT_EQ(netconfig::ipv4Value(text), value) << text.toStdString();
    }
}

TEST(Ipv4Text, WritesWhatIpv4ValueReads) {
    for (const auto &[text, value] : TEXTS) {
        if (value) {
            EXPECT_EQ(netconfig::ipv4Text(*value), text);
        }
    }
}

} // namespace
