#include "fake_netsh.h"

#include <QHostAddress>
#include <algorithm>
#include <bit>

namespace netconfig::fakes {

namespace {

// A literal, not a QString object: the command builders also serve static test tables.
constexpr QLatin1StringView NETSH("netsh");

/// One line of netsh's output, in the encoding netsh writes on this system.
QByteArray line(const QString &text) {
    return hostshell::console_bytes(text) + "\r\n";
}

hostshell::CommandResult failure(const QString &message) {
    return {false, line(message)};
}

/// "    Label:" padded so that values line up in one column, as netsh prints them.
QByteArray labelled(const QString &label, const QString &value) {
    const QString field = label + QLatin1Char(':');
    return line(QStringLiteral("    ") +
                field.leftJustified(std::max<qsizetype>(38, field.size() + 1)) + value);
}

/// "192.168.1.0/24 (mask 255.255.255.0)" for 192.168.1.5 with 255.255.255.0.
QString subnetPrefix(const FakeAddress &address) {
    const quint32 ip = QHostAddress(address.address).toIPv4Address();
    const quint32 mask = QHostAddress(address.mask).toIPv4Address();
    return QStringLiteral("%1/%2 (mask %3)")
        .arg(QHostAddress(ip & mask).toString())
        .arg(std::popcount(mask))
        .arg(address.mask);
}

/// "interface ip VERB OBJECT ..." with size words after "netsh".
bool isForm(const QStringList &args, const char *verb, const char *object, qsizetype size) {
    return args.size() == size && args[0] == QLatin1String("interface") &&
           args[1] == QLatin1String("ip") && args[2] == QLatin1String(verb) &&
           args[3] == QLatin1String(object);
}

} // namespace

QStringList addAddressCommand(const QString &name, const QString &address, const QString &mask) {
    return {NETSH, "interface", "ip", "add", "address", name, address, mask};
}

QStringList deleteAddressCommand(const QString &name, const QString &address) {
    return {NETSH, "interface", "ip", "delete", "address", name, address};
}

QStringList setDhcpCommand(const QString &name) {
    return {NETSH, "interface", "ip", "set", "address", name, "dhcp"};
}

QStringList showConfigCommand(const QString &name) {
    return {NETSH, "interface", "ip", "show", "config", name};
}

QStringList showInterfaceCommand(const QString &name) {
    return {NETSH, "interface", "ipv4", "show", "interface", "interface=" + name};
}

QStringList showAddressesCommand(const QString &name) {
    return {NETSH, "interface", "ipv4", "show", "ipaddresses", "interface=" + name};
}

QStringList setCoexistenceCommand(const QString &name, bool on) {
    return {NETSH,
            "interface",
            "ipv4",
            "set",
            "interface",
            "interface=" + name,
            on ? "dhcpstaticipcoexistence=enabled" : "dhcpstaticipcoexistence=disabled"};
}

QByteArray configReport(const FakeInterface &row) {
    QByteArray report = line({});
    report += line(QStringLiteral("Configuration for interface \"%1\"").arg(row.name));
    report += labelled("DHCP enabled", row.dhcp ? "Yes" : "No");
    for (const FakeAddress &address : row.ipv4) {
        report += labelled("IP Address", address.address);
        report += labelled("Subnet Prefix", subnetPrefix(address));
    }
    report += labelled("InterfaceMetric", "25");
    if (row.dhcp) {
        report += labelled("DNS servers configured through DHCP", "None");
        report += labelled("Register with which suffix", "Primary only");
        report += labelled("WINS servers configured through DHCP", "None");
    } else {
        report += labelled("Statically Configured DNS Servers", "None");
        report += labelled("Register with which suffix", "Primary only");
        report += labelled("Statically Configured WINS Servers", "None");
    }
    report += line({});
    return report;
}

FakeNetsh::FakeNetsh(QList<FakeInterface> interfaces) : interfaces_(std::move(interfaces)) {}

Host FakeNetsh::host() {
    return Host{
        [this] { return queryInterfaces(); },
        [this](const QStringList &command) { return runCommand(command); },
        [this](const QStringList &command, QObject *context, CommandCallback done) {
            startCommand(command, context, std::move(done));
        },
        [this](const QList<LinkProbe> &probes, const QString &address,
               std::chrono::steady_clock::time_point) { return probeAddress(probes, address); },
        [this](const QString &interfaceName, const QString &apAddress,
               std::chrono::milliseconds budget,
               std::stop_token) { return findAccessPoint(interfaceName, apAddress, budget); },
        [this](QObject *context, std::function<void()> changed) {
            watchInterfaces(context, std::move(changed));
        },
    };
}

QList<ApCandidate> FakeNetsh::findAccessPoint(const QString &interfaceName,
                                              const QString &apAddress,
                                              std::chrono::milliseconds budget) {
    searchCalls_.append({interfaceName, apAddress, budget});
    return searchResult_;
}

void FakeNetsh::watchInterfaces(QObject *context, std::function<void()> changed) {
    watches_.append({context, std::move(changed)});
}

void FakeNetsh::announceChange() {
    for (const Watch &watch : watches_) {
        if (watch.context) {
            QMetaObject::invokeMethod(watch.context, watch.changed, Qt::QueuedConnection);
        }
    }
}

qsizetype FakeNetsh::watchCount() const {
    return std::count_if(watches_.begin(), watches_.end(),
                         [](const Watch &watch) { return !watch.context.isNull(); });
}

QList<LinkAnswer> FakeNetsh::probeAddress(const QList<LinkProbe> &probes, const QString &address) {
    probeCalls_.append({probes, address});
    const bool notReady = accessPoint_.notReadyProbes > 0;
    if (notReady) {
        --accessPoint_.notReadyProbes;
    }
    QList<LinkAnswer> answers;
    for (const LinkProbe &probe : probes) {
        if (notReady) {
            answers.append(LinkAnswer::NotReady);
        } else if (address != accessPoint_.address ||
                   !accessPoint_.answersOn.contains(probe.interfaceName)) {
            answers.append(LinkAnswer::Silent);
        } else {
            answers.append(accessPoint_.webServer ? LinkAnswer::WebServer
                                                  : LinkAnswer::NoWebServer);
        }
    }
    return answers;
}

FakeInterface *FakeNetsh::find(const QString &name) {
    const auto it = std::find_if(interfaces_.begin(), interfaces_.end(),
                                 [&](const FakeInterface &row) { return row.name == name; });
    return it == interfaces_.end() ? nullptr : &*it;
}

const FakeInterface *FakeNetsh::find(const QString &name) const {
    return const_cast<FakeNetsh *>(this)->find(name);
}

QStringList FakeNetsh::addresses(const QString &name) const {
    QStringList result;
    if (const FakeInterface *row = find(name)) {
        for (const FakeAddress &address : row->ipv4) {
            result.append(address.address);
        }
    }
    return result;
}

void FakeNetsh::removeInterface(const QString &name) {
    interfaces_.removeIf([&](const FakeInterface &row) { return row.name == name; });
}

InterfaceSnapshot FakeNetsh::queryInterfaces() {
    ++queryCount_;
    InterfaceSnapshot snapshot;
    for (const FakeInterface &row : interfaces_) {
        InterfaceAddresses entry{row.name, {}};
        for (const FakeAddress &address : row.ipv4) {
            entry.records.append({AddressFamily::IPv4, address.address, address.mask});
        }
        entry.records.append(row.otherRecords);
        snapshot.interfaces.append(std::move(entry));
        snapshot.up.insert(row.name, row.up);
    }
    return snapshot;
}

hostshell::CommandResult FakeNetsh::runCommand(const QStringList &command) {
    const int index = int(commands_.size());
    commands_.append(command);
    if (command.value(0) != NETSH) {
        // What the runner reports when the program cannot be started at all.
        return {false, "The system cannot find the file specified."};
    }
    applyDropRule(command);
    for (const FailRule &rule : failRules_) {
        if (rule.matches(index, command)) {
            return {false, rule.output};
        }
    }
    return answer(command.mid(1));
}

void FakeNetsh::startCommand(const QStringList &command, QObject *context, CommandCallback done) {
    QMetaObject::invokeMethod(
        context, [done = std::move(done), result = runCommand(command)] { done(result); },
        Qt::QueuedConnection);
}

hostshell::CommandResult FakeNetsh::answer(const QStringList &args) {
    // Every form names the interface in the same place, "set interface", "show interface" and
    // "show ipaddresses" with their tag.
    const bool tagged = args.value(1) == QLatin1String("ipv4") &&
                        args.value(4).startsWith(QLatin1String("interface="));
    const bool interfaceForm = tagged && args.value(3) == QLatin1String("interface");
    const QString name = tagged ? args[4].mid(10) : args.value(4);
    FakeInterface *row = find(name);
    const auto unknown = [&] {
        return failure(QStringLiteral("There is no interface named \"%1\".").arg(name));
    };

    if (interfaceForm && args.size() == 5 && args[2] == QLatin1String("show")) {
        if (row == nullptr) {
            return unknown();
        }
        QByteArray report = line({}) + line(QStringLiteral("Interface %1 Parameters").arg(name)) +
                            line(QString(46, u'-')) +
                            line("State                              : connected");
        if (row->coexistence) {
            report += line(*row->coexistence ? "DHCP/Static IP coexistence         : enabled"
                                             : "DHCP/Static IP coexistence         : disabled");
        }
        return {true, report + line({})};
    }
    if (tagged && args.size() == 5 && args[2] == QLatin1String("show") &&
        args[3] == QLatin1String("ipaddresses")) {
        if (row == nullptr) {
            return unknown();
        }
        QByteArray report = line({}) + line(QStringLiteral("Interface 12: %1").arg(name)) +
                            line({}) +
                            line("Addr Type  DAD State   Valid Life Pref. Life Address") +
                            line("---------  ----------- ---------- ---------- "
                                 "------------------------");
        for (const FakeAddress &address : row->ipv4) {
            const bool manual = !row->dhcp || row->manual.contains(address.address);
            report +=
                line((manual ? QStringLiteral("Manual     Preferred     infinite   infinite ")
                             : QStringLiteral("Dhcp       Preferred    23h59m46s  23h59m46s ")) +
                     address.address);
        }
        return {true, report + line({})};
    }
    if (interfaceForm && args.size() == 6 && args[2] == QLatin1String("set")) {
        if (row == nullptr) {
            return unknown();
        }
        const bool on = args[5] == QLatin1String("dhcpstaticipcoexistence=enabled");
        if (!row->coexistence ||
            (!on && args[5] != QLatin1String("dhcpstaticipcoexistence=disabled"))) {
            return failure(QStringLiteral("The parameter is incorrect."));
        }
        row->coexistence = on;
        return {true, line("Ok.")};
    }

    if (isForm(args, "add", "address", 7)) {
        const QString &address = args[5];
        if (row == nullptr) {
            return unknown();
        }
        if (addresses(name).contains(address)) {
            return failure(QStringLiteral("The object already exists."));
        }
        row->ipv4.append({address, args[6]});
        // A static address takes a Windows interface out of DHCP, unless coexistence is on.
        row->dhcp = row->dhcp && row->coexistence.value_or(false);
        row->manual.append(address);
        return {true, line({})};
    }
    if (isForm(args, "delete", "address", 6)) {
        const QString &address = args[5];
        if (row == nullptr) {
            return unknown();
        }
        if (row->ipv4.removeIf([&](const FakeAddress &a) { return a.address == address; }) == 0) {
            return failure(
                QStringLiteral("The address %1 is not on interface \"%2\".").arg(address, name));
        }
        row->manual.removeAll(address);
        return {true, line({})};
    }
    if (isForm(args, "set", "address", 6) && args[5] == QLatin1String("dhcp")) {
        if (row == nullptr) {
            return unknown();
        }
        if (row->dhcp) {
            return failure(QStringLiteral("DHCP is already enabled on this interface."));
        }
        // Outside DHCP every IPv4 address is a static one.
        row->ipv4.clear();
        row->manual.clear();
        if (row->lease) {
            row->ipv4.append(*row->lease);
        }
        row->dhcp = true;
        return {true, line({})};
    }
    if (isForm(args, "show", "config", 5)) {
        if (row == nullptr) {
            return unknown();
        }
        return {true, configReport(*row)};
    }
    return failure(QStringLiteral("The following command was not found: %1.").arg(args.join(' ')));
}

void FakeNetsh::applyDropRule(const QStringList &command) {
    const QStringList args = command.mid(1);
    FakeInterface *row = isForm(args, "add", "address", 7) ? find(args[4]) : nullptr;
    if (row == nullptr) {
        return;
    }
    const auto rule = std::find_if(dropRules_.begin(), dropRules_.end(),
                                   [&](const DropRule &drop) { return drop.name == row->name; });
    if (rule == dropRules_.end()) {
        return;
    }
    row->ipv4.removeIf(
        [&](const FakeAddress &address) { return rule->addresses.contains(address.address); });
    dropRules_.erase(rule);
}

void FakeNetsh::failRun(int index, QByteArray output) {
    failRules_.append(
        {[index](int run, const QStringList &) { return run == index; }, std::move(output)});
}

void FakeNetsh::failRunsMatching(std::function<bool(const QStringList &)> matches,
                                 QByteArray output) {
    failRules_.append({[matches = std::move(matches)](int, const QStringList &command) {
                           return matches(command);
                       },
                       std::move(output)});
}

void FakeNetsh::dropOnNextAdd(const QString &name, QStringList addresses) {
    dropRules_.append({name, std::move(addresses)});
}

void FakeNetsh::clearRecords() {
    commands_.clear();
    queryCount_ = 0;
    probeCalls_.clear();
    searchCalls_.clear();
}

} // namespace netconfig::fakes
