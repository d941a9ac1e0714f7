#include "browser.h"
#include "browser_win32.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Launch {
    const char *name;
    bool elevated;
    bool shellAnswers; ///< whether the desktop's shell can be asked
    bool directOpens;
    std::vector<std::string> ways; ///< the ways taken, in order
    bool opened;
};

void PrintTo(const Launch &c, std::ostream *os) {
    *os << c.name;
}

const Launch LAUNCHES[] = {
    {"ElevatedGoesThroughTheDesktopsShell", true, true, true, {"shell"}, true},
    {"ElevatedWithoutTheShellOpensDirectly", true, false, true, {"shell", "direct"}, true},
    {"NeitherWayOpens", true, false, false, {"shell", "direct"}, false},
    {"UnelevatedOpensDirectly", false, true, true, {"direct"}, true},
};

class Launches : public testing::TestWithParam<Launch> {};

TEST_P(Launches, TakeTheDesktopsShellWhenElevatedAndItAnswers) {
    const Launch &c = GetParam();
    std::vector<std::string> taken;
    std::wstring shellUrl;
    QUrl directUrl;
    const maro::browser::Ways ways{[&](const std::wstring &url) {
                                       taken.push_back("shell");
                                       shellUrl = url;
                                       return c.shellAnswers;
                                   },
                                   [&](const QUrl &url) {
                                       taken.push_back("direct");
                                       directUrl = url;
                                       return c.directOpens;
                                   }};
    const QUrl page = maro::accessPointUrl(QStringLiteral("192.168.188.253"));

    EXPECT_EQ(maro::browser::openPage(page, c.elevated, ways), c.opened);

    EXPECT_EQ(taken, c.ways);
    if (!shellUrl.empty()) {
        EXPECT_EQ(shellUrl, L"http://192.168.188.253/");
    }
    if (!directUrl.isEmpty()) {
        EXPECT_EQ(directUrl, page);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, Launches, testing::ValuesIn(LAUNCHES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
