// A child program for the runner's tests. Modes:
//   args A B ...        writes every argument followed by a NUL byte
//   print TEXT STATUS   writes TEXT and exits with STATUS
//   stdin               reads standard input to its end and reports how many bytes came
//   flood BYTES         writes BYTES to standard output and as many to standard error
//   sleep MS            writes "asleep\n", then sleeps MS milliseconds

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

int main(int argc, char **argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "args") {
        for (int i = 2; i < argc; ++i) {
            std::fwrite(argv[i], 1, std::string_view(argv[i]).size() + 1, stdout);
        }
        return 0;
    }
    if (mode == "print" && argc == 4) {
        std::fputs(argv[2], stdout);
        return std::atoi(argv[3]);
    }
    if (mode == "stdin") {
        long count = 0;
        while (std::fgetc(stdin) != EOF) {
            ++count;
        }
        std::printf("end of input after %ld bytes\n", count);
        return 0;
    }
    if (mode == "flood" && argc == 3) {
        const long total = std::atol(argv[2]);
        const std::string chunk(4096, 'x');
        for (long written = 0; written < total; written += static_cast<long>(chunk.size())) {
            const auto size = static_cast<std::size_t>(std::min<long>(total - written, 4096));
            std::fwrite(chunk.data(), 1, size, stdout);
            std::fwrite(chunk.data(), 1, size, stderr);
        }
        return 0;
    }
    if (mode == "sleep" && argc == 3) {
        std::puts("asleep");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[2])));
        return 0;
    }
    std::fputs("usage: testchild args|print|stdin|flood|sleep ...\n", stderr);
    return 2;
}
