#include "elevation.h"
#include "elevation_posix.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> TOUCHED = {
    "PATH", "HOME", "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};

std::vector<std::string> lines(const fs::path &file) {
    std::ifstream in(file);
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

/// A directory holding a pkexec that only writes down its arguments, one per line; the
/// environment the test changes is put back afterwards.
class Pkexec : public testing::Test {
protected:
    void SetUp() override {
        for (const std::string &name : TOUCHED) {
            if (const char *value = std::getenv(name.c_str())) {
                saved[name] = value;
            }
            unsetenv(name.c_str());
        }
        std::string pattern = (fs::temp_directory_path() / "maro-pkexec-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        fs::create_directory(directory / "bin");
        fs::create_directory(directory / "home");
        std::ofstream(directory / "bin" / "pkexec")
            << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << log().string()
            << "'\n";
        fs::permissions(directory / "bin" / "pkexec", fs::perms::owner_all);
    }

    void TearDown() override {
        for (const std::string &name : TOUCHED) {
            unsetenv(name.c_str());
        }
        for (const auto &[name, value] : saved) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        fs::remove_all(directory);
    }

    fs::path log() const { return directory / "arguments"; }

    fs::path directory;
    std::map<std::string, std::string> saved;
};

const fs::path EXECUTABLE = fs::canonical(TEST_EXECUTABLE);

struct Relaunch {
    const char *name;
    std::map<std::string, std::string> environment;
    bool cookiesInHome;
    std::vector<std::string> variables; ///< what reaches env(1) before the program
};

void PrintTo(const Relaunch &c, std::ostream *os) {
    *os << c.name;
}

const Relaunch RELAUNCHES[] = {
    {"KeepsEveryDisplayVariable",
     {{"DISPLAY", ":7"},
      {"XAUTHORITY", "/run/user/1000/xauth_ab"},
      {"WAYLAND_DISPLAY", "wayland-1"},
      {"XDG_RUNTIME_DIR", "/run/user/1000"}},
     true,
     {"DISPLAY=:7", "XAUTHORITY=/run/user/1000/xauth_ab", "WAYLAND_DISPLAY=wayland-1",
      "XDG_RUNTIME_DIR=/run/user/1000"}},
    {"FindsTheXCookiesInHome", {{"DISPLAY", ":7"}}, true, {"DISPLAY=:7", "XAUTHORITY=<home>"}},
    {"HomeWithoutXCookies", {{"DISPLAY", ":7"}}, false, {"DISPLAY=:7"}},
    {"WaylandOnly",
     {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}},
     true,
     {"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=/run/user/1000"}},
    {"NoDisplay", {}, true, {}},
};

class Relaunches : public Pkexec, public testing::WithParamInterface<Relaunch> {};

TEST_P(Relaunches, RunThisExecutableThroughPkexecWithTheDisplayVariables) {
    const Relaunch &c = GetParam();
    const fs::path home = directory / "home";
    if (c.cookiesInHome) {
        std::ofstream(home / ".Xauthority") << "cookie";
    }
    setenv("HOME", home.c_str(), 1);
    setenv("PATH", (directory / "bin").c_str(), 1);
    for (const auto &[name, value] : c.environment) {
        setenv(name.c_str(), value.c_str(), 1);
    }

    maro::elevation::relaunchElevated();

    std::vector<std::string> expected{"/usr/bin/env"};
    for (const std::string &variable : c.variables) {
        expected.push_back(variable == "XAUTHORITY=<home>"
                               ? "XAUTHORITY=" + (home / ".Xauthority").string()
                               : variable);
    }
    expected.push_back(EXECUTABLE.string());
    EXPECT_EQ(lines(log()), expected);
}

INSTANTIATE_TEST_SUITE_P(Environments, Relaunches, testing::ValuesIn(RELAUNCHES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Pkexec, WithoutPkexecSaysSoOnOneLine) {
    setenv("PATH", (directory / "home").c_str(), 1);
    testing::internal::CaptureStderr();
    maro::elevation::relaunchElevated();
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("pkexec"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
    EXPECT_FALSE(fs::exists(log()));
}

struct PolicyCase {
    const char *name;
    bool policyNamesThisProgram;
    std::map<std::string, std::string> environment;
    bool direct; ///< pkexec runs the program itself instead of env(1)
};

void PrintTo(const PolicyCase &c, std::ostream *os) {
    *os << c.name;
}

const PolicyCase POLICY_CASES[] = {
    {"OwnActionKeepsAnXDisplay", true, {{"DISPLAY", ":0"}, {"XAUTHORITY", "/run/a"}}, true},
    {"ActionForAnotherProgram", false, {{"DISPLAY", ":0"}, {"XAUTHORITY", "/run/a"}}, false},
    {"CookiesOnlyInHomeNeedEnv", true, {{"DISPLAY", ":0"}}, false},
    {"WaylandOnlyNeedsEnv", true, {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
};

class Policies : public Pkexec, public testing::WithParamInterface<PolicyCase> {};

TEST_P(Policies, InstalledActionIsUsedOnlyWhenItNamesTheProgramAndKeepsTheDisplay) {
    const PolicyCase &c = GetParam();
    // The shipped policy, filled in as installing does.
    std::ifstream in(POLICY_TEMPLATE);
    std::string policy{std::istreambuf_iterator<char>(in), {}};
    const std::string placeholder = "@MARO_INSTALLED_EXECUTABLE@";
    ASSERT_NE(policy.find(placeholder), std::string::npos);
    policy.replace(policy.find(placeholder), placeholder.size(),
                   c.policyNamesThisProgram ? EXECUTABLE.string() : "/usr/bin/other");
    std::ofstream(directory / "policy") << policy;
    for (const auto &[name, value] : c.environment) {
        setenv(name.c_str(), value.c_str(), 1);
    }

    const std::vector<std::string> command =
        maro::elevation::pkexecCommand(EXECUTABLE, directory / "policy");

    ASSERT_GE(command.size(), 2u);
    EXPECT_EQ(command.front(), "pkexec");
    EXPECT_EQ(command.back(), EXECUTABLE.string());
    EXPECT_EQ(command.size() == 2, c.direct) << command[1];
}

INSTANTIATE_TEST_SUITE_P(Actions, Policies, testing::ValuesIn(POLICY_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Pkexec, MissingPolicyFileMeansEnv) {
    setenv("DISPLAY", ":0", 1);
    setenv("XAUTHORITY", "/run/a", 1);
    EXPECT_EQ(maro::elevation::pkexecCommand(EXECUTABLE, directory / "absent")[1], "/usr/bin/env");
}

struct SearchPath {
    const char *name;
    std::optional<std::string> inherited;
    std::string expected;
};

void PrintTo(const SearchPath &c, std::ostream *os) {
    *os << c.name;
}

const SearchPath SEARCH_PATHS[] = {
    {"NetshDirectoryGoesFirst", "/usr/sbin:/usr/bin", "/opt/maro/netsh:/usr/sbin:/usr/bin"},
    {"NetshDirectoryAloneWithoutPath", std::nullopt, "/opt/maro/netsh"},
    {"NetshDirectoryAloneForAnEmptyPath", "", "/opt/maro/netsh"},
};

class SearchPaths : public testing::TestWithParam<SearchPath> {};

TEST_P(SearchPaths, PutTheNetshDirectoryFirst) {
    const SearchPath &c = GetParam();
    EXPECT_EQ(maro::elevation::childSearchPath("/opt/maro/netsh", c.inherited), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, SearchPaths, testing::ValuesIn(SEARCH_PATHS),
                         [](const auto &info) { return std::string(info.param.name); });

struct Layout {
    const char *name;
    std::vector<std::string> netshFiles; ///< relative to the tree; "bin" holds the program
    std::string expected;                ///< the directory found, relative to the tree
};

void PrintTo(const Layout &c, std::ostream *os) {
    *os << c.name;
}

const std::string INSTALLED = (fs::path("bin") / MARO_NETSH_DIR_FROM_BIN).lexically_normal();

const Layout LAYOUTS[] = {
    {"InstalledUsesTheHelperDirectory", {INSTALLED + "/netsh"}, INSTALLED},
    {"InstalledWinsOverOneBesideTheProgram", {INSTALLED + "/netsh", "bin/netsh"}, INSTALLED},
    {"BuildTreeUsesTheProgramsDirectory", {"bin/netsh"}, "bin"},
    {"WithoutAnyNetshTheProgramsDirectory", {}, "bin"},
    {"ADirectoryNamedNetshIsNoProgram", {INSTALLED + "/netsh/"}, "bin"},
};

class Layouts : public Pkexec, public testing::WithParamInterface<Layout> {};

TEST_P(Layouts, FindTheNetshThatBelongsToTheProgram) {
    const Layout &c = GetParam();
    const fs::path tree = directory / "tree";
    fs::create_directories(tree / "bin");
    for (const std::string &file : c.netshFiles) {
        fs::create_directories((tree / file).parent_path());
        if (file.back() != '/') {
            std::ofstream(tree / file) << "#!/bin/sh\n";
        }
    }
    EXPECT_EQ(maro::elevation::netshDirectory(tree / "bin"), tree / c.expected);
}

INSTANTIATE_TEST_SUITE_P(Trees, Layouts, testing::ValuesIn(LAYOUTS),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
