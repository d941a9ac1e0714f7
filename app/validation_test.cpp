#include "test_printers.h"
#include "validation.h"

#include <gtest/gtest.h>

namespace {

struct Text {
    const char *text;
    bool valid;
};

// The IPv4 side is netconfig's parser, whose strictness its own tests cover; here, that it is
// the one asked, beside the system's IPv6 parser.
const Text ADDRESSES[] = {
    {"192.168.188.250", true},
    {"300.1.1.1", false},
    {"::ffff:1.2.3.4", true},
    {"::1", true},
    {"fe80::1", true},
    {"2001:db8::42:1", true},
    {"", false},
    {"fe80::1%eth0", false},
    {"1.2.3.4/24", false},
    {"::ffff:1.2.3", false},
    {":::1", false},
};

TEST(IsIpAddressText, AcceptsStandardIpv4AndIpv6Forms) {
    for (const auto &[text, valid] : ADDRESSES) {
        EXPECT_EQ(maro::isIpAddressText(text), valid) << '"' << text << '"';
    }
    // The IPv6 parser reads a C string, which must not end early at a NUL.
    EXPECT_FALSE(maro::isIpAddressText(QStringLiteral("::1") + QChar::Null + "junk"));
}

// Whether the bits are ones followed by zeros; that a mask is read as strictly as an address
// is netconfig's parser's, and one text that is no address stands for it here.
const Text MASKS[] = {
    {"255.255.255.0", true},  {"255.255.0.0", true},  {"255.255.255.252", true},
    {"255.255.254.0", true},  {"128.0.0.0", true},    {"255.255.255.255", true},
    {"0.0.0.0", true},        {"255.0.255.0", false}, {"255.255.255.1", false},
    {"0.255.255.255", false}, {"255.255.255", false},
};

TEST(IsNetmaskText, AcceptsOnesFollowedByZeros) {
    for (const auto &[text, valid] : MASKS) {
        EXPECT_EQ(maro::isNetmaskText(text), valid) << '"' << text << '"';
    }
}

} // namespace
