#pragma once

// The whole job as a user does it, on whatever system the test runs on: the real window on the
// real interface query, runner and netsh, and the real browser path. The Linux end-to-end test
// runs it inside the rig's pc namespace; the Windows build runs it under Wine inside one.

#include "mainwindow.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QRadioButton;

namespace e2e {

/// The window opened on the real system, and what a user sees and clicks in it.
class Window {
public:
    Window();

    void click(const char *button) const;
    /// Types text over field's selected text one key at a time, each key going to the field
    /// that has the cursor by then, as a keyboard does; then presses Enter there and waits
    /// until what it started is done.
    void typeAndEnter(const char *field, const QString &text) const;
    QString entry() const;
    /// The entry of the interface named name; empty when the list has none.
    QString entryOf(const QString &name) const;
    /// Picks the entry of the interface named name.
    void select(const QString &name) const;
    bool entryChecked() const;
    /// Whether the entry of the interface named name can be picked.
    bool entryEnabled(const QString &name) const;
    QString status() const;
    QColor colour(const char *label) const;
    /// The four fields named prefix1 to prefix4, joined with dots.
    QString dottedFields(const char *prefix) const;
    QWidget *widget() const { return window_.get(); }

private:
    template <typename T> T *find(const char *name) const;
    QRadioButton *entryNamed(const QString &name) const;

    std::unique_ptr<maro::MainWindow> window_;
};

struct World {
    /// The interface that leads to the access point; it starts without an IPv4 address.
    QString interfaceName;
    /// An interface's IPv4 addresses as "ADDR/PREFIX", sorted, as the system now has them.
    std::function<std::vector<std::string>(const QString &interfaceName)> addresses;
    /// Where the browser stand-in writes the address it was given ("given") and the page it
    /// fetched ("page").
    QString browserHome;
    /// The text the access point's page holds.
    QByteArray pageMarker;
    /// Another program (a desktop's NetworkManager) already runs the interface by DHCP.
    bool dhcpByOthers = false;
    /// Whether a DHCP client of netsh's own runs; unset where that cannot be seen.
    std::function<bool()> netshClientRuns;
    /// Runs iproute2's ip with these arguments in the interface's network namespace, as
    /// another program changing the interface behind the window's back.
    std::function<void(const QStringList &ipArguments)> changeFromOutside = {};
};

/// DHCP lease listed with its mark, Add IP, Connect to AP fetching the page and reporting the
/// access point reachable, the same Add refused, Delete, Delete of the last address refused, Set
/// DHCP. Reports through GoogleTest.
void runTypicalRequest(const World &world);

/// What the whole job comes to where the access point hands out no addresses, on one system.
/// Patterns are whole-text regular expressions.
struct WithoutServer {
    /// The entry at start: the interface holds no IPv4 address, or only the link-local one its
    /// DHCP gives meanwhile.
    QString listed;
    /// Add IP's status line; where the add is refused, the start of it.
    QString added;
    bool addRefused = false;
    /// Delete IP's status line, for the address Add IP added, or its refusal.
    QString deleted = {};
    /// Set DHCP's status line.
    QString backOnDhcp = {};
    /// Whether the interface's addresses after Set DHCP are what its DHCP gives while it finds
    /// no server.
    std::function<bool(const std::vector<std::string> &addresses)> leftAsFound = {};
    /// The add takes the interface off DHCP and, with it, what DHCP gave it: the added address
    /// is its only one then, and Delete IP of it is refused (Set DHCP is the way back).
    bool addTakesFound = false;
};

/// The job at an access point without a DHCP server: the interface is listed as expected.listed,
/// Add IP adds the default address (or is refused, and nothing changes), Connect to AP fetches
/// the page and reports it reachable, Delete IP of that address leaves the interface as found,
/// Add IP again, and Set DHCP leaves nothing of it there. The status lines are compared in the
/// window's language. Reports through GoogleTest.
void runJobWithoutDhcpServer(const World &world, const WithoutServer &expected);

/// Connect to AP on an interface with an address in the access point's subnet while the access
/// point's address is gone: the search of the link finds nothing, and within 3.5 s the status
/// line says that nothing answers.
void connectWhereNothingAnswers(const World &world);

/// Connect to AP where the access point no longer answers at its address but at found: the
/// status line says so within 3.5 s and Access Point IP holds found; with localAddress, Local IP
/// holds it, and Add IP puts it on the interface. Then Connect to AP fetches found's page and
/// reports it reachable. With MARO_SCREENSHOT_DIR set, the window after the first Connect to AP
/// is saved there as shot.png.
void followTheFind(const World &world, const QString &found, const QString &localAddress,
                   const QString &status, const QString &shot);

/// With the interface holding an address and so an entry, nothing clicked but Set DHCP: an
/// address another program adds appears in the entry within two seconds, the link going down
/// disables the entry and coming up enables it, and the lease after Set DHCP replaces the
/// link-local address by itself.
void followChangesFromOutside(const World &world);

/// Types 192.168.188.251 into Local IP in one go and presses Enter: the system holds the
/// address beside the ones it had. The interface must be listed, so hold an address already.
void typeAnAddressAndEnter(const World &world);

/// Adds address with mask to interfaceName through the address command and checks that the
/// system took it: the name reached netsh intact, whatever letters it holds. expected is the
/// address as World::addresses lists it.
void addThroughNetsh(const World &world, const QString &interfaceName, const QString &address,
                     const QString &mask, const std::string &expected);

} // namespace e2e
