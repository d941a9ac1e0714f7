#pragma once

// The page opened as the user who started the elevated instance: a child that takes on that
// user's identity and session for the launch alone, while the window keeps root's rights.

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace maro::browser {

/// A user's account as the password and group databases hold it.
struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups; ///< every group the user is in, the primary one among them
    std::string name;
    std::string home;
};

/// The uid given for an invoking user whose text is no uid: no account has it.
inline constexpr uid_t NO_ACCOUNT = static_cast<uid_t>(-1);

/// The user an elevated instance was started for, as pkexec (PKEXEC_UID) or else sudo
/// (SUDO_UID) names them; nullopt where neither names anyone but root.
std::optional<uid_t> invokingUid(const char *pkexecUid, const char *sudoUid);

/// The account of uid; nullopt where the databases hold none.
std::optional<Account> account(uid_t uid);

/// A variable of the elevated instance's environment; nullptr where it is not set.
using Variables = std::function<const char *(const char *name)>;

/// The environment of a launch as user, "NAME=value" each: the user's own HOME, USER, LOGNAME
/// and a plain PATH; of the variables, only the user's session (display, language, runtime
/// directory and session bus), and of those that name a file only what the user owns. The
/// runtime directory and the bus are found where the login manager puts them when the
/// variables lack them.
std::vector<std::string> sessionEnvironment(const Account &user, const Variables &variables);

/// Runs argv (argv[0] an absolute path) as user, with exactly environment, in the user's home
/// and detached from this process, which keeps its own rights; true once the program runs.
bool startAs(const Account &user, const std::vector<std::string> &argv,
             const std::vector<std::string> &environment);

} // namespace maro::browser
