#include "process_identity.h"

#include "text.h"

#include <cerrno>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace netsh {

namespace {

std::string proc_file(pid_t pid, const char *name) {
    return "/proc/" + std::to_string(pid) + "/" + name;
}

// The start time of a process (field 22 of its stat file).
std::optional<std::uint64_t> start_time_of(pid_t pid) {
    const std::string stat = read_file(proc_file(pid, "stat"));
    // The command name in parentheses may itself hold blanks and parentheses.
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(stat.substr(name_end + 1));
    std::string state;
    fields >> state;
    if (state == "Z" || state == "X") {
        return std::nullopt;
    }
    std::string field;
    for (int number = 4; number < 22 && fields >> field; ++number) {
    }
    std::uint64_t start = 0;
    return fields >> start ? std::optional(start) : std::nullopt;
}

// Real, effective, saved and file-system user ids all 0. The owner of /proc/PID says less: a
// process that makes itself undumpable shows as root's there.
bool runs_as_root(pid_t pid) {
    std::istringstream status(read_file(proc_file(pid, "status")));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Uid:", 0) == 0) {
            std::istringstream ids(line.substr(4));
            int count = 0;
            for (long id = 0; ids >> id; ++count) {
                if (id != 0) {
                    return false;
                }
            }
            return count == 4;
        }
    }
    return false;
}

} // namespace

std::optional<process_identity> identify_process(pid_t pid, const std::string &program) {
    const auto start_time = start_time_of(pid);
    struct stat executable {};
    if (!start_time || stat(program.c_str(), &executable) != 0) {
        return std::nullopt;
    }
    return process_identity{pid, *start_time, executable.st_dev, executable.st_ino};
}

std::string identity_record(const process_identity &identity) {
    return std::to_string(identity.pid) + " " + std::to_string(identity.start_time) + " " +
           std::to_string(identity.device) + " " + std::to_string(identity.inode) + "\n";
}

std::optional<process_identity> parse_identity_record(std::string_view text) {
    std::istringstream words{std::string(text)};
    process_identity identity;
    if (!(words >> identity.pid >> identity.start_time >> identity.device >> identity.inode) ||
        identity.pid <= 0) {
        return std::nullopt;
    }
    return identity;
}

bool runs_as_recorded(const process_identity &identity) {
    if (start_time_of(identity.pid) != identity.start_time || !runs_as_root(identity.pid)) {
        return false;
    }
    // Only root may look at another root process's executable; whoever may not has seen
    // enough above.
    struct stat executable {};
    if (stat(proc_file(identity.pid, "exe").c_str(), &executable) != 0) {
        return errno == EACCES && geteuid() != 0;
    }
    return executable.st_dev == identity.device && executable.st_ino == identity.inode;
}

} // namespace netsh
