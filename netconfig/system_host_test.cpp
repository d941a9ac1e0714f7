// Reads this machine's interfaces through systemHost() and compares them with what iproute2
// reports. Read-only: it runs "ip ... show" and changes nothing.

#include "netconfig.h"
#include "test_printers.h"

#include <QHostAddress>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

using namespace netconfig;

/// The standard output of ip with args, or std::nullopt when ip cannot be run here.
std::optional<QString> runIp(const QStringList &args) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), args);
    if (!ip.waitForFinished(10000) || ip.exitStatus() != QProcess::NormalExit ||
        ip.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromLocal8Bit(ip.readAllStandardOutput());
}

qsizetype lineCount(const QString &output) {
    return output.split('\n', Qt::SkipEmptyParts).size();
}

QString maskOfPrefix(int prefix) {
    const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
    return QHostAddress(mask).toString();
}

/// "ADDR mask MASK" per IPv4 address, per interface, in kernel order, from
/// "ip -4 -o addr show" lines such as "1: lo    inet 127.0.0.1/8 scope host lo\ ...".
QMap<QString, QStringList> ipAddresses(const QString &output) {
    static const QRegularExpression line(QStringLiteral(R"(^\d+:\s+(\S+)\s+inet\s+([\d.]+)/(\d+))"),
                                         QRegularExpression::MultilineOption);
    QMap<QString, QStringList> addresses;
    for (const QRegularExpressionMatch &match : line.globalMatch(output)) {
        addresses[match.captured(1)].append(match.captured(2) + " mask " +
                                            maskOfPrefix(match.captured(3).toInt()));
    }
    return addresses;
}

/// Whether each interface is administratively up and operational, from "ip -o link show"
/// lines such as "2: eth0@if7: <BROADCAST,MULTICAST,UP,LOWER_UP> ... state UP ...". The kernel
/// sets IFF_RUNNING when the operational state is UP or UNKNOWN (loopback reports UNKNOWN).
QMap<QString, bool> ipOperational(const QString &output) {
    static const QRegularExpression line(
        QStringLiteral(R"(^\d+:\s+([^:@\s]+)(?:@\S+)?:\s+<([^>]*)>.*\bstate\s+(\S+))"),
        QRegularExpression::MultilineOption);
    QMap<QString, bool> operational;
    for (const QRegularExpressionMatch &match : line.globalMatch(output)) {
        const QStringList flags = match.captured(2).split(',');
        const QString state = match.captured(3);
        operational[match.captured(1)] =
            flags.contains("UP") && (state == "UP" || state == "UNKNOWN");
    }
    return operational;
}

TEST(SystemHost, Ipv4AddressesAndMasksMatchIproute2) {
    const std::optional<QString> output = runIp({"-4", "-o", "addr", "show"});
    if (!output) {
        GTEST_SKIP() << "iproute2's ip cannot be run here";
    }
    const QMap<QString, QStringList> expected = ipAddresses(*output);
    qsizetype parsed = 0;
    for (const QStringList &addresses : expected) {
        parsed += addresses.size();
    }
    ASSERT_EQ(parsed, lineCount(*output)) << output->toStdString();

    QMap<QString, QStringList> reported;
    for (const InterfaceAddresses &iface : systemHost().queryInterfaces().interfaces) {
        for (const AddressRecord &record : iface.records) {
            if (record.family == AddressFamily::IPv4) {
                reported[iface.name].append(record.address + " mask " + record.netmask);
            }
        }
    }

    EXPECT_EQ(reported, expected);
}

TEST(SystemHost, UpFlagsAreTheOperationalStateOfEveryInterface) {
    const std::optional<QString> output = runIp({"-o", "link", "show"});
    if (!output) {
        GTEST_SKIP() << "iproute2's ip cannot be run here";
    }
    const QMap<QString, bool> expected = ipOperational(*output);
    ASSERT_EQ(expected.size(), lineCount(*output)) << output->toStdString();

    const InterfaceSnapshot snapshot = systemHost().queryInterfaces();
    QMap<QString, bool> reported;
    for (const InterfaceAddresses &iface : snapshot.interfaces) {
        ASSERT_TRUE(snapshot.up.contains(iface.name)) << iface.name.toStdString();
        reported[iface.name] = snapshot.up.value(iface.name);
    }

    EXPECT_EQ(reported, expected);
}

TEST(SystemHost, LoopbackIsReportedButItsOwnAddressDoesNotQualify) {
    const std::optional<QString> output = runIp({"-4", "-o", "addr", "show", "dev", "lo"});
    if (!output || !output->contains(" inet 127.0.0.1/8 ")) {
        GTEST_SKIP() << "lo holds no 127.0.0.1 here (a fresh network namespace?)";
    }
    const Host host = systemHost();
    const InterfaceSnapshot snapshot = host.queryInterfaces();
    const auto lo =
        std::find_if(snapshot.interfaces.begin(), snapshot.interfaces.end(),
                     [](const InterfaceAddresses &iface) { return iface.name == "lo"; });
    ASSERT_NE(lo, snapshot.interfaces.end());
    EXPECT_TRUE(snapshot.loopback.contains("lo"));
    EXPECT_TRUE(std::any_of(lo->records.begin(), lo->records.end(), [](const AddressRecord &r) {
        return r.family == AddressFamily::IPv4 && r.address == "127.0.0.1" &&
               r.netmask == "255.0.0.0";
    })) << testing::PrintToString(lo->records);

    // Other addresses of 127/8 would make lo qualify; only 127.0.0.1 itself is left out.
    QStringList otherLoopback;
    for (const AddressRecord &record : lo->records) {
        if (record.family == AddressFamily::IPv4 && record.address != "127.0.0.1") {
            otherLoopback.append(record.address);
        }
    }
    EXPECT_EQ(getIpAddresses(host, "lo").first, otherLoopback);
    EXPECT_EQ(getNetInterfacesNames(host).contains("lo"), !otherLoopback.isEmpty());
}

} // namespace
