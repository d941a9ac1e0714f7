#pragma once

#include "toolutils.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

namespace netconfig {

enum class AddressFamily { IPv4, IPv6, Other };

/// One address record of an interface, as the system reports it.
struct AddressRecord {
    AddressFamily family = AddressFamily::Other;
    QString address;
    QString netmask; ///< dotted decimal for IPv4
};

struct InterfaceAddresses {
    QString name; ///< the name netsh knows the interface by
    QList<AddressRecord> records;
};

/// One reading of the system's interfaces: addresses in adapter order, up flags and the
/// loopback interfaces by name.
struct InterfaceSnapshot {
    QList<InterfaceAddresses> interfaces;
    QHash<QString, bool> up; ///< operational (up and running); a missing name counts as down
    QSet<QString> loopback = {};
};

/// What an address says when asked through one interface: at the link layer, then on port 80.
enum class LinkAnswer {
    NotReady,    ///< the interface's own address cannot be used yet (a duplicate check still runs)
    Silent,      ///< no link-layer answer
    NoWebServer, ///< something answers, but port 80 refuses or stays silent
    WebServer,   ///< a web server accepts connections
};

/// One interface to ask through, and its own address in the subnet of the address asked for.
struct LinkProbe {
    QString interfaceName;
    QString sourceAddress;

    friend bool operator==(const LinkProbe &, const LinkProbe &) = default;
};

/// Asks address through every probe at once, until deadline; one answer per probe, in order.
using AddressProbe =
    std::function<QList<LinkAnswer>(const QList<LinkProbe> &probes, const QString &address,
                                    std::chrono::steady_clock::time_point deadline)>;

/// Something a search found on an interface's link where the access point was expected.
struct ApCandidate {
    QString address;
    bool webPage = false; ///< a web server accepts connections on port 80
    /// Empty when the address lies in one of the interface's subnets. Otherwise a free address
    /// of its /24, which nothing on the link answered for, for the interface to take.
    QString localAddress = {};
    /// Set instead of a local address where another interface of the PC that is up already has
    /// a subnet overlapping the find's /24: that interface, through which the way to the find
    /// would go.
    QString subnetInterface = {};

    friend bool operator==(const ApCandidate &, const ApCandidate &) = default;
};

/// Looks for the access point on one interface's link, within budget, unless stop is requested
/// first; what it found, best first.
using AccessPointSearch =
    std::function<QList<ApCandidate>(const QString &interfaceName, const QString &apAddress,
                                     std::chrono::milliseconds budget, std::stop_token stop)>;

/// Receives the result of a command started through Host::startCommand.
using CommandCallback = std::function<void(hostshell::CommandResult)>;

/// Starts watching the interfaces: changed is called from the calling thread's event loop each
/// time their IPv4 addresses or up states may have changed, until context is destroyed.
using InterfaceWatch = std::function<void(QObject *context, std::function<void()> changed)>;

/// The operating system as this library sees it: the interface query, the command runner
/// (blocking and asynchronous), the probe that asks an address on the link, the search of the
/// link and the watch on the interfaces.
struct Host {
    std::function<InterfaceSnapshot()> queryInterfaces;
    /// Runs a command to its end.
    std::function<hostshell::CommandResult(const QStringList &)> runCommand;
    /// Starts a command and returns at once; the callback gets its result from the calling
    /// thread's event loop. Destroying the context object first ends the command, and the
    /// callback is not called.
    std::function<void(const QStringList &, QObject *context, CommandCallback)> startCommand;
    /// Asks an address on the link, for the way to the access point.
    AddressProbe probeAddress = {};
    /// Looks for the access point where nothing answers at its address.
    AccessPointSearch findAccessPoint = {};
    /// Tells of changes to the interfaces; when empty, nothing is watched.
    InterfaceWatch watchInterfaces = {};
};

/// The real system: its interface query, safe_subprocess and start_subprocess, and the
/// system's own change notifications.
Host systemHost();

/// The qualifying interfaces, position by position, all from one snapshot: each one's name,
/// info text, up flag, qualifying addresses and DHCP flag. The info text is made from the
/// addresses and the DHCP flag by infoText.
struct InterfaceLists {
    QStringList interfacesNames;
    QStringList interfacesInfos;
    QList<bool> interfacesState;
    QList<QStringList> interfacesAddresses;
    QList<bool> interfacesDhcp; ///< false until the DHCP probe has found the interface on DHCP

    friend bool operator==(const InterfaceLists &, const InterfaceLists &) = default;
};

/// Names, info texts and up flags of the qualifying interfaces from a single snapshot.
InterfaceLists getNetInterfaces(const Host &host);

/// What getNetInterfaces gives, but without any DHCP mark: one snapshot and no command run.
InterfaceLists getNetInterfacesUnprobed(const Host &host);

/// Starts the DHCP probes of all of lists' interfaces at once and returns at once. done receives
/// lists with the DHCP flags and marks set as getNetInterfaces sets them, from the calling thread's
/// event loop once every probe has answered. Destroying context first ends the probes instead.
void startDHCPProbes(const Host &host, InterfaceLists lists, QObject *context,
                     std::function<void(InterfaceLists)> done);

/// The names of the qualifying interfaces.
QStringList getNetInterfacesNames(const Host &host);

/// What an info text ends with when the probe finds the interface configured through DHCP.
inline constexpr QLatin1StringView DHCP_MARK(" [DHCP] ");

/// The info text of an interface with these qualifying addresses, "( 10.0.0.1 10.0.0.2 ) ",
/// followed by DHCP_MARK where it is on DHCP; "( ) " without addresses.
QString infoText(const QStringList &addresses, bool dhcp);

/// Info texts and up flags of the qualifying interfaces.
std::pair<QStringList, QList<bool>> getNetInterfacesInfos(const Host &host);

/// The qualifying addresses of one interface and their netmasks, in record order.
std::pair<QStringList, QStringList> getIpAddresses(const Host &host, const QString &interfaceName);

/// Whether netsh reports the interface as configured through DHCP.
bool hasDHCP(const Host &host, const QString &interfaceName);

/// Starts the probe of hasDHCP and returns at once; done receives its answer from the calling
/// thread's event loop, unless context is destroyed first.
void startHasDHCP(const Host &host, const QString &interfaceName, QObject *context,
                  std::function<void(bool)> done);

/// What addIpAddress did.
struct AddOutcome {
    hostshell::CommandResult result; ///< the last netsh run's
    /// The addresses the interface had before and lacked after a successful add, in the old
    /// order; empty when the add itself failed.
    QStringList lost;
    /// The first of lost, as many as were added back before a run failed.
    QStringList putBack;
    /// The address went in beside the DHCP lease, and the interface stays on DHCP.
    bool keptDhcp = false;
    /// The addresses of 169.254.0.0/16 an interface on DHCP lost with the add: its system made
    /// them while DHCP found no server and makes a new one once it is back on DHCP, so they are
    /// not put back as static ones. Not in lost.
    QStringList dropped = {};
    /// The interface's addresses before the add.
    QStringList found = {};
};

/// Adds a static address and puts back any address the interface lost on the way.
AddOutcome addIpAddress(const Host &host, const QString &interfaceName, const QString &ipAddress,
                        const QString &ipMask);

/// Notes an add in ontoBare, the addresses this program added to one interface while it held no
/// IPv4 address but ones of ontoBare: the added address joins them where the add found no other.
/// Kept by the caller between the commands, one per interface.
void noteAddOntoBare(const AddOutcome &outcome, const QString &ipAddress, QStringList &ontoBare);

/// Deletes an address unless it would be the interface's last one; std::nullopt when nothing
/// was run for that reason. The last one goes where it is one of ontoBare (noteAddOntoBare):
/// the interface is then left without an IPv4 address, as it was found. A deleted address
/// leaves ontoBare.
std::optional<hostshell::CommandResult> deleteIpAddress(const Host &host,
                                                        const QString &interfaceName,
                                                        const QString &ipAddress,
                                                        QStringList &ontoBare);

/// Hands the interface back to DHCP.
hostshell::CommandResult enableDHCP(const Host &host, const QString &interfaceName);

/// Windows' "DHCP/static IP coexistence" of an interface: while it is on, static addresses sit
/// beside the DHCP lease and the interface stays on DHCP.
enum class Coexistence { Off, On, Unknown };

/// The interface's coexistence as "netsh interface ipv4 show interface" reports it; Unknown
/// where the report has no such line (a Windows that predates it) or the run fails.
Coexistence readCoexistence(const Host &host, const QString &interfaceName);

/// Turns the interface's coexistence on or off.
hostshell::CommandResult setCoexistence(const Host &host, const QString &interfaceName, bool on);

/// Where an address of an interface came from, as "netsh interface ipv4 show ipaddresses"
/// types it.
enum class AddressOrigin { Dhcp, Manual, Other };

/// One IPv4 address of that report with its origin.
struct TypedAddress {
    QString address;
    AddressOrigin origin = AddressOrigin::Other;

    friend bool operator==(const TypedAddress &, const TypedAddress &) = default;
};

/// The interface's IPv4 addresses with their origins, in the report's order; std::nullopt
/// where the run fails.
std::optional<QList<TypedAddress>> readAddressOrigins(const Host &host,
                                                      const QString &interfaceName);

/// What this program has set beside one interface's DHCP lease, so that the way back to DHCP
/// only can undo it. Kept by the caller between the commands, one per interface.
struct BesideLease {
    QStringList added; ///< the addresses added beside the lease that may still be there
    /// Coexistence as it was before this program turned it on; empty while it has not.
    std::optional<Coexistence> coexistenceBefore;
};

/// Adds a static address to an interface on DHCP so that it stays on DHCP: turns coexistence
/// on first, then adds as addIpAddress does, put-back included but for the autoconfiguration
/// addresses (dropped). Where the interface refuses coexistence, it is that add alone.
AddOutcome addIpAddressBesideLease(const Host &host, const QString &interfaceName,
                                   const QString &ipAddress, const QString &ipMask,
                                   BesideLease &beside);

/// What returnToDhcp did.
struct DhcpOutcome {
    hostshell::CommandResult result; ///< the last netsh run's
    /// The interface was on DHCP with addresses beside its lease, and those were removed
    /// rather than running enableDHCP.
    bool besideLease = false;
    QStringList removed; ///< the addresses removed, up to a run that failed
};

/// Leaves the interface on DHCP only. On DHCP already (onDhcp), it removes the addresses beside
/// the lease: those added through beside, and every one netsh types as set by hand, whoever
/// added it and whenever; otherwise, or with none of them left, it is enableDHCP. Either way
/// coexistence goes back to what it was once nothing stands beside the lease.
DhcpOutcome returnToDhcp(const Host &host, const QString &interfaceName, bool onDhcp,
                         BesideLease &beside);

/// Tells beside that address has left the interface. Once none of the addresses added beside
/// the lease is left, coexistence goes back to what it was; returns whether that happened.
bool forgetBesideLease(const Host &host, const QString &interfaceName, const QString &address,
                       BesideLease &beside);

} // namespace netconfig
