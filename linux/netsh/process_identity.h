#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace netsh {

/// What tells a process started by netsh from any other, even a later one given the same pid:
/// its start time and the file it runs.
struct process_identity {
    pid_t pid = 0;
    std::uint64_t start_time = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

/// The identity of the running process pid, started from program; nullopt when the process is
/// already gone or the program cannot be examined.
std::optional<process_identity> identify_process(pid_t pid, const std::string &program);

/// The identity as one line of a record, and back.
std::string identity_record(const process_identity &identity);
std::optional<process_identity> parse_identity_record(std::string_view text);

/// Whether that very process still runs, as root, running that program.
bool runs_as_recorded(const process_identity &identity);

} // namespace netsh
