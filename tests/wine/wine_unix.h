#pragma once

// For Windows programs of the tests that reach the Linux side under Wine: starting a Linux
// program and waiting for it, and naming a Windows path as Linux sees it.

#include <optional>
#include <string>
#include <vector>

namespace wine_unix {

/// How a Linux program ended, with what it wrote to standard output and standard error.
struct Run {
    int status = 0;
    std::string output;
};

/// Runs argv (UTF-8, the program first, looked up on PATH) as a Linux program and waits for
/// it; every element reaches it as one argument. std::nullopt when this is not Wine.
std::optional<Run> run(const std::vector<std::string> &argv);

/// The Linux path of a Windows one; empty when there is none.
std::string unixPath(const std::wstring &windowsPath);

/// The bytes of wide in the code page codePage, and back.
std::string encode(const std::wstring &wide, unsigned codePage);
std::wstring decode(const std::string &bytes, unsigned codePage);

} // namespace wine_unix
