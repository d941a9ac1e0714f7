// The window at the scale factor of a high-DPI screen, which Qt takes from QT_SCALE_FACTOR once,
// when the application starts, in the system's language: CTest runs this test once per factor
// and language. MARO_LANGUAGE names the language's .ts file, which the build embeds here; empty,
// the window speaks its English source.
#include "fake_netsh.h"
#include "mainwindow.h"
#include "translations.h"
#include "ts_messages.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace netconfig::fakes;

namespace {

class ScaledWindow : public testing::Test {
protected:
    void SetUp() override {
        bool given = false;
        factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&given);
        ASSERT_TRUE(given) << "run with QT_SCALE_FACTOR set";
        ASSERT_EQ(translations.language(), qEnvironmentVariable("MARO_LANGUAGE"));
        window =
            std::make_unique<maro::MainWindow>(world.host(), [](const QString &) { return true; });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isBusy(); }, 20000));
        // The layout that the entries' rewrite asked for follows on the next turn of the loop.
        QCoreApplication::processEvents();
        ASSERT_DOUBLE_EQ(window->devicePixelRatio(), factor);
    }

    void TearDown() override { window.reset(); }

    // In the system's language, as the program starts.
    const maro::Translations translations;
    double factor = 0;
    FakeNetsh world{{{.name = "Ethernet", .ipv4 = {{"192.168.188.250", "255.255.255.0"}}},
                     {.name = "Wi-Fi", .ipv4 = {{"10.1.2.3", "255.0.0.0"}}, .dhcp = true}}};
    std::unique_ptr<maro::MainWindow> window;
};

TEST_F(ScaledWindow, EveryLabelButtonAndFieldShowsItsFullText) {
    QList<QWidget *> widgets;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (qobject_cast<QLabel *>(widget) || qobject_cast<QAbstractButton *>(widget) ||
            qobject_cast<QLineEdit *>(widget)) {
            widgets.append(widget);
        }
    }
    ASSERT_GT(widgets.size(), 20);
    for (const QWidget *widget : widgets) {
        const QSize hint = widget->sizeHint();
        const std::string shown =
            (widget->objectName() + u' ' + widget->property("text").toString()).toStdString();
        EXPECT_LE(hint.width(), widget->width()) << shown;
        EXPECT_LE(hint.height(), widget->height()) << shown;
        // Nothing lies beyond the window's edge.
        EXPECT_TRUE(window->rect().contains(
            QRect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size())))
            << shown;
    }
    // A field's size hint is made for three characters as wide as "0": its text is no wider.
    for (const QLineEdit *field : window->findChildren<QLineEdit *>()) {
        EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()),
                  3 * field->fontMetrics().horizontalAdvance(u'0'))
            << field->objectName().toStdString();
    }
}

// The longest values a sentence is made with: an interface name of 30 characters, and two
// addresses of 15 where a list is named, in every placeholder.
const QString LONG_NAME = QStringLiteral("vEthernet (Default Switch) 123");
const QString TWO_ADDRESSES = QStringLiteral("192.168.188.250, 192.168.188.251");

TEST_F(ScaledWindow, EverySentenceShowsWholeOnTheStatusLine) {
    auto *statusLabel = window->findChild<QLabel *>(QStringLiteral("statusLabel"));
    ASSERT_NE(statusLabel, nullptr);
    const int width = window->width();
    // The program's source texts, as a .ts file lists them.
    const QList<maro::tests::TsMessage> messages =
        maro::tests::tsMessages(QStringLiteral(":/ts/maro_de.ts"));
    ASSERT_GT(messages.size(), 40);
    const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    for (const maro::tests::TsMessage &message : messages) {
        const QByteArray text = message.source.toUtf8();
        for (const QString &value : {LONG_NAME, TWO_ADDRESSES}) {
            // A count picks the plural form: one, a few and many.
            for (const int n : message.numerus ? QList<int>{1, 3, 25} : QList<int>{-1}) {
                QString sentence = maro::translated(text.constData(), n);
                while (sentence.contains(placeholder)) {
                    sentence = sentence.arg(value);
                }
                statusLabel->setText(sentence);
                const std::string shown = sentence.toStdString();
                // The window's height follows the lines once the layout has taken the text.
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] {
                        return statusLabel->height() >=
                               statusLabel->heightForWidth(statusLabel->width());
                    },
                    5000))
                    << shown;
                EXPECT_EQ(window->width(), width) << shown;
                const QRect inside = statusLabel->contentsRect();
                const QRect needed = statusLabel->fontMetrics().boundingRect(
                    QRect(inside.topLeft(), QSize(inside.width(), 100000)), Qt::TextWordWrap,
                    sentence);
                EXPECT_LE(needed.width(), inside.width()) << shown;
                EXPECT_LE(needed.bottom(), inside.bottom()) << shown;
                EXPECT_LE(statusLabel->mapTo(window.get(), statusLabel->rect().bottomRight()).y(),
                          window->rect().bottom())
                    << shown;
            }
        }
    }
}

} // namespace
