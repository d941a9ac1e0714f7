// The window in the system's UI language, which Qt reads once, when the application starts:
// CTest runs this test once per system locale, each run with the suites made for it. Under a
// language the window speaks, MARO_LANGUAGE names its .ts file, which the build embeds here.
#include "fake_netsh.h"
#include "mainwindow.h"
#include "texts.h"
#include "translations.h"
#include "ts_messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace netconfig::fakes;

namespace {

/// A pattern for text with its placeholders (%1, %n) standing for any text.
QString pattern(const QString &text) {
    QStringList parts;
    for (const QString &part : text.split(QRegularExpression(QStringLiteral("%(\\d+|n)")))) {
        parts.append(QRegularExpression::escape(part));
    }
    return parts.join(QStringLiteral(".*"));
}

/// Every text the window shows or tells assistive technology, but for the interfaces' own
/// entries, the address fields' digits and the dots between them, which are no language's.
/// The title is the product's name.
QStringList shownTexts(const QWidget &window) {
    QStringList texts;
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        QStringList own = {widget->accessibleName(), widget->toolTip()};
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            own.append(label->text());
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget);
                   button != nullptr && qobject_cast<const QRadioButton *>(widget) == nullptr) {
            own.append(button->text());
        }
        for (const QString &text : own) {
            if (!text.isEmpty() && text != u'.') {
                texts.append(text);
            }
        }
    }
    return texts;
}

class LanguageTest : public testing::Test {
protected:
    void open(QList<FakeInterface> interfaces) {
        world.interfaces() = std::move(interfaces);
        window = std::make_unique<maro::MainWindow>(
            world.host(), [this](const QString &) { return browserStarts; });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(waitUntilIdle());
    }

    bool waitUntilIdle() const {
        return QTest::qWaitFor([this] { return !window->isBusy(); }, 20000);
    }

    QString status() const {
        return window->findChild<QLabel *>(QStringLiteral("statusLabel"))->text();
    }

    void type(const QString &field, const QString &text) const {
        auto *edit = window->findChild<QLineEdit *>(field);
        ASSERT_NE(edit, nullptr) << field.toStdString();
        edit->setText(text);
    }

    void TearDown() override { window.reset(); }

    FakeNetsh world{{}};
    bool browserStarts = true;
    std::unique_ptr<maro::MainWindow> window;
};

// --- Under a system locale of a language the window speaks ------------------------------------

class Translated : public LanguageTest {
protected:
    void SetUp() override {
        language = qEnvironmentVariable("MARO_LANGUAGE");
        ASSERT_FALSE(language.isEmpty()) << "run with MARO_LANGUAGE set";
        ASSERT_TRUE(QLocale::system().uiLanguages().value(0).startsWith(language.left(2)))
            << QLocale::system().uiLanguages().join(u' ').toStdString();
        ASSERT_EQ(translations.language(), language);
        const QList<maro::tests::TsMessage> messages =
            maro::tests::tsMessages(QStringLiteral(":/ts/maro_%1.ts").arg(language));
        ASSERT_GT(messages.size(), 40);
        QStringList own;
        for (const maro::tests::TsMessage &message : messages) {
            ASSERT_FALSE(message.translations.isEmpty()) << message.source.toStdString();
            for (const QString &translation : message.translations) {
                own.append(pattern(translation));
            }
            // A text that reads the same in both ("Status") cannot tell the languages apart.
            if (!message.translations.contains(message.source)) {
                english.append(QRegularExpression(pattern(message.source)));
            }
        }
        // A shown text is the language's sentences, one after another, with anything in their
        // placeholders: names, addresses, netsh's own words.
        const QString sentence = QStringLiteral("(?:") + own.join(u'|') + u')';
        ownText.setPattern(QRegularExpression::anchoredPattern(sentence + QStringLiteral("(?: ") +
                                                               sentence + QStringLiteral(")*")));
        ASSERT_TRUE(ownText.isValid());
    }

    /// Every shown text is in the language, and none holds an English source text.
    void expectTranslated(const std::string &state) const {
        for (const QString &text : shownTexts(*window)) {
            EXPECT_TRUE(ownText.match(text).hasMatch()) << state << ": " << text.toStdString();
            for (const QRegularExpression &source : english) {
                EXPECT_FALSE(source.match(text).hasMatch())
                    << state << ": \"" << text.toStdString() << "\" holds \""
                    << source.pattern().toStdString() << '"';
            }
        }
    }

    const maro::Translations translations;
    QString language;
    QList<QRegularExpression> english;
    QRegularExpression ownText;
};

const FakeInterface ETH0{.name = "eth0", .ipv4 = {{"10.1.2.3", "255.255.255.0"}}};
const FakeInterface PC0{.name = "pc0", .ipv4 = {{"192.168.188.250", "255.255.255.0"}}};
const FakeInterface PC1{.name = "pc1", .ipv4 = {{"192.168.188.251", "255.255.255.0"}}};
const QString AP = QStringLiteral("192.168.188.253");

class Walk;

/// The sentences a status line should read, one after another, as texts.h has them; more, where
/// given, the count of the finds the search sentence ends with.
struct Report {
    QList<const char *> sentences;
    int more = 0;
};

/// What a user does, or the system does, and what the status line then says; no sentences:
/// whatever netsh's own message makes of it.
struct Step {
    std::function<void(Walk &)> act;
    Report status;
};

struct WalkCase {
    const char *name;
    QList<FakeInterface> interfaces;
    QList<Step> steps;
    std::function<void(FakeNetsh &)> prepare = {};
    bool browserStarts = true;
};

void PrintTo(const WalkCase &c, std::ostream *os) {
    *os << c.name;
}

/// The status line's text in the window's language for report, with anything in the
/// placeholders.
QRegularExpression reportPattern(const Report &report) {
    QStringList parts;
    for (const char *sentence : report.sentences) {
        parts.append(pattern(maro::translated(sentence)));
    }
    if (report.more > 0) {
        parts.append(pattern(maro::translated(maro::STATUS_FOUND_MORE, report.more)));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(parts.join(u' ')));
}

class Walk : public Translated, public testing::WithParamInterface<WalkCase> {
public:
    void click(const char *button) {
        auto *target = window->findChild<QAbstractButton *>(QString::fromUtf8(button));
        ASSERT_NE(target, nullptr) << button;
        QTest::mouseClick(target, Qt::LeftButton);
        // What the status line says while netsh works.
        expectTranslated(std::string("while ") + button + " runs");
        EXPECT_TRUE(waitUntilIdle()) << button;
    }

    void type(const char *field, const char *text) {
        LanguageTest::type(QString::fromUtf8(field), QString::fromUtf8(text));
    }

    FakeNetsh &fakeWorld() { return world; }
};

Step click(const char *button, Report status = {}) {
    return {[button](Walk &test) { test.click(button); }, std::move(status)};
}

Step type(const char *field, const char *text) {
    return {[field, text](Walk &test) { test.type(field, text); }, {}};
}

Step inWorld(std::function<void(FakeNetsh &)> change, Report status = {}) {
    return {[change = std::move(change)](Walk &test) { change(test.fakeWorld()); },
            std::move(status)};
}

using namespace maro;

const WalkCase WALKS[] = {
    {.name = "BesideAnInterfaceThatIsDown",
     .interfaces = {ETH0,
                    {.name = "wlan0", .up = false, .ipv4 = {{"192.168.0.17", "255.255.255.0"}}}},
     .steps = {click("addButton", {{STATUS_ADDED}}), click("deleteButton", {{STATUS_DELETED}})}},
    {.name = "AddressCommands",
     .interfaces = {ETH0},
     .steps = {click("refreshButton", {{STATUS_REFRESHED}}),
               click("addButton", {{STATUS_ADDED}}),
               click("addButton"),
               click("deleteButton", {{STATUS_DELETED}}),
               click("deleteButton"),
               type("localIpEntry_1", "10"),
               type("localIpEntry_2", "1"),
               type("localIpEntry_3", "2"),
               type("localIpEntry_4", "3"),
               click("deleteButton", {{STATUS_DELETE_LAST}}),
               click("dhcpButton", {{STATUS_DHCP_SET}}),
               click("dhcpButton"),
               type("localIpEntry_1", "300"),
               click("addButton", {{STATUS_INVALID_ADDRESS}}),
               type("localIpEntry_1", "10"),
               type("localMaskEntry_2", "0"),
               click("addButton", {{STATUS_INVALID_MASK}}),
               type("localMaskEntry_2", "255"),
               type("localIpEntry_1", "127"),
               click("addButton", {{STATUS_LOOPBACK_ADDRESS}}),
               type("apIpEntry_1", "300"),
               click("launchButton", {{STATUS_INVALID_ADDRESS}})}},
    {.name = "AddBesideTheLeaseAndBackToDhcpOnly",
     .interfaces = {{.name = "eth0", .ipv4 = {{"10.1.2.3", "255.255.255.0"}}, .dhcp = true}},
     .steps = {click("addButton", {{STATUS_ADDED_STAYS_ON_DHCP}}),
               click("dhcpButton", {{STATUS_DHCP_ONLY_AGAIN}}),
               click("addButton", {{STATUS_ADDED_STAYS_ON_DHCP}}),
               click("deleteButton", {{STATUS_DELETED_DHCP_ONLY}}),
               click("addButton", {{STATUS_ADDED_STAYS_ON_DHCP}}), inWorld([](FakeNetsh &world) {
                   world.failRunsMatching(
                       [](const QStringList &command) { return command.value(3) == "delete"; },
                       "Element not found.\r\n");
               }),
               click("dhcpButton", {{STATUS_DHCP_ONLY_FAILED}})}},
    {.name = "AddPutsBackWhatItCost",
     .interfaces = {{.name = "eth0",
                     .ipv4 = {{"10.1.2.3", "255.255.255.0"}},
                     .dhcp = true,
                     .coexistence = std::nullopt}},
     .steps = {inWorld([](FakeNetsh &world) { world.dropOnNextAdd("eth0", {"10.1.2.3"}); }),
               click("addButton", {{STATUS_ADDED_PUT_BACK_OFF_DHCP}}),
               type("localIpEntry_4", "251"),
               inWorld([](FakeNetsh &world) { world.dropOnNextAdd("eth0", {"10.1.2.3"}); }),
               click("addButton", {{STATUS_ADDED_PUT_BACK}})}},
    {.name = "AddDropsAnAutoconfigurationAddress",
     .interfaces = {{.name = "eth0",
                     .ipv4 = {{"169.254.7.9", "255.255.0.0"}},
                     .dhcp = true,
                     .coexistence = std::nullopt}},
     .steps = {inWorld([](FakeNetsh &world) { world.dropOnNextAdd("eth0", {"169.254.7.9"}); }),
               click("addButton", {{STATUS_ADDED_AUTOCONFIGURATION_DROPPED}})}},
    {.name = "NoInterface",
     .interfaces = {},
     .steps = {click("addButton", {{STATUS_NO_INTERFACE}})}},
    {.name = "NewInterfaces",
     .interfaces = {ETH0},
     .steps = {inWorld(
                   [](FakeNetsh &world) {
                       world.interfaces().append(PC0);
                       world.announceChange();
                   },
                   {{STATUS_NEW_INTERFACE}}),
               inWorld(
                   [](FakeNetsh &world) {
                       world.interfaces().append(PC1);
                       world.interfaces().append({.name = "pc2", .ipv4 = ETH0.ipv4});
                       world.announceChange();
                   },
                   {{STATUS_NEW_INTERFACES}})}},
    {.name = "ReachOk",
     .interfaces = {PC0},
     .steps = {click("launchButton", {{STATUS_REACH_OK}})},
     .prepare =
         [](FakeNetsh &world) { world.accessPoint() = {.address = AP, .answersOn = {"pc0"}}; }},
    {.name = "ReachNoLinkAndNoBrowser",
     .interfaces = {{.name = "pc0", .up = false, .ipv4 = PC0.ipv4}},
     .steps = {click("launchButton", {{STATUS_BROWSER_FAILED, STATUS_REACH_NO_LINK}})},
     .browserStarts = false},
    {.name = "ReachAnswersElsewhere",
     .interfaces = {PC0, PC1},
     .steps = {click("launchButton", {{STATUS_REACH_ANSWERS_ELSEWHERE}})},
     .prepare =
         [](FakeNetsh &world) { world.accessPoint() = {.address = AP, .answersOn = {"pc1"}}; }},
    {.name = "ReachNoWebServer",
     .interfaces = {PC0},
     .steps = {click("launchButton", {{STATUS_REACH_NO_WEB_SERVER}})},
     .prepare =
         [](FakeNetsh &world) {
             world.accessPoint() = {.address = AP, .answersOn = {"pc0"}, .webServer = false};
         }},
    {.name = "SearchFindsNothing",
     .interfaces = {PC0},
     .steps = {click("launchButton", {{STATUS_REACH_NO_ANSWER}})},
     .prepare = [](FakeNetsh &world) { world.accessPoint() = {.address = AP}; }},
    {.name = "SearchFindsAWebPageAndOneMore",
     .interfaces = {PC0},
     .steps = {click("launchButton", {{STATUS_FOUND_WEB_PAGE}, 1})},
     .prepare =
         [](FakeNetsh &world) {
             world.accessPoint() = {.address = AP};
             world.searchResult() = {{"192.168.188.20", true}, {"192.168.188.30", false}};
         }},
    {.name = "SearchFindsNoWebPageAndTwoMore",
     .interfaces = {PC0},
     .steps = {click("launchButton", {{STATUS_FOUND_NO_WEB_PAGE}, 2})},
     .prepare =
         [](FakeNetsh &world) {
             world.accessPoint() = {.address = AP};
             world.searchResult() = {{"192.168.188.7", false},
                                     {"192.168.188.30", false},
                                     {"192.168.1.1", false, "192.168.1.250", 24}};
         }},
    {.name = "SearchFindsAnotherSubnet",
     .interfaces = {{.name = "pc0", .ipv4 = {{"10.1.2.3", "255.255.255.0"}}}},
     .steps = {click("launchButton", {{STATUS_REACH_NO_ADDRESS}}), type("apIpEntry_1", "10"),
               type("apIpEntry_2", "1"), type("apIpEntry_3", "2"), type("apIpEntry_4", "254"),
               type("localMaskEntry_3", "0"),
               click("launchButton", {{STATUS_FOUND_IN_ANOTHER_SUBNET}})},
     .prepare =
         [](FakeNetsh &world) {
             world.accessPoint() = {.address = QStringLiteral("10.1.2.254")};
             world.searchResult() = {{"192.168.1.1", false, "192.168.1.250", 24}};
         }},
    {.name = "SearchFindsAnotherInterfacesSubnet",
     .interfaces = {PC0, {.name = "pc1", .ipv4 = {{"192.168.1.250", "255.255.255.0"}}}},
     .steps = {click("launchButton", {{STATUS_FOUND_IN_ANOTHER_INTERFACES_SUBNET}, 5})},
     .prepare =
         [](FakeNetsh &world) {
             world.accessPoint() = {.address = AP};
             world.searchResult() = {{"192.168.1.1", false, {}, 0, "pc1"},
                                     {"192.168.1.2", false},
                                     {"192.168.1.3", false},
                                     {"192.168.1.4", false},
                                     {"192.168.1.5", false},
                                     {"192.168.1.6", false}};
         }},
};

TEST_P(Walk, EveryTextOfTheWindowIsTranslated) {
    const WalkCase &c = GetParam();
    if (c.prepare) {
        c.prepare(world);
    }
    browserStarts = c.browserStarts;
    open(c.interfaces);
    expectTranslated("at the start");
    for (qsizetype i = 0; i < c.steps.size(); ++i) {
        const Step &step = c.steps.at(i);
        step.act(*this);
        if (!step.status.sentences.isEmpty()) {
            const QRegularExpression expected = reportPattern(step.status);
            EXPECT_TRUE(QTest::qWaitFor([&] { return expected.match(status()).hasMatch(); }, 5000))
                << "step " << i << ": " << status().toStdString();
        }
        expectTranslated("after step " + std::to_string(i) + ", \"" + status().toStdString() + '"');
    }
    // The window as the walk left it, for the documentation.
    if (const QByteArray shots = qgetenv("MARO_SCREENSHOT_DIR"); !shots.isEmpty()) {
        const QString file =
            QDir(QString::fromLocal8Bit(shots))
                .filePath(QStringLiteral("%1-%2.png").arg(language, QString::fromUtf8(c.name)));
        // In the colours users see, not in this test's own text colour, once the window has
        // taken the last report's lines.
        window->setPalette(QApplication::style()->standardPalette());
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(States, Walk, testing::ValuesIn(WALKS),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Translated, QtsOwnTextsAreTranslatedToo) {
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    ASSERT_FALSE(menu->actions().isEmpty());
    const QString undo = menu->actions().first()->text().section(u'\t', 0, 0);
    EXPECT_FALSE(undo.isEmpty());
    EXPECT_NE(undo.toStdString(), "&Undo");
}

// --- German with more than one address in a list ----------------------------------------------

struct GermanPutBackCase {
    const char *name;
    bool dhcp;
    const char *status;
};

void PrintTo(const GermanPutBackCase &c, std::ostream *os) {
    *os << c.name;
}

class GermanPutBack : public Translated, public testing::WithParamInterface<GermanPutBackCase> {};

// The sentences hold a list of addresses where German would make the verb agree with it.
const GermanPutBackCase GERMAN_PUT_BACKS[] = {
    {"Static", false,
     "192.168.188.250/255.255.255.0 wurde zu eth0 hinzugefügt. Beim Hinzufügen entfernt und "
     "wiederhergestellt: 10.1.2.3, 10.1.2.4."},
    {"OffDhcp", true,
     "192.168.188.250/255.255.255.0 wurde zu eth0 hinzugefügt, wodurch DHCP deaktiviert wurde. "
     "Beim Hinzufügen entfernt und als feste Einstellung wiederhergestellt: 10.1.2.3, 10.1.2.4. "
     "Klicken Sie auf „DHCP aktivieren“, wenn Sie fertig sind, um eth0 wieder auf DHCP "
     "umzustellen."},
};

TEST_P(GermanPutBack, TwoAddressesReadAsOneSentence) {
    const GermanPutBackCase &c = GetParam();
    ASSERT_EQ(language, "de");
    open({{.name = "eth0",
           .ipv4 = {{"10.1.2.3", "255.255.255.0"}, {"10.1.2.4", "255.255.255.0"}},
           .dhcp = c.dhcp,
           .coexistence = std::nullopt}});
    world.dropOnNextAdd("eth0", {"10.1.2.3", "10.1.2.4"});
    QTest::mouseClick(window->findChild<QAbstractButton *>(QStringLiteral("addButton")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(status().toStdString(), c.status);
}

INSTANTIATE_TEST_SUITE_P(Lists, GermanPutBack, testing::ValuesIn(GERMAN_PUT_BACKS),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Under English, and under a language the program does not speak ---------------------------

class SourceTexts : public LanguageTest {
protected:
    /// Under a system whose first UI language is language, the window reads as it always has,
    /// in the English of its source, and so do Qt's own texts.
    void expectSourceTexts(const char *language) {
        ASSERT_TRUE(
            QLocale::system().uiLanguages().value(0).startsWith(QLatin1StringView(language)))
            << QLocale::system().uiLanguages().join(u' ').toStdString();
        const maro::Translations translations;
        EXPECT_EQ(translations.language(), "");
        open({ETH0});
        const std::pair<const char *, const char *> fixed[] = {
            {"mainText", maro::TEXT_INSTRUCTIONS},       {"refreshButton", maro::TEXT_REFRESH},
            {"localIpLabel", maro::TEXT_LOCAL_IP},       {"localMaskLabel", maro::TEXT_LOCAL_MASK},
            {"apIpLabel", maro::TEXT_ACCESS_POINT_IP},   {"addButton", maro::TEXT_ADD_IP},
            {"launchButton", maro::TEXT_CONNNECT_TO_AP},
        };
        for (const auto &[name, text] : fixed) {
            const QWidget *widget = window->findChild<QWidget *>(QString::fromUtf8(name));
            ASSERT_NE(widget, nullptr) << name;
            EXPECT_EQ(widget->property("text").toString(), text) << name;
        }
        QTest::mouseClick(window->findChild<QAbstractButton *>(QStringLiteral("addButton")),
                          Qt::LeftButton);
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(status(), "Added 192.168.188.250/255.255.255.0 to eth0.");
        QLineEdit edit;
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        EXPECT_EQ(menu->actions().first()->text().section(u'\t', 0, 0).toStdString(), "&Undo");
    }
};

TEST_F(SourceTexts, UnderEnglish) {
    expectSourceTexts("en");
}

// A user who ranks English first reads English, though a language the window speaks follows.
TEST_F(SourceTexts, UnderEnglishRankedAboveGerman) {
    const QStringList languages = QLocale::system().uiLanguages();
    ASSERT_TRUE(std::any_of(languages.begin(), languages.end(), [](const QString &language) {
        return language.startsWith(u"de");
    })) << languages.join(u' ').toStdString();
    expectSourceTexts("en");
}

TEST_F(SourceTexts, UnderALanguageWithoutATranslation) {
    expectSourceTexts("ja");
}

// Portugal's Portuguese does not take the Brazilian file.
TEST_F(SourceTexts, UnderPortugueseOfPortugal) {
    expectSourceTexts("pt-PT");
}

} // namespace
