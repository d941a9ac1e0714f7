#include "browser_posix.h"

#include "browser.h"

#include <QDesktopServices>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <limits>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace maro::browser {

namespace {

// The user's session as the elevated instance holds it, which neither pkexec nor sudo take
// from root: the display, and the language pkexec and sudo both keep. Passed on as they are;
// the variables that name a file are checked one by one below.
constexpr std::array SESSION_VARIABLES{"DISPLAY",     "WAYLAND_DISPLAY", "LANG",     "LANGUAGE",
                                       "LC_ALL",      "LC_COLLATE",      "LC_CTYPE", "LC_MESSAGES",
                                       "LC_MONETARY", "LC_NUMERIC",      "LC_TIME"};

// The search path a login gives a user, without any directory of root's or of ours.
constexpr const char *USER_SEARCH_PATH = "/usr/local/bin:/usr/bin:/bin";

// Where logind makes each user's runtime directory, and the session bus in it.
constexpr const char *RUNTIME_DIRECTORIES = "/run/user/";
constexpr const char *BUS_SOCKET = "/bus";
constexpr std::string_view UNIX_BUS = "unix:path=";

bool ownedBy(const std::string &path, uid_t uid, mode_t type) {
    struct stat status {};
    return !path.empty() && path.front() == '/' && lstat(path.c_str(), &status) == 0 &&
           (status.st_mode & S_IFMT) == type && status.st_uid == uid;
}

// D-Bus addresses escape every other byte; a path made of these needs no escaping.
bool plainInBusAddress(std::string_view path) {
    return path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                  "0123456789-_/.\\*") == std::string_view::npos;
}

std::optional<std::string> runtimeDirectory(const Account &user, const char *carried) {
    if (carried != nullptr && ownedBy(carried, user.uid, S_IFDIR)) {
        return carried;
    }
    const std::string usual = RUNTIME_DIRECTORIES + std::to_string(user.uid);
    if (ownedBy(usual, user.uid, S_IFDIR)) {
        return usual;
    }
    return std::nullopt;
}

std::optional<std::string> sessionBus(const Account &user, const char *carried,
                                      const std::optional<std::string> &runtime) {
    if (carried != nullptr) {
        const std::string_view address = carried;
        if (address.starts_with(UNIX_BUS)) {
            const std::string_view path = address.substr(UNIX_BUS.size());
            if (plainInBusAddress(path) && ownedBy(std::string(path), user.uid, S_IFSOCK)) {
                return std::string(address);
            }
        }
    }
    if (runtime && plainInBusAddress(*runtime)) {
        const std::string socket = *runtime + BUS_SOCKET;
        if (ownedBy(socket, user.uid, S_IFSOCK)) {
            return std::string(UNIX_BUS) + socket;
        }
    }
    return std::nullopt;
}

std::vector<char *> pointers(const std::vector<std::string> &texts) {
    std::vector<char *> result;
    for (const std::string &text : texts) {
        result.push_back(const_cast<char *>(text.c_str()));
    }
    result.push_back(nullptr);
    return result;
}

// Tells the waiting parent why the launch failed, and ends the child.
[[noreturn]] void giveUp(int report) {
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(report, &error, sizeof error);
    _exit(127);
}

// Runs in the child of a threaded process, so async-signal-safe calls only. The groups go
// first, while the child may still change them, and the uid last; then it must be impossible
// to take root back.
[[noreturn]] void becomeAndRun(const Account &user, char *const argv[], char *const environment[],
                               int report) {
    setsid();
    if (setgroups(user.groups.size(), user.groups.data()) != 0 || setgid(user.gid) != 0 ||
        setuid(user.uid) != 0) {
        giveUp(report);
    }
    if (getuid() != user.uid || geteuid() != user.uid || getgid() != user.gid ||
        getegid() != user.gid || (user.uid != 0 && (setuid(0) == 0 || seteuid(0) == 0))) {
        errno = EPERM;
        giveUp(report);
    }
    // Nothing root has open reaches the user's programs but the report, which closes on exec.
    const auto kept = static_cast<unsigned>(report);
    if ((kept > 3 && close_range(3, kept - 1, 0) != 0) || close_range(kept + 1, ~0U, 0) != 0) {
        giveUp(report);
    }
    if (chdir(user.home.c_str()) != 0 && chdir("/") != 0) {
        giveUp(report);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    execve(argv[0], argv, environment);
    giveUp(report);
}

std::optional<std::string> xdgOpen() {
    std::string_view directories = USER_SEARCH_PATH;
    while (!directories.empty()) {
        const std::string_view directory = directories.substr(0, directories.find(':'));
        const std::string program = std::string(directory) + "/xdg-open";
        if (access(program.c_str(), X_OK) == 0) {
            return program;
        }
        directories.remove_prefix(std::min(directories.size(), directory.size() + 1));
    }
    return std::nullopt;
}

} // namespace

std::optional<uid_t> invokingUid(const char *pkexecUid, const char *sudoUid) {
    const char *named = pkexecUid != nullptr && *pkexecUid != '\0' ? pkexecUid : sudoUid;
    if (named == nullptr || *named == '\0') {
        return std::nullopt;
    }
    const std::string_view text = named;
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() ||
        value >= std::numeric_limits<uid_t>::max()) {
        return NO_ACCOUNT;
    }
    if (value == 0) {
        return std::nullopt;
    }
    return static_cast<uid_t>(value);
}

std::optional<Account> account(uid_t uid) {
    if (uid == NO_ACCOUNT) {
        return std::nullopt;
    }
    passwd entry{};
    passwd *found = nullptr;
    std::vector<char> buffer(4096);
    int error = 0;
    while ((error = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0 || found == nullptr) {
        return std::nullopt;
    }
    Account user{uid, entry.pw_gid, {}, entry.pw_name, entry.pw_dir};
    int count = 16;
    do {
        user.groups.resize(static_cast<std::size_t>(count));
    } while (getgrouplist(entry.pw_name, entry.pw_gid, user.groups.data(), &count) < 0);
    user.groups.resize(static_cast<std::size_t>(count));
    return user;
}

std::vector<std::string> sessionEnvironment(const Account &user, const Variables &variables) {
    std::vector<std::string> environment{"HOME=" + user.home, "USER=" + user.name,
                                         "LOGNAME=" + user.name,
                                         std::string("PATH=") + USER_SEARCH_PATH};
    for (const char *name : SESSION_VARIABLES) {
        if (const char *value = variables(name); value != nullptr && *value != '\0') {
            environment.push_back(std::string(name) + '=' + value);
        }
    }
    // Without XAUTHORITY, X clients read the cookies in the user's home.
    if (const char *cookies = variables("XAUTHORITY");
        cookies != nullptr && ownedBy(cookies, user.uid, S_IFREG)) {
        environment.push_back(std::string("XAUTHORITY=") + cookies);
    }
    const std::optional<std::string> runtime = runtimeDirectory(user, variables("XDG_RUNTIME_DIR"));
    if (runtime) {
        environment.push_back("XDG_RUNTIME_DIR=" + *runtime);
    }
    // Desktop portals and a browser that already runs are reached over the session bus.
    if (const std::optional<std::string> bus =
            sessionBus(user, variables("DBUS_SESSION_BUS_ADDRESS"), runtime)) {
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + *bus);
    }
    return environment;
}

bool startAs(const Account &user, const std::vector<std::string> &argv,
             const std::vector<std::string> &environment) {
    // Everything the child uses is made before the fork.
    const std::vector<char *> arguments = pointers(argv);
    const std::vector<char *> variables = pointers(environment);
    std::array<int, 2> report{};
    if (pipe2(report.data(), O_CLOEXEC) != 0) {
        return false;
    }
    // A child in between, which ends at once, leaves the program to init as QProcess's
    // detached start does, so no one need wait for the browser.
    const pid_t between = fork();
    if (between == 0) {
        close(report[0]);
        const pid_t launch = fork();
        if (launch == 0) {
            becomeAndRun(user, arguments.data(), variables.data(), report[1]);
        }
        _exit(launch < 0 ? 1 : 0);
    }
    close(report[1]);
    int status = 0;
    while (between > 0 && waitpid(between, &status, 0) < 0 && errno == EINTR) {
    }
    // The report closes without a word once the program runs.
    int error = 0;
    ssize_t received = 0;
    while ((received = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    return between > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && received == 0;
}

} // namespace maro::browser

namespace maro {

bool openInBrowser(const QString &address) {
    const QUrl url = accessPointUrl(address);
    // Started by root itself, or without root's rights, this process is the user.
    const std::optional<uid_t> uid =
        geteuid() == 0 ? browser::invokingUid(std::getenv("PKEXEC_UID"), std::getenv("SUDO_UID"))
                       : std::nullopt;
    if (!uid) {
        return QDesktopServices::openUrl(url);
    }
    // Never as root for someone else: without the user's account, or xdg-open, no page.
    const std::optional<browser::Account> user = browser::account(*uid);
    const std::optional<std::string> opener = browser::xdgOpen();
    if (!user || !opener) {
        return false;
    }
    return browser::startAs(
        *user, {*opener, url.toString(QUrl::FullyEncoded).toStdString()},
        browser::sessionEnvironment(*user, [](const char *name) { return std::getenv(name); }));
}

} // namespace maro
