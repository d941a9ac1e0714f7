#include "child_process.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char **environ;

namespace childproc {

namespace {

[[noreturn]] void throwErrno(const std::string &what, int error = errno) {
    throw std::system_error(error, std::generic_category(), what);
}

std::vector<char *> pointers(std::vector<std::string> &texts) {
    std::vector<char *> result;
    for (std::string &text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions &) = delete;
    FileActions &operator=(const FileActions &) = delete;
    posix_spawn_file_actions_t *get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

} // namespace

std::pair<unique_fd, unique_fd> makePipe() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        throwErrno("pipe2");
    }
    return {unique_fd(ends[0]), unique_fd(ends[1])};
}

Child spawn(const std::vector<std::string> &argv, const SpawnOptions &options) {
    FileActions actions;
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    Child child;
    // The writing ends stay open here until the spawn is done. They are closed on exec, while
    // the child's copies, made by dup2, survive it.
    std::vector<unique_fd> writingEnds;
    const auto direct = [&](int target, Sink sink) -> unique_fd {
        switch (sink) {
        case Sink::DevNull:
            posix_spawn_file_actions_addopen(actions.get(), target, "/dev/null", O_WRONLY, 0);
            return {};
        case Sink::IntoOut:
            posix_spawn_file_actions_adddup2(actions.get(), STDOUT_FILENO, target);
            return {};
        case Sink::Pipe:
            break;
        }
        auto [reading, writing] = makePipe();
        posix_spawn_file_actions_adddup2(actions.get(), writing.get(), target);
        writingEnds.push_back(std::move(writing));
        return std::move(reading);
    };
    child.out = direct(STDOUT_FILENO, options.out);
    child.err = direct(STDERR_FILENO, options.err);
    // A dup2 onto itself would keep the descriptor's close-on-exec flag: move it out of the way.
    unique_fd passed;
    if (options.passAs3 >= 0) {
        passed.reset(::fcntl(options.passAs3, F_DUPFD_CLOEXEC, 4));
        if (passed.get() < 0) {
            throwErrno("fcntl");
        }
        posix_spawn_file_actions_adddup2(actions.get(), passed.get(), 3);
    }
    posix_spawn_file_actions_addclosefrom_np(actions.get(), options.passAs3 >= 0 ? 4 : 3);

    std::vector<std::string> arguments = argv;
    std::vector<char *> args = pointers(arguments);
    std::vector<std::string> environment = options.environment.value_or(std::vector<std::string>{});
    std::vector<char *> envp = pointers(environment);
    const int error = posix_spawnp(&child.pid, args[0], actions.get(), nullptr, args.data(),
                                   options.environment ? envp.data() : environ);
    if (error != 0) {
        throwErrno("cannot start " + argv[0], error);
    }
    return child;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throwErrno("waitpid");
        }
    }
    return status;
}

namespace {

// Reads whatever is ready; returns false once the pipe has reached its end.
bool drain(pollfd &source, std::string &sink) {
    std::array<char, 4096> buffer{};
    const ssize_t count = ::read(source.fd, buffer.data(), buffer.size());
    if (count > 0) {
        sink.append(buffer.data(), static_cast<std::size_t>(count));
        return true;
    }
    if (count < 0 && errno == EINTR) {
        return true;
    }
    source.fd = -1;
    return false;
}

} // namespace

Finished finish(Child &child, std::optional<std::chrono::milliseconds> timeLimit) {
    using Clock = std::chrono::steady_clock;
    const std::optional<Clock::time_point> deadline =
        timeLimit ? std::optional(Clock::now() + *timeLimit) : std::nullopt;
    Finished finished;
    std::array<pollfd, 2> sources{{{child.out.get(), POLLIN, 0}, {child.err.get(), POLLIN, 0}}};
    std::array<std::string *, 2> sinks{&finished.out, &finished.err};
    int openSources = static_cast<int>(child.out.get() >= 0) + (child.err.get() >= 0);
    int status = 0;
    bool exited = false;
    while (openSources > 0) {
        if (deadline && !exited && Clock::now() >= *deadline) {
            ::kill(child.pid, SIGKILL);
            finished.timedOut = true;
            break;
        }
        const int ready = ::poll(sources.data(), sources.size(), exited ? 0 : 20);
        if (ready < 0 && errno != EINTR) {
            throwErrno("poll");
        }
        if (ready == 0) {
            if (exited) {
                break;
            }
            exited = ::waitpid(child.pid, &status, WNOHANG) == child.pid;
            continue;
        }
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (ready > 0 && sources[i].fd >= 0 && sources[i].revents != 0 &&
                !drain(sources[i], *sinks[i])) {
                --openSources;
            }
        }
    }
    if (!exited) {
        status = waitFor(child.pid);
    }
    child.out.reset();
    child.err.reset();
    finished.status = !finished.timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return finished;
}

} // namespace childproc
