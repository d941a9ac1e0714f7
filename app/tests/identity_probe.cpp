// Stands in for the program a launch as another user runs: writes down who it runs as and
// with what environment, into the file its one argument names.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

extern char **environ;

int main(int argc, char *argv[]) {
    if (argc != 2) {
        std::fputs("usage: identity_probe FILE\n", stderr);
        return 2;
    }
    const std::string file = argv[1];
    std::vector<gid_t> groups(static_cast<std::size_t>(getgroups(0, nullptr)));
    if (getgroups(static_cast<int>(groups.size()), groups.data()) < 0) {
        return 1;
    }
    std::sort(groups.begin(), groups.end());
    {
        // Written aside and renamed, so a reader sees the whole report or none.
        std::ofstream out(file + ".part");
        out << "uid " << getuid() << ' ' << geteuid() << '\n'
            << "gid " << getgid() << ' ' << getegid() << '\n'
            << "groups";
        for (const gid_t group : groups) {
            out << ' ' << group;
        }
        out << '\n';
        for (char **variable = environ; *variable != nullptr; ++variable) {
            out << "env " << *variable << '\n';
        }
    }
    return std::rename((file + ".part").c_str(), file.c_str()) == 0 ? 0 : 1;
}
