#pragma once

// A fake netsh world for tests: a table of interfaces that serves as a netconfig::Host. Its
// interface query reads the table, and its command runner answers the four netsh argument
// lists the library sends the way Windows' netsh does, changing the table as it goes. It
// records every run and every query, and can be told to fail a run or to drop addresses on an
// add, so a test reads as a scenario:
//
//     FakeNetsh world({{.name = "Wi-Fi", .ipv4 = {{"10.0.0.5", "255.0.0.0"}}}});
//     world.dropOnNextAdd("Wi-Fi", {"10.0.0.5"});
//     addIpAddress(world.host(), "Wi-Fi", "192.168.188.250", "255.255.255.0");
//     EXPECT_EQ(world.commands(), (QList<QStringList>{addAddressCommand(...), ...}));

#include "netconfig.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace netconfig::fakes {

/// One IPv4 address of a fake interface with its dotted-decimal netmask.
struct FakeAddress {
    QString address;
    QString mask;

    friend bool operator==(const FakeAddress &, const FakeAddress &) = default;
};

/// One row of the table. Every member has a default, so rows read as designated initializers.
struct FakeInterface {
    QString name{};
    bool up = true;
    QList<FakeAddress> ipv4{};           ///< reported in this order
    QList<AddressRecord> otherRecords{}; ///< IPv6, link layer, ...: reported after the IPv4 ones
    bool dhcp = false;                   ///< configured through DHCP, as "show config" reports
    std::optional<FakeAddress> lease{};  ///< what "set address NAME dhcp" hands out, if anything
    /// "DHCP/static IP coexistence": while on, an add keeps the interface on DHCP. Empty for a
    /// Windows that predates it, which refuses the setting and does not report it.
    std::optional<bool> coexistence = false;
    /// The addresses set by hand beside the lease while on DHCP, which "show ipaddresses" types
    /// Manual and every other one Dhcp; off DHCP, it types all of them Manual.
    QStringList manual{};
};

/// What answers at one address of the fake world, and through which interfaces.
struct FakeAccessPoint {
    QString address{};
    QStringList answersOn{}; ///< interfaces through which it answers at the link layer
    bool webServer = true;   ///< whether port 80 accepts connections
    /// How many probes, from now on, find the interfaces' own addresses not usable yet.
    int notReadyProbes = 0;
};

/// One call of the fake address probe.
struct FakeProbe {
    QList<LinkProbe> probes;
    QString address;

    friend bool operator==(const FakeProbe &, const FakeProbe &) = default;
};

/// One call of the fake access point search.
struct FakeSearch {
    QString interfaceName;
    QString apAddress;
    std::chrono::milliseconds budget;

    friend bool operator==(const FakeSearch &, const FakeSearch &) = default;
};

/// The argument lists the library sends, "netsh" first.
QStringList addAddressCommand(const QString &name, const QString &address, const QString &mask);
QStringList deleteAddressCommand(const QString &name, const QString &address);
QStringList setDhcpCommand(const QString &name);
QStringList showConfigCommand(const QString &name);
QStringList showInterfaceCommand(const QString &name);
QStringList setCoexistenceCommand(const QString &name, bool on);
QStringList showAddressesCommand(const QString &name);

/// netsh's "show config" report of one interface, as Windows lays it out (CRLF line ends).
/// A DHCP interface has "DNS servers configured through DHCP:", a static one
/// "Statically Configured DNS Servers:".
QByteArray configReport(const FakeInterface &row);

/// The fake world. Not copyable: the Hosts it hands out point at it.
class FakeNetsh {
public:
    FakeNetsh() = default;
    explicit FakeNetsh(QList<FakeInterface> interfaces);
    FakeNetsh(const FakeNetsh &) = delete;
    FakeNetsh &operator=(const FakeNetsh &) = delete;

    /// A Host over this world; it refers to the world, which must outlive it.
    Host host();

    /// The table, in the order the query reports it. Tests may change it between calls.
    QList<FakeInterface> &interfaces() { return interfaces_; }
    const QList<FakeInterface> &interfaces() const { return interfaces_; }
    /// The row named name, or nullptr.
    FakeInterface *find(const QString &name);
    const FakeInterface *find(const QString &name) const;
    /// The IPv4 address texts of the row named name, in order; empty when there is no such row.
    QStringList addresses(const QString &name) const;
    /// Removes the row named name, as when an adapter is unplugged.
    void removeInterface(const QString &name);

    /// The interface query: every row in table order, with its up flag. Counted in queryCount().
    InterfaceSnapshot queryInterfaces();

    /// The command runner. Recorded in commands(). Answers:
    /// - "netsh interface ip add address NAME ADDR MASK": appends (ADDR, MASK) and, unless its
    ///   coexistence is on, takes the interface out of DHCP, as Windows does; fails if NAME is
    ///   unknown or ADDR is present.
    /// - "netsh interface ip delete address NAME ADDR": removes ADDR; fails if it is absent.
    /// - "netsh interface ip set address NAME dhcp": removes the static IPv4 addresses, marks
    ///   the interface DHCP and adds its lease, if any; fails if it is DHCP already.
    /// - "netsh interface ip show config NAME": configReport() of the row.
    /// - "netsh interface ipv4 set interface interface=NAME dhcpstaticipcoexistence=enabled"
    ///   (or disabled): sets the row's coexistence; fails where it has none.
    /// - "netsh interface ipv4 show interface interface=NAME": a report whose last line is the
    ///   row's coexistence, where it has one.
    /// - "netsh interface ipv4 show ipaddresses interface=NAME": Windows' table of the row's
    ///   addresses, each typed as manual says.
    /// A failure is ok=false with a one-line message, as netsh prints it. Any other netsh
    /// command fails the same way; a program other than netsh fails as one that cannot be
    /// started, with an operating-system style message.
    hostshell::CommandResult runCommand(const QStringList &command);

    /// The asynchronous runner: runs the command as runCommand does at once, recorded the same
    /// way, and hands its result to done through context's event queue, as a child's end
    /// arrives; nothing arrives once context is gone.
    void startCommand(const QStringList &command, QObject *context, CommandCallback done);

    /// The address probe: through each named interface, the access point answers as it is
    /// set up in accessPoint(); everything else is silent. Recorded in probeCalls().
    QList<LinkAnswer> probeAddress(const QList<LinkProbe> &probes, const QString &address);
    /// The access point the probe consults. Tests may change it between calls.
    FakeAccessPoint &accessPoint() { return accessPoint_; }
    /// Every probe so far, in order.
    const QList<FakeProbe> &probeCalls() const { return probeCalls_; }

    /// The access point search: hands back searchResult() at once. Recorded in searchCalls().
    QList<ApCandidate> findAccessPoint(const QString &interfaceName, const QString &apAddress,
                                       std::chrono::milliseconds budget);
    /// What the search finds. Tests may change it between calls.
    QList<ApCandidate> &searchResult() { return searchResult_; }
    /// Every search so far, in order.
    const QList<FakeSearch> &searchCalls() const { return searchCalls_; }

    /// The watch on the interfaces: changed is called for every announceChange() from then on,
    /// until context is gone.
    void watchInterfaces(QObject *context, std::function<void()> changed);
    /// Tells every watch that the interfaces changed, through its context's event queue, as the
    /// system's notification arrives. Tests change the table first.
    void announceChange();
    /// How many watches are on, their contexts still there.
    qsizetype watchCount() const;

    /// Makes the run at position index of commands() (0 for the first) fail with exactly
    /// output as its output, without touching the table.
    void failRun(int index, QByteArray output);
    /// Makes every run whose argument list matches fail likewise.
    void failRunsMatching(std::function<bool(const QStringList &)> matches, QByteArray output);
    /// On the next add command received for name (known to the table), removes addresses
    /// from it first, as Windows does when an interface leaves DHCP. This happens before the
    /// run's outcome is decided, so it also applies to an add made to fail. Each call is used
    /// up by one add; several calls queue up.
    void dropOnNextAdd(const QString &name, QStringList addresses);

    /// Every argument list run so far, in order.
    const QList<QStringList> &commands() const { return commands_; }
    /// How many times the interface query was taken.
    int queryCount() const { return queryCount_; }
    /// Forgets the recorded commands, queries, probes and searches; failRun indexes then count
    /// from 0 again.
    void clearRecords();

private:
    struct FailRule {
        std::function<bool(int index, const QStringList &)> matches;
        QByteArray output;
    };
    struct DropRule {
        QString name;
        QStringList addresses;
    };
    struct Watch {
        QPointer<QObject> context;
        std::function<void()> changed;
    };

    hostshell::CommandResult answer(const QStringList &netshArguments);
    void applyDropRule(const QStringList &command);

    QList<FakeInterface> interfaces_;
    QList<QStringList> commands_;
    int queryCount_ = 0;
    FakeAccessPoint accessPoint_;
    QList<FakeProbe> probeCalls_;
    QList<ApCandidate> searchResult_;
    QList<FakeSearch> searchCalls_;
    QList<FailRule> failRules_;
    QList<DropRule> dropRules_;
    QList<Watch> watches_;
};

} // namespace netconfig::fakes
