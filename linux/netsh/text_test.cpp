#include "text.h"

#include <gtest/gtest.h>

namespace netsh {
namespace {

struct utf8_case {
    const char *name;
    std::string text;
    bool well_formed;
};

void PrintTo(const utf8_case &c, std::ostream *out) {
    *out << c.name;
}

class Utf8 : public testing::TestWithParam<utf8_case> {};

TEST_P(Utf8, TellsWellFormedText) {
    EXPECT_EQ(is_utf8(GetParam().text), GetParam().well_formed);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8,
                         testing::Values(utf8_case{"empty", "", true},
                                         utf8_case{"ascii", "pc0", true},
                                         utf8_case{"two_bytes", "caf\xc3\xa9", true},
                                         utf8_case{"three_bytes", "\xe2\x82\xac", true},
                                         utf8_case{"four_bytes", "\xf0\x9f\x98\x80", true},
                                         utf8_case{"latin1_byte", "caf\xe9", false},
                                         utf8_case{"lone_continuation", "\x80", false},
                                         utf8_case{"cut_short", "\xe2\x82", false},
                                         utf8_case{"overlong", "\xc0\xaf", false},
                                         utf8_case{"surrogate", "\xed\xa0\x80", false},
                                         utf8_case{"beyond_unicode", "\xf4\x90\x80\x80", false},
                                         utf8_case{"ff", "\xff", false}),
                         [](const auto &info) { return info.param.name; });

} // namespace
} // namespace netsh
