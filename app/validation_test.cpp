#include "test_printers.h"
#include "validation.h"

#include <gtest/gtest.h>

namespace {

struct Text {
    const char *text;
    bool valid;
};

const Text ADDRESSES[] = {
    {"192.168.188.250", true},
    {"0.0.0.0", true},
    {"::ffff:1.2.3.4", true},
    {"::1", true},
    {"fe80::1", true},
    {"2001:db8::42:1", true},
    {"300.1.1.1", false},
    {"192.168.188.", false},
    {"1.2.3", false},
    {"1.2.3.4.5", false},
    {" 1.2.3.4", false},
    {"1.2.3.4 ", false},
    {"abc.abc.abc.abc", false},
    {"", false},
    {"...", false},
    {"fe80::1%eth0", false},
    {"1.2.3.4/24", false},
    {"::ffff:1.2.3", false},
};

TEST(IsIpAddressText, AcceptsStandardIpv4AndIpv6Forms) {
    for (const auto &[text, valid] : ADDRESSES) {
        EXPECT_EQ(maro::isIpAddressText(text), valid) << '"' << text << '"';
    }
    EXPECT_FALSE(maro::isIpAddressText(QStringLiteral("1.2.3.4") + QChar::Null + "junk"));
}

const Text MASKS[] = {
    {"255.255.255.0", true},
    {"255.255.0.0", true},
    {"255.255.255.252", true},
    {"128.0.0.0", true},
    {"255.255.255.255", true},
    {"0.0.0.0", true},
    {"255.0.255.0", false},
    {"255.255.255.1", false},
    {"0.255.255.255", false},
    {"256.0.0.0", false},
    {"255.255.255", false},
    {"255.255.255.0.0", false},
    {"255.255..0", false},
    {"a.b.c.d", false},
    {"+255.255.255.0", false},
    {" 255.255.255.0", false},
    {"255.255.255.00", false},
    {"0255.255.255.0", false},
    {"", false},
    {"255.255.255.-0", false},
    {"255.255.254.0", true},
};

TEST(IsNetmaskText, AcceptsOnesFollowedByZeros) {
    for (const auto &[text, valid] : MASKS) {
        EXPECT_EQ(maro::isNetmaskText(text), valid) << '"' << text << '"';
    }
    // Digits of other scripts are not decimal digits here.
    EXPECT_FALSE(maro::isNetmaskText(QStringLiteral("255.255.255.\u0660")));
}

} // namespace
