// netsh for Linux: the address commands and the configuration report of the Windows network
// shell, carried out over rtnetlink, with busybox udhcpc for DHCP.

#include "command_line.h"
#include "commands.h"

#include <iostream>

int main(int argc, char **argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto parsed = netsh::parse_command_line(arguments);
    if (!parsed.parsed) {
        std::cout << parsed.error << '\n';
        return 1;
    }
    const auto result = netsh::run_command(*parsed.parsed);
    std::cout << result.output << std::flush;
    return result.status;
}
