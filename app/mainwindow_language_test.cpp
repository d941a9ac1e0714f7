// The window in the system's UI language, which Qt reads once, when the application starts:
// CTest runs this test once per system locale, each run with the suite made for it.
#include "fake_netsh.h"
#include "mainwindow.h"
#include "texts.h"
#include "translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <QXmlStreamReader>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace netconfig::fakes;

namespace {

/// One text of a .ts file: the English source and its translations (two for a plural).
struct Message {
    QString source;
    QStringList translations;
};

/// The German texts, read from the .ts file the build embeds in this test.
QList<Message> germanMessages() {
    QFile file(QStringLiteral(":/ts/maro_de.ts"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QList<Message> messages;
    bool numerus = false;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (reader.name() == u"message") {
            messages.append(Message{});
            numerus = reader.attributes().value(QStringLiteral("numerus")) == u"yes";
        } else if (reader.name() == u"source") {
            messages.last().source = reader.readElementText();
        } else if ((reader.name() == u"translation" && !numerus) ||
                   reader.name() == u"numerusform") {
            // An unfinished translation is left out, as lrelease leaves it out.
            const bool unfinished =
                reader.attributes().value(QStringLiteral("type")) == u"unfinished";
            const QString text = reader.readElementText();
            if (!unfinished && !text.isEmpty()) {
                messages.last().translations.append(text);
            }
        }
    }
    return messages;
}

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

// --- Under a German system locale -------------------------------------------------------------

class German : public LanguageTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(QLocale::system().uiLanguages().value(0).startsWith(u"de"))
            << QLocale::system().uiLanguages().join(u' ').toStdString();
        ASSERT_EQ(translations.language(), "de");
        const QList<Message> messages = germanMessages();
        ASSERT_GT(messages.size(), 40);
        QStringList german;
        for (const Message &message : messages) {
            ASSERT_FALSE(message.translations.isEmpty()) << message.source.toStdString();
            for (const QString &translation : message.translations) {
                german.append(pattern(translation));
            }
            // A text that reads the same in German ("Status") cannot tell the languages apart.
            if (!message.translations.contains(message.source)) {
                english.append(QRegularExpression(pattern(message.source)));
            }
        }
        // A shown text is German sentences, one after another, with anything in their
        // placeholders: names, addresses, netsh's own words.
        const QString sentence = QStringLiteral("(?:") + german.join(u'|') + u')';
        germanText.setPattern(QRegularExpression::anchoredPattern(
            sentence + QStringLiteral("(?: ") + sentence + QStringLiteral(")*")));
        ASSERT_TRUE(germanText.isValid());
    }

    /// Every shown text is German, and none holds an English source text.
    void expectGerman(const std::string &state) const {
        for (const QString &text : shownTexts(*window)) {
            EXPECT_TRUE(germanText.match(text).hasMatch()) << state << ": " << text.toStdString();
            for (const QRegularExpression &source : english) {
                EXPECT_FALSE(source.match(text).hasMatch())
                    << state << ": \"" << text.toStdString() << "\" holds \""
                    << source.pattern().toStdString() << '"';
            }
        }
    }

    const maro::Translations translations;
    QList<QRegularExpression> english;
    QRegularExpression germanText;
};

const FakeInterface ETH0{.name = "eth0", .ipv4 = {{"10.1.2.3", "255.255.255.0"}}};
const FakeInterface PC0{.name = "pc0", .ipv4 = {{"192.168.188.250", "255.255.255.0"}}};
const FakeInterface PC1{.name = "pc1", .ipv4 = {{"192.168.188.251", "255.255.255.0"}}};
const QString AP = QStringLiteral("192.168.188.253");

class GermanWalk;

/// What a user does, or the system does, and what the status line then says; an empty status:
/// whatever netsh's own message makes of it.
struct Step {
    std::function<void(GermanWalk &)> act;
    QString status;
};

struct Walk {
    const char *name;
    QList<FakeInterface> interfaces;
    QList<Step> steps;
    std::function<void(FakeNetsh &)> prepare = {};
    bool browserStarts = true;
};

void PrintTo(const Walk &c, std::ostream *os) {
    *os << c.name;
}

class GermanWalk : public German, public testing::WithParamInterface<Walk> {
public:
    void click(const char *button) {
        auto *target = window->findChild<QAbstractButton *>(QString::fromUtf8(button));
        ASSERT_NE(target, nullptr) << button;
        QTest::mouseClick(target, Qt::LeftButton);
        // What the status line says while netsh works.
        expectGerman(std::string("while ") + button + " runs");
        EXPECT_TRUE(waitUntilIdle()) << button;
    }

    void type(const char *field, const char *text) {
        LanguageTest::type(QString::fromUtf8(field), QString::fromUtf8(text));
    }

    FakeNetsh &fakeWorld() { return world; }
};

Step click(const char *button, const char *status = "") {
    return {[button](GermanWalk &test) { test.click(button); }, QString::fromUtf8(status)};
}

Step type(const char *field, const char *text) {
    return {[field, text](GermanWalk &test) { test.type(field, text); }, {}};
}

Step inWorld(std::function<void(FakeNetsh &)> change, const char *status = "") {
    return {[change = std::move(change)](GermanWalk &test) { change(test.fakeWorld()); },
            QString::fromUtf8(status)};
}

const Walk WALKS[] = {
    {.name = "BesideAnInterfaceThatIsDown",
     .interfaces = {ETH0,
                    {.name = "wlan0", .up = false, .ipv4 = {{"192.168.0.17", "255.255.255.0"}}}},
     .steps = {click("addButton", "192.168.188.250/255.255.255.0 wurde eth0 hinzugefügt."),
               click("deleteButton", "192.168.188.250 wurde von eth0 entfernt.")}},
    {.name = "AddressCommands",
     .interfaces = {ETH0},
     .steps =
         {click("refreshButton", "Die Liste der Netzwerkschnittstellen wurde aktualisiert."),
          click("addButton", "192.168.188.250/255.255.255.0 wurde eth0 hinzugefügt."),
          click("addButton"), click("deleteButton", "192.168.188.250 wurde von eth0 entfernt."),
          click("deleteButton"), type("localIpEntry_1", "10"), type("localIpEntry_2", "1"),
          type("localIpEntry_3", "2"), type("localIpEntry_4", "3"),
          click("deleteButton", "10.1.2.3 wurde nicht entfernt: eth0 hat nur eine Adresse, und "
                                "die letzte Adresse wird nie entfernt."),
          click("dhcpButton", "eth0 wurde auf DHCP umgestellt."), click("dhcpButton"),
          type("localIpEntry_1", "300"),
          click("addButton", "Lokale IP-Adresse: „300.1.2.3“ ist keine gültige IP-Adresse."),
          type("localIpEntry_1", "10"), type("localMaskEntry_2", "0"),
          click("addButton", "Subnetzmaske: „255.0.255.0“ ist keine gültige Subnetzmaske."),
          type("apIpEntry_1", "300"),
          click("launchButton",
                "IP-Adresse des Access Points: „300.168.188.253“ ist keine gültige IP-Adresse.")}},
    {.name = "AddBesideTheLeaseAndBackToDhcpOnly",
     .interfaces = {{.name = "eth0", .ipv4 = {{"10.1.2.3", "255.255.255.0"}}, .dhcp = true}},
     .steps = {click("addButton", "192.168.188.250/255.255.255.0 wurde eth0 hinzugefügt; eth0 "
                                  "verwendet weiterhin DHCP."),
               click("dhcpButton", "eth0 verwendet wieder nur DHCP: 192.168.188.250 wurde "
                                   "entfernt."),
               click("addButton", "192.168.188.250/255.255.255.0 wurde eth0 hinzugefügt; eth0 "
                                  "verwendet weiterhin DHCP."),
               click("deleteButton", "192.168.188.250 wurde von eth0 entfernt; eth0 verwendet "
                                     "wieder nur DHCP."),
               click("addButton", "192.168.188.250/255.255.255.0 wurde eth0 hinzugefügt; eth0 "
                                  "verwendet weiterhin DHCP."),
               inWorld([](FakeNetsh &world) {
                   world.failRunsMatching(
                       [](const QStringList &command) { return command.value(3) == "delete"; },
                       "Element nicht gefunden.\r\n");
               }),
               click("dhcpButton", "eth0 konnte nicht wieder auf reines DHCP umgestellt werden: "
                                   "Element nicht gefunden.")}},
    {.name = "AddPutsBackWhatItCost",
     .interfaces = {{.name = "eth0",
                     .ipv4 = {{"10.1.2.3", "255.255.255.0"}},
                     .dhcp = true,
                     .coexistence = std::nullopt}},
     .steps = {inWorld([](FakeNetsh &world) { world.dropOnNextAdd("eth0", {"10.1.2.3"}); }),
               click("addButton",
                     "192.168.188.250/255.255.255.0 wurde eth0 hinzugefügt, wodurch DHCP "
                     "deaktiviert wurde: 10.1.2.3 wurde statisch wiederhergestellt. Klicken Sie "
                     "auf „DHCP aktivieren“, um eth0 wieder auf DHCP umzustellen, wenn Sie fertig "
                     "sind."),
               type("localIpEntry_4", "251"),
               inWorld([](FakeNetsh &world) { world.dropOnNextAdd("eth0", {"10.1.2.3"}); }),
               click("addButton", "192.168.188.251/255.255.255.0 wurde eth0 hinzugefügt, und "
                                  "10.1.2.3 (beim Hinzufügen entfernt) wurde wiederhergestellt.")}},
    {.name = "NoInterface",
     .interfaces = {},
     .steps = {click("addButton", "Es ist keine Netzwerkschnittstelle vorhanden, die geändert "
                                  "werden kann.")}},
    {.name = "NewInterfaces",
     .interfaces = {ETH0},
     .steps = {inWorld(
                   [](FakeNetsh &world) {
                       world.interfaces().append(PC0);
                       world.announceChange();
                   },
                   "Eine neue Netzwerkschnittstelle ist vorhanden, pc0: Starten Sie das Programm "
                   "neu, um sie auszuwählen."),
               inWorld(
                   [](FakeNetsh &world) {
                       world.interfaces().append(PC1);
                       world.interfaces().append({.name = "pc2", .ipv4 = ETH0.ipv4});
                       world.announceChange();
                   },
                   "Neue Netzwerkschnittstellen sind vorhanden, pc1, pc2: Starten Sie das "
                   "Programm neu, um eine davon auszuwählen.")}},
    {.name = "ReachOk",
     .interfaces = {PC0},
     .steps = {click("launchButton", "192.168.188.253 antwortet über pc0.")},
     .prepare =
         [](FakeNetsh &world) { world.accessPoint() = {.address = AP, .answersOn = {"pc0"}}; }},
    {.name = "ReachNoLinkAndNoBrowser",
     .interfaces = {{.name = "pc0", .up = false, .ipv4 = PC0.ipv4}},
     .steps = {click("launchButton",
                     "Für 192.168.188.253 konnte kein Webbrowser geöffnet werden. "
                     "pc0 hat keine Verbindung: Überprüfen Sie das Netzwerkkabel.")},
     .browserStarts = false},
    {.name = "ReachAnswersElsewhere",
     .interfaces = {PC0, PC1},
     .steps = {click("launchButton",
                     "Unter 192.168.188.253 antwortet über pc0 kein Gerät, aber über pc1: Wählen "
                     "Sie pc1 aus, und klicken Sie erneut auf „Mit AP verbinden“.")},
     .prepare =
         [](FakeNetsh &world) { world.accessPoint() = {.address = AP, .answersOn = {"pc1"}}; }},
    {.name = "ReachNoWebServer",
     .interfaces = {PC0},
     .steps = {click("launchButton", "Unter 192.168.188.253 antwortet über pc0 ein Gerät, aber "
                                     "ohne Webseite: Warten Sie, bis der Access Point gestartet "
                                     "ist.")},
     .prepare =
         [](FakeNetsh &world) {
             world.accessPoint() = {.address = AP, .answersOn = {"pc0"}, .webServer = false};
         }},
    {.name = "SearchFindsNothing",
     .interfaces = {PC0},
     .steps = {click("launchButton", "Unter 192.168.188.253 antwortet über pc0 kein Gerät: Ist der "
                                     "Access Point eingeschaltet und angeschlossen?")},
     .prepare = [](FakeNetsh &world) { world.accessPoint() = {.address = AP}; }},
    {.name = "SearchFindsAWebPageAndOneMore",
     .interfaces = {PC0},
     .steps = {click("launchButton",
                     "Kein Gerät unter 192.168.188.253, aber eine Webseite unter 192.168.188.20, "
                     "jetzt als IP-Adresse des Access Points eingetragen: Klicken Sie auf „Mit AP "
                     "verbinden“. 1 weiteres Gerät gefunden.")},
     .prepare =
         [](FakeNetsh &world) {
             world.accessPoint() = {.address = AP};
             world.searchResult() = {{"192.168.188.20", true}, {"192.168.188.30", false}};
         }},
    {.name = "SearchFindsNoWebPageAndTwoMore",
     .interfaces = {PC0},
     .steps = {click("launchButton",
                     "Kein Gerät unter 192.168.188.253, aber 192.168.188.7 antwortet (noch ohne "
                     "Webseite), jetzt als IP-Adresse des Access Points eingetragen: Klicken Sie "
                     "auf „Mit AP verbinden“. 2 weitere Geräte gefunden.")},
     .prepare =
         [](FakeNetsh &world) {
             world.accessPoint() = {.address = AP};
             world.searchResult() = {{"192.168.188.7", false},
                                     {"192.168.188.30", false},
                                     {"192.168.1.1", false, "192.168.1.250", 24}};
         }},
    {.name = "SearchFindsAnotherSubnet",
     .interfaces = {{.name = "pc0", .ipv4 = {{"10.1.2.3", "255.255.255.0"}}}},
     .steps = {click("launchButton", "pc0 hat keine Adresse in 192.168.188.0/24: Klicken Sie "
                                     "zuerst auf „IP hinzufügen“."),
               type("apIpEntry_1", "10"), type("apIpEntry_2", "1"), type("apIpEntry_3", "2"),
               type("apIpEntry_4", "254"), type("localMaskEntry_3", "0"),
               click("launchButton",
                     "Kein Gerät unter 10.1.2.254, aber 192.168.1.1 antwortet in einem anderen "
                     "Subnetz: Klicken Sie für 192.168.1.250 auf „IP hinzufügen“, dann auf „Mit "
                     "AP verbinden“.")},
     .prepare =
         [](FakeNetsh &world) {
             world.accessPoint() = {.address = QStringLiteral("10.1.2.254")};
             world.searchResult() = {{"192.168.1.1", false, "192.168.1.250", 24}};
         }},
};

TEST_P(GermanWalk, EveryTextOfTheWindowIsGerman) {
    const Walk &c = GetParam();
    if (c.prepare) {
        c.prepare(world);
    }
    browserStarts = c.browserStarts;
    open(c.interfaces);
    expectGerman("at the start");
    for (qsizetype i = 0; i < c.steps.size(); ++i) {
        const Step &step = c.steps.at(i);
        step.act(*this);
        if (!step.status.isEmpty()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return status() == step.status; }, 5000))
                << "step " << i << ": " << status().toStdString();
        }
        expectGerman("after step " + std::to_string(i) + ", \"" + status().toStdString() + '"');
    }
    // The window as the walk left it, for the documentation.
    if (const QByteArray shots = qgetenv("MARO_SCREENSHOT_DIR"); !shots.isEmpty()) {
        const QString file =
            QDir(QString::fromLocal8Bit(shots))
                .filePath(QStringLiteral("de-%1.png").arg(QString::fromUtf8(c.name)));
        // In the colours users see, not in this test's own text colour.
        window->setPalette(QApplication::style()->standardPalette());
        EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(States, GermanWalk, testing::ValuesIn(WALKS),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(German, QtsOwnTextsAreGermanToo) {
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().first()->text().section(u'\t', 0, 0).toStdString(), "&Rückgängig");
}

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

} // namespace
