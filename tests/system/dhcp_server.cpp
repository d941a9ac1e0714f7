// A DHCP server the tests steer completely, for the rig's access point side: it offers and
// acknowledges exactly the values it is given, however wrong they are, and logs each message
// type it receives, one word a line, so that a test can see what the client did.
//
//   maro-test-dhcpd --interface IF --server ADDR [--offer ADDR] --mask MASK --log FILE
//                   [--router ADDR]... [--dns ADDR]... [--lease SECONDS]
//
// It checks nothing the client asks for and never probes whether an address is taken. Without
// --offer it answers nothing at all.

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <net/if.h>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint16_t serverPort = 67;
constexpr std::uint16_t clientPort = 68;
constexpr std::size_t fixedPart = 236; // BOOTP header up to the options
constexpr std::array<std::uint8_t, 4> magicCookie = {99, 130, 83, 99};

enum MessageType : std::uint8_t {
    discover = 1,
    offer = 2,
    request = 3,
    decline = 4,
    ack = 5,
    release = 7,
    inform = 8,
};

struct Settings {
    std::string interface;
    in_addr server{};
    std::optional<in_addr> offered;
    in_addr mask{};
    std::vector<in_addr> routers;
    std::vector<in_addr> dns;
    std::optional<std::uint32_t> leaseSeconds;
    std::string log;
};

[[noreturn]] void fail(const std::string &message) {
    std::fprintf(stderr, "maro-test-dhcpd: %s\n", message.c_str());
    std::exit(2);
}

in_addr address(const std::string &text) {
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) {
        fail("not an IPv4 address: " + text);
    }
    return parsed;
}

Settings parse(int argc, char **argv) {
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--interface") {
            settings.interface = value;
        } else if (option == "--server") {
            settings.server = address(value);
        } else if (option == "--offer") {
            settings.offered = address(value);
        } else if (option == "--mask") {
            settings.mask = address(value);
        } else if (option == "--router") {
            settings.routers.push_back(address(value));
        } else if (option == "--dns") {
            settings.dns.push_back(address(value));
        } else if (option == "--lease") {
            settings.leaseSeconds = static_cast<std::uint32_t>(std::stoul(value));
        } else if (option == "--log") {
            settings.log = value;
        } else {
            fail("unknown option " + option);
        }
    }
    if (argc % 2 == 0 || settings.interface.empty() || settings.log.empty()) {
        fail("usage: maro-test-dhcpd --interface IF --server ADDR [--offer ADDR] --mask MASK "
             "--log FILE [--router ADDR]... [--dns ADDR]... [--lease SECONDS]");
    }
    return settings;
}

std::optional<std::uint8_t> messageType(const std::vector<std::uint8_t> &packet) {
    if (packet.size() < fixedPart + magicCookie.size() ||
        !std::equal(magicCookie.begin(), magicCookie.end(), packet.begin() + fixedPart)) {
        return std::nullopt;
    }
    for (std::size_t i = fixedPart + magicCookie.size(); i < packet.size();) {
        const std::uint8_t code = packet[i];
        if (code == 0) {
            ++i;
            continue;
        }
        if (code == 255 || i + 1 >= packet.size()) {
            break;
        }
        const std::size_t length = packet[i + 1];
        if (code == 53 && length == 1 && i + 2 < packet.size()) {
            return packet[i + 2];
        }
        i += 2 + length;
    }
    return std::nullopt;
}

void addOption(std::vector<std::uint8_t> &packet, std::uint8_t code, const void *data,
               std::size_t length) {
    packet.push_back(code);
    packet.push_back(static_cast<std::uint8_t>(length));
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    packet.insert(packet.end(), bytes, bytes + length);
}

void addAddresses(std::vector<std::uint8_t> &packet, std::uint8_t code,
                  const std::vector<in_addr> &list) {
    if (!list.empty()) {
        addOption(packet, code, list.data(), list.size() * sizeof(in_addr));
    }
}

std::vector<std::uint8_t> reply(const std::vector<std::uint8_t> &query, std::uint8_t type,
                                const Settings &settings) {
    std::vector<std::uint8_t> packet(fixedPart, 0);
    packet[0] = 2; // BOOTREPLY
    packet[1] = query[1];
    packet[2] = query[2];
    std::memcpy(&packet[4], &query[4], 4);   // xid
    std::memcpy(&packet[10], &query[10], 2); // flags
    std::memcpy(&packet[16], &*settings.offered, 4);
    std::memcpy(&packet[28], &query[28], 16); // chaddr
    packet.insert(packet.end(), magicCookie.begin(), magicCookie.end());
    addOption(packet, 53, &type, 1);
    addOption(packet, 54, &settings.server, 4);
    addOption(packet, 1, &settings.mask, 4);
    if (settings.leaseSeconds) {
        const std::uint32_t seconds = htonl(*settings.leaseSeconds);
        addOption(packet, 51, &seconds, 4);
    }
    addAddresses(packet, 3, settings.routers);
    addAddresses(packet, 6, settings.dns);
    packet.push_back(255);
    packet.resize(std::max<std::size_t>(packet.size(), 300), 0);
    return packet;
}

const std::map<std::uint8_t, const char *> typeNames = {{discover, "DISCOVER"},
                                                        {request, "REQUEST"},
                                                        {decline, "DECLINE"},
                                                        {release, "RELEASE"},
                                                        {inform, "INFORM"}};

} // namespace

int main(int argc, char **argv) {
    const Settings settings = parse(argc, argv);
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    if (socket < 0 || setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        setsockopt(socket, SOL_SOCKET, SO_BINDTODEVICE, settings.interface.c_str(),
                   static_cast<socklen_t>(settings.interface.size())) != 0) {
        fail(std::string("cannot set up the socket: ") + std::strerror(errno));
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(serverPort);
    if (bind(socket, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        fail(std::string("cannot bind port 67: ") + std::strerror(errno));
    }
    std::ofstream log(settings.log, std::ios::app);
    sockaddr_in everyone{};
    everyone.sin_family = AF_INET;
    everyone.sin_port = htons(clientPort);
    everyone.sin_addr.s_addr = htonl(INADDR_BROADCAST);

    std::vector<std::uint8_t> packet(1500);
    for (;;) {
        const ssize_t count = recv(socket, packet.data(), packet.size(), 0);
        if (count < 0) {
            continue;
        }
        const std::vector<std::uint8_t> query(packet.begin(), packet.begin() + count);
        const auto type = messageType(query);
        if (!type || query[0] != 1) {
            continue;
        }
        if (const auto name = typeNames.find(*type); name != typeNames.end()) {
            log << name->second << std::endl;
        }
        if (settings.offered && (*type == discover || *type == request)) {
            const auto answer = reply(query, *type == discover ? offer : ack, settings);
            sendto(socket, answer.data(), answer.size(), 0,
                   reinterpret_cast<const sockaddr *>(&everyone), sizeof everyone);
        }
    }
}
