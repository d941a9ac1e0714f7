#include "mainwindow_test.h"

// The address commands: Add IP, Delete IP and Set DHCP, their checks, their reports and
// the keys that start them.

namespace {

using namespace window_test;

// --- The actions ---------------------------------------------------------------------------

struct Action {
    const char *name = "";
    int pick = 0; ///< entry clicked first, 1-based; 0 keeps the start-up selection
    QList<std::pair<QString, QString>> typed = {};
    std::optional<QByteArray> netshFails = {}; ///< output of every address command, made to fail
    const char *button = "";
    QList<QStringList> commands = {}; ///< every netsh run, probes of the refresh included
    QStringList entries = ENTRIES_AT_START;
    std::optional<Caption> localIp = {}, localMask = {}, apIp = {}; ///< nothing: never checked
    QStringList launched = {};
    QString status = {};
    int reads = 0; ///< interface readings when no netsh runs: the access point check's
};

void PrintTo(const Action &c, std::ostream *os) {
    *os << c.name;
}

QList<std::pair<QString, QString>> everyFieldHolds(const QString &text) {
    QList<std::pair<QString, QString>> typed;
    for (const char *prefix : {"localIpEntry_", "localMaskEntry_", "apIpEntry_"}) {
        for (int i = 1; i <= 4; ++i) {
            typed.append({prefix + QString::number(i), text});
        }
    }
    return typed;
}

const Action ACTIONS[] = {
    {.name = "AddWithTheDefaults",
     .button = "addButton",
     .commands = withProbes({addAddressCommand("eth0", DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK)},
                            ACTION_NAMES),
     .entries = {withDefaults("eth0 ( 10.1.2.3 {local} ) "), ENTRIES_AT_START.at(1)},
     .localIp = Caption::Valid,
     .localMask = Caption::Valid,
     .status = withDefaults("Added {local}/{mask} to eth0.")},
    {.name = "AddWithField4Emptied",
     .typed = {{"localIpEntry_4", ""}},
     .button = "addButton",
     .localIp = Caption::Refused,
     .status = "Local IP: \"192.168.188.\" is not a valid IP address."},
    {.name = "AddWithANonContiguousMask",
     .typed = {{"localMaskEntry_2", "0"}, {"localMaskEntry_3", "255"}},
     .button = "addButton",
     .localIp = Caption::Valid,
     .localMask = Caption::Refused,
     .status = "Local Mask: \"255.0.255.0\" is not a valid netmask."},
    {.name = "AddWithAnOctetAbove255",
     .typed = {{"localIpEntry_1", "300"},
               {"localIpEntry_2", "1"},
               {"localIpEntry_3", "1"},
               {"localIpEntry_4", "1"}},
     .button = "addButton",
     .localIp = Caption::Refused,
     .status = "Local IP: \"300.1.1.1\" is not a valid IP address."},
    {.name = "AddAnIpv6AddressSpreadOverTheFields",
     .typed = {{"localIpEntry_1", "::ffff:1"},
               {"localIpEntry_2", "2"},
               {"localIpEntry_3", "3"},
               {"localIpEntry_4", "4"}},
     .button = "addButton",
     .commands =
         withProbes({addAddressCommand("eth0", "::ffff:1.2.3.4", "255.255.255.0")}, ACTION_NAMES),
     .entries = {"eth0 ( 10.1.2.3 ::ffff:1.2.3.4 ) ", ENTRIES_AT_START.at(1)},
     .localIp = Caption::Valid,
     .localMask = Caption::Valid,
     .status = "Added ::ffff:1.2.3.4/255.255.255.0 to eth0."},
    {.name = "AddALoopbackAddress",
     .typed = {{"localIpEntry_1", "127"},
               {"localIpEntry_2", "0"},
               {"localIpEntry_3", "0"},
               {"localIpEntry_4", "2"}},
     .button = "addButton",
     .localIp = Caption::Refused,
     .status = "Local IP: 127.0.0.2 is a loopback address, which no network interface can take."},
    {.name = "DeleteALoopbackAddressIsAsked",
     .typed = {{"localIpEntry_1", "127"},
               {"localIpEntry_2", "0"},
               {"localIpEntry_3", "0"},
               {"localIpEntry_4", "2"}},
     .button = "deleteButton",
     .commands = withProbes({}, ACTION_NAMES),
     .localIp = Caption::Valid,
     .status = "Did not delete 127.0.0.2: eth0 has only one address, and the last one is never "
               "deleted."},
    {.name = "AddToThePickedInterfaceThatHasTheAddress",
     .pick = 2,
     .button = "addButton",
     .commands = withProbes({addAddressCommand("wlan0", DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK)},
                            ACTION_NAMES),
     .localIp = Caption::Valid,
     .localMask = Caption::Valid,
     .status = withDefaults("Could not add {local}/{mask} to wlan0: The object already exists.")},
    {.name = "DeleteTheOnlyAddress",
     .button = "deleteButton",
     .commands = withProbes({}, ACTION_NAMES),
     .localIp = Caption::Valid,
     .status =
         withDefaults("Did not delete {local}: eth0 has only one address, and the last one is "
                      "never deleted.")},
    {.name = "DeleteOneOfTwoAddresses",
     .pick = 2,
     .button = "deleteButton",
     .commands = withProbes({deleteAddressCommand("wlan0", DEFAULT_LOCAL_IP)}, ACTION_NAMES),
     .entries = {ENTRIES_AT_START.at(0), "wlan0 ( 10.0.0.5 ) "},
     .localIp = Caption::Valid,
     .status = withDefaults("Deleted {local} from wlan0.")},
    {.name = "DeleteRefusedWithoutAMessage",
     .pick = 2,
     .netshFails = "\r\n",
     .button = "deleteButton",
     .commands = withProbes({deleteAddressCommand("wlan0", DEFAULT_LOCAL_IP)}, ACTION_NAMES),
     .localIp = Caption::Valid,
     .status = withDefaults("Could not delete {local} from wlan0: netsh gave no reason.")},
    {.name = "DhcpWithLettersInEveryField",
     .typed = everyFieldHolds("abc"),
     .button = "dhcpButton",
     .commands = withProbes({setDhcpCommand("eth0")}, ACTION_NAMES),
     .entries = {"eth0 ( 192.168.188.77 )  [DHCP] ", ENTRIES_AT_START.at(1)},
     .status = "Switched eth0 to DHCP."},
    {.name = "DhcpRefusedShowsNetshMessageOnOneLine",
     .netshFails =
         "\r\nThe requested operation requires elevation\r\n(Run as administrator).\r\n\r\n",
     .button = "dhcpButton",
     .commands = withProbes({setDhcpCommand("eth0")}, ACTION_NAMES),
     .status = "Could not switch eth0 to DHCP: The requested operation requires elevation (Run "
               "as administrator)."},
    {.name = "ConnectWithTheDefaults",
     .button = "launchButton",
     .apIp = Caption::Valid,
     .launched = {DEFAULT_AP_IP},
     .status = "eth0 has no address in 192.168.188.0/24: press Add IP first.",
     .reads = 1},
    {.name = "ConnectToALoopbackAddress",
     .typed = {{"apIpEntry_1", "127"}},
     .button = "launchButton",
     .apIp = Caption::Valid,
     .launched = {"127.168.188.253"},
     .status = "eth0 has no address in 127.168.188.0/24: press Add IP first.",
     .reads = 1},
    {.name = "ConnectWithAnInvalidAddress",
     .typed = {{"apIpEntry_2", ""}},
     .button = "launchButton",
     .apIp = Caption::Refused,
     .status = "Access Point IP: \"192..188.253\" is not a valid IP address."},
};

class Actions : public WindowTest, public testing::WithParamInterface<Action> {};

TEST_P(Actions, ValidateRunAndReport) {
    const Action &c = GetParam();
    open(ACTION_WORLD);
    if (c.pick > 0) {
        click(QStringLiteral("radioButton_%1").arg(c.pick));
        ASSERT_EQ(window->var(), c.pick);
    }
    for (const auto &[field, text] : c.typed) {
        type(field, text);
        ASSERT_EQ(find<QLineEdit>(field)->text(), text);
    }
    if (c.netshFails) {
        world.failRunsMatching(
            [](const QStringList &command) { return command.value(4) == "address"; },
            *c.netshFails);
    }

    click(c.button);
    EXPECT_TRUE(statusBecomes(c.status)) << status().toStdString();

    EXPECT_EQ(world.commands(), c.commands);
    if (c.commands.isEmpty()) {
        EXPECT_EQ(world.queryCount(), c.reads) << "nothing else is read when nothing runs";
    }
    EXPECT_EQ(entryTexts(), c.entries);
    EXPECT_EQ(colour("localIpLabel"), expected(c.localIp));
    EXPECT_EQ(colour("localMaskLabel"), expected(c.localMask));
    EXPECT_EQ(colour("apIpLabel"), expected(c.apIp));
    EXPECT_EQ(launched, c.launched);
    EXPECT_EQ(status(), c.status);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Clicks, Actions, testing::ValuesIn(ACTIONS),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Typing an address, and Enter -----------------------------------------------------------

TEST_F(WindowTest, AnAddressTypedInOneGoAndEnterAddIt) {
    open(ACTION_WORLD);
    typeAcross("localIpEntry_1", "10.0.0.5");
    EXPECT_EQ(find<QLineEdit>("localIpEntry_4")->text(), "5");
    enter("localIpEntry_4");
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(world.commands(),
              withProbes({addAddressCommand("eth0", "10.0.0.5", "255.255.255.0")}, ACTION_NAMES));
    EXPECT_EQ(status(), "Added 10.0.0.5/255.255.255.0 to eth0.");
}

struct EnterKey {
    const char *name;
    const char *field;
    QList<QStringList> commands;
    QStringList launched;
};

void PrintTo(const EnterKey &c, std::ostream *os) {
    *os << c.name;
}

const EnterKey ENTER_KEYS[] = {
    {"LocalIpAddsTheAddress",
     "localIpEntry_2",
     withProbes({addAddressCommand("eth0", DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK)}, ACTION_NAMES),
     {}},
    {"LocalMaskAddsTheAddress",
     "localMaskEntry_4",
     withProbes({addAddressCommand("eth0", DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK)}, ACTION_NAMES),
     {}},
    {"AccessPointIpConnects", "apIpEntry_1", {}, {DEFAULT_AP_IP}},
};

class EnterKeys : public WindowTest, public testing::WithParamInterface<EnterKey> {};

TEST_P(EnterKeys, RunTheRowsHandlerOnce) {
    const EnterKey &c = GetParam();
    open(ACTION_WORLD);
    enter(c.field);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(world.commands(), c.commands);
    EXPECT_EQ(launched, c.launched);
}

INSTANTIATE_TEST_SUITE_P(Rows, EnterKeys, testing::ValuesIn(ENTER_KEYS),
                         [](const auto &info) { return std::string(info.param.name); });

// A Windows without DHCP/static coexistence drops an interface's DHCP lease when an add takes it
// off DHCP; the status line says what was put back and how to return to DHCP.
struct PutBack {
    const char *name;
    bool dhcp;
    bool putBackFails;
    QString entry;
    QString status;
};

void PrintTo(const PutBack &c, std::ostream *os) {
    *os << c.name;
}

const PutBack PUT_BACKS[] = {
    {"FromADhcpInterface", true, false, withDefaults("eth0 ( {local} 10.1.2.3 ) "),
     withDefaults("Added {local}/{mask} to eth0, which left DHCP: put back 10.1.2.3 as static. "
                  "Set DHCP returns eth0 to DHCP when you are done.")},
    {"FromAStaticInterface", false, false, withDefaults("eth0 ( {local} 10.1.2.3 ) "),
     withDefaults("Added {local}/{mask} to eth0 and put back 10.1.2.3, which the add had "
                  "removed.")},
    {"Refused", true, true, withDefaults("eth0 ( {local} ) "),
     withDefaults(
         "Added {local}/{mask} to eth0, but could not put back 10.1.2.3, which the "
         "add had removed: The requested operation requires elevation (Run as administrator).")},
};

class PutBackReports : public WindowTest, public testing::WithParamInterface<PutBack> {};

TEST_P(PutBackReports, SayWhatTheAddDidToTheInterface) {
    const PutBack &c = GetParam();
    QList<FakeInterface> interfaces = ACTION_WORLD;
    interfaces[0].dhcp = c.dhcp;
    interfaces[0].coexistence = std::nullopt;
    open(interfaces);
    world.dropOnNextAdd("eth0", {"10.1.2.3"});
    // On DHCP, the add first asks for coexistence, which this Windows refuses.
    QList<QStringList> commands;
    if (c.dhcp) {
        commands = {showInterfaceCommand("eth0"), setCoexistenceCommand("eth0", true)};
    }
    commands += {addAddressCommand("eth0", DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK),
                 addAddressCommand("eth0", "10.1.2.3", "255.255.255.0")};
    if (c.putBackFails) {
        world.failRun(int(commands.size()) - 1,
                      "The requested operation requires elevation (Run as administrator).\r\n");
    }

    click("addButton");
    EXPECT_TRUE(statusBecomes(c.status)) << status().toStdString();

    EXPECT_EQ(world.commands(), withProbes(commands, ACTION_NAMES));
    EXPECT_EQ(entryTexts(), (QStringList{c.entry, ENTRIES_AT_START.at(1)}));
}

INSTANTIATE_TEST_SUITE_P(Adds, PutBackReports, testing::ValuesIn(PUT_BACKS),
                         [](const auto &info) { return std::string(info.param.name); });

// With coexistence, an add leaves an interface on DHCP; Set DHCP or Delete IP then takes away
// what the add put beside the lease, and coexistence goes back to what it was.
struct BesideLeaseFlow {
    const char *name;
    bool coexistenceBefore;
    const char *undoButton;
    QList<QStringList> addCommands;
    QList<QStringList> undoCommands;
    QString undoStatus;
};

void PrintTo(const BesideLeaseFlow &c, std::ostream *os) {
    *os << c.name;
}

const BesideLeaseFlow BESIDE_LEASE_FLOWS[] = {
    {"SetDhcpTurnsCoexistenceOffAgain",
     false,
     "dhcpButton",
     {showInterfaceCommand("eth0"), setCoexistenceCommand("eth0", true),
      addAddressCommand("eth0", DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK)},
     {showAddressesCommand("eth0"), deleteAddressCommand("eth0", DEFAULT_LOCAL_IP),
      setCoexistenceCommand("eth0", false)},
     withDefaults("eth0 is on DHCP only again: removed {local}.")},
    {"DeleteIpTurnsCoexistenceOffAgain",
     false,
     "deleteButton",
     {showInterfaceCommand("eth0"), setCoexistenceCommand("eth0", true),
      addAddressCommand("eth0", DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK)},
     {deleteAddressCommand("eth0", DEFAULT_LOCAL_IP), setCoexistenceCommand("eth0", false)},
     withDefaults("Deleted {local} from eth0, which is on DHCP only again.")},
    {"CoexistenceThatWasOnStaysOn",
     true,
     "dhcpButton",
     {showInterfaceCommand("eth0"),
      addAddressCommand("eth0", DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK)},
     {showAddressesCommand("eth0"), deleteAddressCommand("eth0", DEFAULT_LOCAL_IP)},
     withDefaults("eth0 is on DHCP only again: removed {local}.")},
};

class BesideLeaseFlows : public WindowTest, public testing::WithParamInterface<BesideLeaseFlow> {};

TEST_P(BesideLeaseFlows, LeaveTheInterfaceAsItWas) {
    const BesideLeaseFlow &c = GetParam();
    QList<FakeInterface> interfaces = ACTION_WORLD;
    interfaces[0].dhcp = true;
    interfaces[0].coexistence = c.coexistenceBefore;
    open(interfaces);
    const QString onDhcp = "eth0 ( 10.1.2.3 )  [DHCP] ";
    ASSERT_EQ(entryTexts().at(0), onDhcp);

    click("addButton");
    EXPECT_EQ(status(), withDefaults("Added {local}/{mask} to eth0; it stays on DHCP."));
    EXPECT_EQ(world.commands(), withProbes(c.addCommands, ACTION_NAMES));
    EXPECT_EQ(entryTexts().at(0), withDefaults("eth0 ( 10.1.2.3 {local} )  [DHCP] "));
    EXPECT_TRUE(world.find("eth0")->dhcp);
    world.clearRecords();

    click(c.undoButton);
    EXPECT_EQ(status(), c.undoStatus);
    EXPECT_EQ(world.commands(), withProbes(c.undoCommands, ACTION_NAMES));
    EXPECT_EQ(entryTexts().at(0), onDhcp);
    EXPECT_EQ(world.find("eth0")->coexistence, c.coexistenceBefore);
    EXPECT_TRUE(world.find("eth0")->dhcp);
}

INSTANTIATE_TEST_SUITE_P(Adds, BesideLeaseFlows, testing::ValuesIn(BESIDE_LEASE_FLOWS),
                         [](const auto &info) { return std::string(info.param.name); });

// An access point without a DHCP server: eth0 is up with a link but holds no IPv4 address.
TEST_F(WindowTest, AnInterfaceWithoutAddressIsListedAndLeftAsFoundAfterItsAdd) {
    QList<FakeInterface> interfaces = ACTION_WORLD;
    interfaces[0].ipv4.clear();
    interfaces[0].dhcp = true;
    open(interfaces);
    const QString waiting = "eth0 ( no IPv4 address yet )  [DHCP] ";
    ASSERT_EQ(entryTexts().at(0), waiting);
    EXPECT_EQ(window->var(), 1);

    click("addButton");
    EXPECT_EQ(status(), withDefaults("Added {local}/{mask} to eth0; it stays on DHCP."));
    EXPECT_EQ(entryTexts().at(0), withDefaults("eth0 ( {local} )  [DHCP] "));

    click("deleteButton");
    EXPECT_EQ(status(), withDefaults("Deleted {local} from eth0, which is on DHCP only again."));
    EXPECT_EQ(entryTexts().at(0), waiting);
    EXPECT_EQ(world.find("eth0")->coexistence, false);
}

// A Windows without coexistence takes the adapter off DHCP on an add, and with it the
// autoconfiguration address it had made while DHCP found no server.
TEST_F(WindowTest, AnAutoconfigurationAddressLostOnAnAddIsNotPutBack) {
    QList<FakeInterface> interfaces = ACTION_WORLD;
    interfaces[0].ipv4 = {{"169.254.7.9", "255.255.0.0"}};
    interfaces[0].dhcp = true;
    interfaces[0].coexistence = {};
    open(interfaces);
    world.dropOnNextAdd("eth0", {"169.254.7.9"});

    click("addButton");
    EXPECT_EQ(status(),
              withDefaults("Added {local}/{mask} to eth0, which left DHCP: its "
                           "automatic address 169.254.7.9 went and is not put back as static. Set "
                           "DHCP returns eth0 to DHCP when you are done."));
    EXPECT_EQ(world.addresses("eth0"), QStringList{DEFAULT_LOCAL_IP});
    EXPECT_EQ(entryTexts().at(0), withDefaults("eth0 ( {local} ) "));
}

TEST_F(WindowTest, SetDhcpThatCannotRemoveAnAddressBesideTheLeaseSaysSo) {
    QList<FakeInterface> interfaces = ACTION_WORLD;
    interfaces[0].dhcp = true;
    open(interfaces);
    click("addButton");
    world.failRunsMatching([](const QStringList &command) { return command.value(3) == "delete"; },
                           "Element not found.\r\n");

    click("dhcpButton");
    EXPECT_EQ(status(), "Could not return eth0 to DHCP only: Element not found.");
    EXPECT_EQ(world.find("eth0")->coexistence, true) << "still needed beside the lease";
}

// After a restart the window has added nothing, yet the addresses set by hand beside the lease
// still stand there; coexistence, whose earlier state it cannot know, stays on.
struct RestartedDhcpCase {
    const char *name;
    bool secondDeleteFails;
    QList<QStringList> commands;
    QString status;
};

void PrintTo(const RestartedDhcpCase &c, std::ostream *os) {
    *os << c.name;
}

const RestartedDhcpCase RESTARTED_DHCP_CASES[] = {
    {"RemovesThem",
     false,
     {showAddressesCommand("eth0"), deleteAddressCommand("eth0", DEFAULT_LOCAL_IP),
      deleteAddressCommand("eth0", "10.9.9.9")},
     withDefaults("eth0 is on DHCP only again: removed {local}, 10.9.9.9.")},
    {"NamesWhatWentBeforeAFailure",
     true,
     {showAddressesCommand("eth0"), deleteAddressCommand("eth0", DEFAULT_LOCAL_IP),
      deleteAddressCommand("eth0", "10.9.9.9")},
     withDefaults("Removed {local} from eth0, but could not return eth0 to DHCP only: Element not "
                  "found.")},
};

class RestartedDhcp : public WindowTest, public testing::WithParamInterface<RestartedDhcpCase> {};

TEST_P(RestartedDhcp, SetDhcpRemovesWhatWasSetByHandBesideTheLease) {
    const RestartedDhcpCase &c = GetParam();
    QList<FakeInterface> interfaces = ACTION_WORLD;
    interfaces[0].dhcp = true;
    interfaces[0].coexistence = true;
    interfaces[0].ipv4.append({{DEFAULT_LOCAL_IP, DEFAULT_LOCAL_MASK}, {"10.9.9.9", "255.0.0.0"}});
    interfaces[0].manual = {DEFAULT_LOCAL_IP, "10.9.9.9"};
    open(interfaces);
    if (c.secondDeleteFails) {
        world.failRunsMatching(
            [](const QStringList &command) {
                return command == deleteAddressCommand("eth0", "10.9.9.9");
            },
            "Element not found.\r\n");
    }

    click("dhcpButton");
    EXPECT_TRUE(statusBecomes(c.status)) << status().toStdString();
    EXPECT_EQ(world.commands(), withProbes(c.commands, ACTION_NAMES));
    EXPECT_EQ(world.find("eth0")->coexistence, true);
    EXPECT_TRUE(world.find("eth0")->dhcp);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestartedDhcp, testing::ValuesIn(RESTARTED_DHCP_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WindowTest, WithoutInterfacesTheAddressActionsDoNothing) {
    open({});
    ASSERT_EQ(window->var(), 0);
    for (const char *button : {"addButton", "deleteButton", "dhcpButton"}) {
        click(button);
        EXPECT_TRUE(world.commands().isEmpty()) << button;
        EXPECT_EQ(world.queryCount(), 0) << button;
        EXPECT_EQ(colour("localIpLabel"), untouched) << button;
        EXPECT_EQ(status(), "There is no network interface to act on.") << button;
    }
}

TEST_F(WindowTest, CommandsRunUnderTheBusyCursor) {
    netconfig::Host host = world.host();
    QList<Qt::CursorShape> cursors;
    const auto cursorNow = [&cursors] {
        const QCursor *cursor = QApplication::overrideCursor();
        cursors.append(cursor != nullptr ? cursor->shape() : Qt::ArrowCursor);
    };
    host.runCommand = [run = host.runCommand, cursorNow](const QStringList &command) {
        cursorNow();
        return run(command);
    };
    // A probe is under the busy cursor from its start to its answer.
    host.startCommand = [start = host.startCommand, cursorNow](const QStringList &command,
                                                               QObject *context,
                                                               netconfig::CommandCallback done) {
        cursorNow();
        start(command, context, [cursorNow, done](hostshell::CommandResult result) {
            cursorNow();
            done(std::move(result));
        });
    };
    open(ACTION_WORLD, host);
    cursors.clear();

    for (const char *button : {"addButton", "deleteButton", "dhcpButton", "refreshButton"}) {
        click(button);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << button;
    }
    // Add, delete and DHCP run their command and a refresh, Refresh its probes alone.
    EXPECT_EQ(cursors.size(), 3 * (1 + 2 * ACTION_NAMES.size()) + 2 * ACTION_NAMES.size());
    EXPECT_EQ(cursors, QList<Qt::CursorShape>(cursors.size(), Qt::WaitCursor));
}

TEST_F(WindowTest, AnUnexpectedErrorEndsOnlyThatAction) {
    netconfig::Host host = world.host();
    host.runCommand = [run = host.runCommand](const QStringList &command) {
        if (command.value(3) == "add") {
            throw std::runtime_error("the adapter table changed");
        }
        return run(command);
    };
    open(ACTION_WORLD, host);

    click("addButton");
    EXPECT_EQ(status(), "Unexpected error: the adapter table changed");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    click("dhcpButton");
    EXPECT_EQ(status(), "Switched eth0 to DHCP.");
    EXPECT_EQ(world.commands().first(), setDhcpCommand("eth0"));
}

} // namespace
