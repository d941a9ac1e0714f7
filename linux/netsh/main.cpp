// netsh for Linux: the address commands and the configuration report of the Windows network
// shell, carried out over rtnetlink, with busybox udhcpc for DHCP.

#include "command_line.h"
#include "commands.h"

#include <cstdio>

// stdio, not iostreams: setting up the standard streams would be the largest part of what
// netsh touches in memory at each start.
int main(int argc, char **argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto parsed = netsh::parse_command_line(arguments);
    if (!parsed) {
        std::printf("%s\n", parsed.error().message.c_str());
        return 1;
    }
    const auto result = netsh::run_command(*parsed);
    std::fwrite(result.output.data(), 1, result.output.size(), stdout);
    return result.status;
}
