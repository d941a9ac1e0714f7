// The window at the scale factor of a high-DPI screen, which Qt takes from QT_SCALE_FACTOR once,
// when the application starts: CTest runs this test once per factor, in English and in German.
#include "fake_netsh.h"
#include "mainwindow.h"
#include "translations.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

using namespace netconfig::fakes;

namespace {

TEST(ScaledWindow, EveryLabelButtonAndFieldShowsItsFullText) {
    bool given = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&given);
    ASSERT_TRUE(given) << "run with QT_SCALE_FACTOR set";
    // In the system's language, as the program starts.
    const maro::Translations translations;
    const bool german = QLocale::system().uiLanguages().value(0).startsWith(u"de");
    EXPECT_EQ(translations.language(), german ? "de" : "");

    FakeNetsh world({{.name = "Ethernet", .ipv4 = {{"192.168.188.250", "255.255.255.0"}}},
                     {.name = "Wi-Fi", .ipv4 = {{"10.1.2.3", "255.0.0.0"}}, .dhcp = true}});
    maro::MainWindow window(world.host(), [](const QString &) { return true; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&window] { return !window.isBusy(); }, 20000));
    // The layout that the entries' rewrite asked for follows on the next turn of the loop.
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(window.devicePixelRatio(), factor);

    QList<QWidget *> widgets;
    for (QWidget *widget : window.findChildren<QWidget *>()) {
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
    }
    // A field's size hint is made for three characters as wide as "0": its text is no wider.
    for (const QLineEdit *field : window.findChildren<QLineEdit *>()) {
        EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()),
                  3 * field->fontMetrics().horizontalAdvance(u'0'))
            << field->objectName().toStdString();
    }
}

} // namespace
