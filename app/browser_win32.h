#pragma once

// The page opened unelevated: the elevated process asks the desktop's shell, which runs at
// the desktop user's own rights, to open it.

#include <QUrl>
#include <functional>
#include <string>

namespace maro::browser {

/// The two ways to the page: through the desktop's shell (false where it cannot be asked),
/// and through ShellExecute from this process.
struct Ways {
    std::function<bool(const std::wstring &url)> desktopShell;
    std::function<bool(const QUrl &url)> direct;
};

/// Opens url: when elevated through the desktop's shell, falling back to the direct way where
/// the shell cannot be asked; otherwise directly. True when a browser was started.
bool openPage(const QUrl &url, bool elevated, const Ways &ways);

/// Asks the shell of the desktop to open url as that desktop's user would; false where there
/// is no such shell, or it cannot be asked.
bool openThroughDesktopShell(const std::wstring &url);

} // namespace maro::browser
