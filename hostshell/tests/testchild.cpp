// A child program for the runner's tests. Modes:
//   args A B ...        writes every argument followed by a NUL byte
//   print TEXT STATUS   writes TEXT and exits with STATUS
//   stdin               reads standard input to its end and reports how many bytes came
//   flood BYTES         writes BYTES to standard output and as many to standard error
//   hang PIDFILE        writes its pid to PIDFILE (which appears whole, or not at all), says so
//                       on standard output, and never ends
//   sleep MS            writes "asleep\n", then sleeps MS milliseconds
//   spawn MODE ...      starts this program with MODE ... as its child, sharing its standard
//                       streams, and waits for that child to end
//   launch NAME         writes how it was started: "startup FLAGS SHOW" (its start-up record's
//                       flags, the standard handles aside, and show-window value) or "startup
//                       none" where the system has no such record, then "NAME=VALUE" of its
//                       environment (VALUE empty where NAME is not set)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h builds on the types windows.h declares.
#include <shellapi.h>

// Windows hands main() its arguments in the ANSI code page, with wildcards expanded by mingw's
// start-up code, and opens stdout in text mode; the tests need the arguments as they were sent
// and the output byte for byte.
static std::vector<std::string> utf8Arguments(int, char **) {
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), size, nullptr, nullptr);
        text.pop_back();
        arguments.push_back(std::move(text));
    }
    LocalFree(wide);
    return arguments;
}
static void makeStdoutBinary() {
    _setmode(_fileno(stdout), _O_BINARY);
}
static long processId() {
    return static_cast<long>(GetCurrentProcessId());
}
static std::string startupRecord() {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    // The runner's pipes set the standard handles.
    const DWORD flags = startup.dwFlags & ~static_cast<DWORD>(STARTF_USESTDHANDLES);
    return "startup " + std::to_string(flags) + ' ' + std::to_string(startup.wShowWindow);
}
static int spawn(const std::vector<std::string> &arguments) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The tests' arguments hold no quotes, so quoting each one whole is enough.
    std::wstring line = L'"' + std::wstring(self) + L'"';
    for (const std::string &argument : arguments) {
        const int size = MultiByteToWideChar(CP_UTF8, 0, argument.c_str(), -1, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(size), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, argument.c_str(), -1, wide.data(), size);
        wide.pop_back();
        line += L" \"" + wide + L'"';
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &started)) {
        return 127;
    }
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(started.hProcess, &status);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return static_cast<int>(status);
}
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

static std::vector<std::string> utf8Arguments(int argc, char **argv) {
    return {argv, argv + argc};
}
static void makeStdoutBinary() {}
static long processId() {
    return static_cast<long>(getpid());
}
static std::string startupRecord() {
    return "startup none";
}
static int spawn(const std::vector<std::string> &arguments) {
    std::vector<char *> argv{const_cast<char *>("/proc/self/exe")};
    for (const std::string &argument : arguments) {
        argv.push_back(const_cast<char *>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return 127;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
#endif

int main(int argc, char **argv) {
    makeStdoutBinary();
    const std::vector<std::string> args = utf8Arguments(argc, argv);
    const std::string mode = args.size() > 1 ? args[1] : std::string();
    if (mode == "args") {
        for (std::size_t i = 2; i < args.size(); ++i) {
            std::fwrite(args[i].c_str(), 1, args[i].size() + 1, stdout);
        }
        return 0;
    }
    if (mode == "print" && args.size() == 4) {
        std::fputs(args[2].c_str(), stdout);
        return std::atoi(args[3].c_str());
    }
    if (mode == "stdin") {
        long count = 0;
        while (std::fgetc(stdin) != EOF) {
            ++count;
        }
        std::printf("end of input after %ld bytes\n", count);
        return 0;
    }
    if (mode == "flood" && args.size() == 3) {
        const long total = std::atol(args[2].c_str());
        const std::string chunk(4096, 'x');
        for (long written = 0; written < total; written += static_cast<long>(chunk.size())) {
            const auto size = static_cast<std::size_t>(std::min<long>(total - written, 4096));
            std::fwrite(chunk.data(), 1, size, stdout);
            std::fwrite(chunk.data(), 1, size, stderr);
        }
        return 0;
    }
    if (mode == "hang" && args.size() == 3) {
        // Written beside it and renamed: a child ended while it writes leaves no part of a pid.
        const std::string part = args[2] + ".part";
        if (FILE *file = std::fopen(part.c_str(), "w")) {
            std::fprintf(file, "%ld\n", processId());
            std::fclose(file);
            std::rename(part.c_str(), args[2].c_str());
        }
        std::puts("hanging");
        std::fflush(stdout);
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    }
    if (mode == "sleep" && args.size() == 3) {
        std::puts("asleep");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(args[2].c_str())));
        return 0;
    }
    if (mode == "launch" && args.size() == 3) {
        const char *value = std::getenv(args[2].c_str());
        std::printf("%s\n%s=%s\n", startupRecord().c_str(), args[2].c_str(), value ? value : "");
        return 0;
    }
    if (mode == "spawn" && args.size() > 2) {
        return spawn({args.begin() + 2, args.end()});
    }
    std::fputs("usage: testchild args|print|stdin|flood|hang|sleep|spawn|launch ...\n", stderr);
    return 2;
}
