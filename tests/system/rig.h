#pragma once

#include "unique_fd.h"

#include <string>
#include <vector>

// A throw-away network for system tests: a "pc" and an "ap" network namespace joined by a
// veth pair. The ap side holds 192.168.188.253/24, a DHCP server for 192.168.188.100-150 and
// a web page on port 80. Nothing of it lives in the host's namespace.
namespace rig {

/// Empty when system tests can run here; otherwise why not (not root, no netns, a tool missing).
std::string unavailableReason();

/// The same for a rig with NetworkManager (NM, its bus daemon and nmcli installed).
std::string networkManagerUnavailableReason();
/// The same for a rig with systemd-networkd.
std::string networkdUnavailableReason();

struct RunResult {
    int status = -1;    ///< exit status, or -1 when the program did not exit normally
    std::string output; ///< standard output
};

/// Runs argv in the calling thread's network namespace without a shell; stderr is dropped.
/// argv[0] is looked up on PATH, then in the system's sbin directories. Output that a
/// background process of the program writes after the program has exited is not waited for.
RunResult run(const std::vector<std::string> &argv);

/// What a rig runs beyond the access point's side.
struct Options {
    /// A desktop's NetworkManager in the pc namespace, on a system bus of the rig's own,
    /// managing pc0 by DHCP. The rig is ready once pc0 holds NM's lease.
    bool networkManager = false;
    /// With networkManager: false leaves pc0 unmanaged by NM, so that netsh configures it.
    bool networkManagerManagesPc0 = true;
    /// With networkManager: pc0's profile is the one NM makes itself (IPv4 and IPv6 auto, NM's
    /// default timeouts), and the rig is ready once NM is activating it, lease or not.
    bool networkManagerDesktopProfile = false;
    /// With that profile: its ipv4.dhcp-timeout in seconds; 0 leaves NM's default.
    int networkManagerDhcpTimeout = 0;
    /// Instead of NM: systemd-networkd on the rig's own bus, giving pc0 192.168.188.9/24.
    bool systemdNetworkd = false;
    /// With systemdNetworkd: networkd runs pc0 by DHCP=yes instead.
    bool networkdByDhcp = false;
    /// false: the AP runs no DHCP server, as a new or reset access point; ended before anything
    /// in the pc namespace starts.
    bool apDhcpServer = true;
};

class Rig {
public:
    /// Builds the rig under names unique to this process; sweeps leftovers of crashed runs
    /// first. Throws std::runtime_error when it cannot be built.
    explicit Rig(Options options = {});
    /// Tears everything down; also done for SIGINT, SIGTERM and SIGHUP.
    ~Rig();
    Rig(const Rig &) = delete;
    Rig &operator=(const Rig &) = delete;

    const std::string &pcNamespace() const { return pcNamespace_; }
    const std::string &apNamespace() const { return apNamespace_; }
    /// The pc namespace's side of the veth pair; it starts up, without an IPv4 address.
    static constexpr const char *pcInterface = "pc0";
    static constexpr const char *apAddress = "192.168.188.253";
    /// The text the AP's web page serves at "/".
    static constexpr const char *apPageMarker = "Maro test access point";

    /// Adds count further veth interfaces to the pc namespace, named pc1, pc2, ..., each up
    /// with its own 10.77.N.1/24 address.
    void addExtraInterfaces(int count);

    /// Ends the AP's web server: its address still answers, port 80 refuses connections.
    void stopWebServer();

    /// Moves the AP's address from the ap side interface that holds it (ap0 at first) to
    /// apInterface: "ap1" is the peer of the extra interface pc1. An empty name removes it, so
    /// that nothing answers at it any more. The AP answers ARP only on the interface holding it.
    void moveApAddress(const std::string &apInterface);

    /// Gives the AP addressWithPrefix ("192.168.1.1/24") on ap0 in place of its IPv4 addresses
    /// there, its web page served at that address; the DHCP server stays as it is.
    void moveAccessPoint(const std::string &addressWithPrefix);

    /// Adds addressWithPrefix to ap0 and announces it by one gratuitous ARP, as a device does
    /// that has just started.
    void announce(const std::string &addressWithPrefix);

    /// Replaces the AP's DHCP server by one that offers and acknowledges exactly what
    /// arguments say, unchecked (options of tests/system/dhcp_server.cpp: --offer ADDR,
    /// --mask MASK, --router ADDR, --dns ADDR, --lease SECONDS). Calling it again replaces
    /// that server in turn.
    void serveDhcp(const std::vector<std::string> &arguments);
    /// The message types that server has received so far, one a line ("DISCOVER", ...).
    std::string dhcpServerLog() const;

    /// Ends the rig's NetworkManager and starts it again, finding in its /run what it left
    /// there (keepRun, as systemctl restart has it) or nothing (as after a reboot); returns
    /// once pc0 holds a lease again.
    void restartNetworkManager(bool keepRun);

    /// The rig's own folder, which holds NetworkManager's files under nm/.
    std::string stateFolder() const { return "/run/maro-rig/" + id_; }
    /// The D-Bus address of the rig's system bus. Its socket exists only with NetworkManager or
    /// networkd; without them, what the rig runs finds no bus rather than the host's.
    const std::string &busAddress() const { return busAddress_; }
    /// What NetworkManager has logged so far; empty without it.
    std::string networkManagerLog() const;

    /// Runs argv inside the pc namespace (or the ap one) through `ip netns exec`, without a
    /// shell; stderr is dropped. In the pc namespace, DBUS_SYSTEM_BUS_ADDRESS is busAddress(),
    /// and /run is runFolder().
    RunResult runInPc(const std::vector<std::string> &argv) const;
    RunResult runInAp(const std::vector<std::string> &argv) const;

    /// The IPv4 addresses of an interface of the pc namespace as "ADDR/PREFIX", kernel order.
    /// Throws std::runtime_error when the pc namespace has no such interface.
    std::vector<std::string> pcAddresses(const std::string &interfaceName = pcInterface) const;

private:
    std::string id_;
    std::string pcNamespace_;
    std::string apNamespace_;
    std::string busAddress_;
    int extraInterfaces_ = 0;
    std::string apAddressHolder_ = "ap0";
    int teardownSlot_ = -1;
};

/// The folder that what runs in a rig's pc namespace sees as /run, one for all the rigs of this
/// process as the host's /run is one for all its namespaces: netsh keeps its run state there,
/// and so leaves none in the host's /run. It holds the host's /run/netns and /run/maro-rig,
/// and exists while a rig of this process does.
std::string runFolder();

/// Moves the calling thread into a rig's pc namespace for its lifetime, and back, with /run
/// being runFolder() meanwhile. Child processes the thread starts meanwhile run there too.
/// Rigs are built and removed outside of it: their namespaces would not be seen elsewhere.
class ScopedNamespace {
public:
    explicit ScopedNamespace(const std::string &name);
    ~ScopedNamespace();
    ScopedNamespace(const ScopedNamespace &) = delete;
    ScopedNamespace &operator=(const ScopedNamespace &) = delete;

private:
    netsh::unique_fd original_;
    netsh::unique_fd originalMounts_;
    netsh::unique_fd originalDirectory_;
};

} // namespace rig
