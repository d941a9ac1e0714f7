#include "mainwindow_test.h"

// The freshly built window: its texts, its address rows' defaults, its layout and
// what assistive technology hears.

namespace {

using namespace window_test;

// --- The freshly built window --------------------------------------------------------------

const FakeInterface ETH0{.name = "eth0", .ipv4 = {{"10.1.2.3", "255.255.255.0"}}};

struct FixedText {
    const char *widget;
    const char *text;
};

const FixedText FIXED_TEXTS[] = {
    {"mainText", maro::TEXT_INSTRUCTIONS},
    {"refreshButton", maro::TEXT_REFRESH},
    {"radioButtonLabel", maro::TEXT_AVAILABLE_INTERFACES},
    {"localIpLabel", maro::TEXT_LOCAL_IP},
    {"localMaskLabel", maro::TEXT_LOCAL_MASK},
    {"apIpLabel", maro::TEXT_ACCESS_POINT_IP},
    {"addButton", maro::TEXT_ADD_IP},
    {"deleteButton", maro::TEXT_DELETE_IP},
    {"dhcpButton", maro::TEXT_SET_DHCP_IP},
    {"launchButton", maro::TEXT_CONNNECT_TO_AP},
};

struct AddressRowDefaults {
    const char *fieldPrefix;
    const char *dotPrefix;
    std::array<const char *, 4> texts;
};

const AddressRowDefaults ROW_DEFAULTS[] = {
    {"localIpEntry_",
     "localIpLabel_point_",
     {netconfig::DEFAULT_LOCAL_IP_BYTE_3, netconfig::DEFAULT_LOCAL_IP_BYTE_2,
      netconfig::DEFAULT_LOCAL_IP_BYTE_1, netconfig::DEFAULT_LOCAL_IP_BYTE_0}},
    {"localMaskEntry_",
     "localMaskLabel_point_",
     {netconfig::DEFAULT_LOCAL_MASK_BYTE_3, netconfig::DEFAULT_LOCAL_MASK_BYTE_2,
      netconfig::DEFAULT_LOCAL_MASK_BYTE_1, netconfig::DEFAULT_LOCAL_MASK_BYTE_0}},
    {"apIpEntry_",
     "apIpLabel_point_",
     {netconfig::DEFAULT_AP_IP_BYTE_3, netconfig::DEFAULT_AP_IP_BYTE_2,
      netconfig::DEFAULT_AP_IP_BYTE_1, netconfig::DEFAULT_AP_IP_BYTE_0}},
};

TEST_F(WindowTest, ShowsItsTitleAndFixedTexts) {
    open({ETH0});
    EXPECT_EQ(window->windowTitle(), maro::TEXT_WINDOW_TITLE);
    for (const auto &[widget, text] : FIXED_TEXTS) {
        const QObject *object = find<QWidget>(widget);
        const QString shown = object->property("text").toString();
        EXPECT_EQ(shown, text) << widget;
    }
    // The font shown: Helvetica where it is installed, otherwise the system's sans-serif in
    // its place (a serif fallback would be a different look), at 11 pt either way.
    QFont sansSerif;
    sansSerif.setStyleHint(QFont::SansSerif);
    const QString expected = QFontDatabase::hasFamily(QStringLiteral("Helvetica"))
                                 ? QStringLiteral("Helvetica")
                                 : QFontInfo(QFont(sansSerif.defaultFamily())).family();
    const QFontInfo heading = find<QLabel>("radioButtonLabel")->fontInfo();
    EXPECT_EQ(heading.family(), expected);
    EXPECT_EQ(heading.pointSize(), 11);
}

TEST_F(WindowTest, AddressRowsReadTheirDefaultsInThreeCharacterFields) {
    open({ETH0});
    for (const AddressRowDefaults &row : ROW_DEFAULTS) {
        for (int i = 0; i < 4; ++i) {
            const QLineEdit *field = find<QLineEdit>(row.fieldPrefix + QString::number(i + 1));
            EXPECT_EQ(field->text(), row.texts.at(i)) << row.fieldPrefix << i + 1;
            EXPECT_TRUE(field->alignment() & Qt::AlignRight) << row.fieldPrefix << i + 1;
            // Three digits fit; a fifth character would not.
            const int digit = field->fontMetrics().horizontalAdvance(u'0');
            const int room = field->contentsRect().width();
            EXPECT_GE(room, 3 * digit) << row.fieldPrefix << i + 1;
            EXPECT_LT(room, 5 * digit) << row.fieldPrefix << i + 1;
        }
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(find<QLabel>(row.dotPrefix + QString::number(i))->text(), ".");
        }
    }
}

TEST_F(WindowTest, LaysOutTheRowsPanelsAndLogo) {
    open({ETH0});
    const std::pair<const char *, const char *> above[] = {
        {"titleFrame", "radioButtonLabel"},
        {"radioButtonLabel", "radioButton_1"},
        {"radioButton_1", "leftFrame"},
        {"localIpFrame", "localMaskFrame"},
        {"localMaskFrame", "localIpButtonsFrame"},
        {"apIpFrame", "apIpButtonsFrame"},
        {"leftFrame", "statusLabel"},
    };
    for (const auto &[upper, lower] : above) {
        EXPECT_LT(place(upper).bottom(), place(lower).top()) << upper << " above " << lower;
    }
    QList<std::pair<QString, QString>> leftOf = {
        {"mainText", "refreshButton"}, {"leftFrame", "rightFrame"},    {"rightFrame", "logoFrame"},
        {"addButton", "deleteButton"}, {"deleteButton", "dhcpButton"},
    };
    for (const auto &[caption, fieldPrefix, dotPrefix] :
         {std::tuple{"localIpLabel", "localIpEntry_", "localIpLabel_point_"},
          std::tuple{"localMaskLabel", "localMaskEntry_", "localMaskLabel_point_"},
          std::tuple{"apIpLabel", "apIpEntry_", "apIpLabel_point_"}}) {
        QString previous = caption;
        for (int i = 1; i <= 4; ++i) {
            const QString field = fieldPrefix + QString::number(i);
            leftOf.append({previous, field});
            previous = dotPrefix + QString::number(i);
            if (i < 4) {
                leftOf.append({field, previous});
            }
        }
    }
    for (const auto &[left, right] : leftOf) {
        EXPECT_LT(place(left).right(), place(right).left())
            << left.toStdString() << " left of " << right.toStdString();
    }
    EXPECT_EQ(place("leftFrame").top(), place("rightFrame").top());
    // Local IP and Local Mask captions are equally wide, so the two rows' fields line up.
    EXPECT_EQ(place("localIpEntry_1").left(), place("localMaskEntry_1").left());
    for (const char *panel : {"leftFrame", "rightFrame"}) {
        const QFrame *frame = find<QFrame>(panel);
        EXPECT_EQ(frame->frameShape(), QFrame::Panel) << panel;
        EXPECT_EQ(frame->frameShadow(), QFrame::Raised) << panel;
        EXPECT_EQ(frame->lineWidth(), 1) << panel;
    }
    // The build tree holds the logo, found whatever the working directory.
    const QPixmap logo = find<QLabel>("logo")->pixmap();
    EXPECT_FALSE(logo.isNull());
    EXPECT_GE(logo.height(), 120);
    EXPECT_LE(logo.height(), 160);
}

TEST_F(WindowTest, AssistiveTechnologyHearsWhatEachPartIs) {
    open({ETH0});
    const std::pair<const char *, QString> NAMES[] = {
        {"localIpEntry_1", "Local IP, part 1 of 4"},
        {"localMaskEntry_3", "Local Mask, part 3 of 4"},
        {"apIpEntry_4", "Access Point IP, part 4 of 4"},
        {"refreshButton", "Refresh"},
        {"addButton", "Add IP"},
        {"deleteButton", "Delete IP"},
        {"dhcpButton", "Set DHCP"},
        {"launchButton", "Connect to AP"},
        {"statusLabel", "Status"},
    };
    const auto nameOf = [this](const char *widget) {
        return QAccessible::queryAccessibleInterface(find<QWidget>(widget))
            ->text(QAccessible::Name);
    };
    for (const auto &[widget, name] : NAMES) {
        EXPECT_EQ(nameOf(widget), name) << widget;
    }
    // The status line's name carries what it says.
    click("refreshButton");
    EXPECT_EQ(nameOf("statusLabel"), "Status: Refreshed the list of network interfaces.");
}

} // namespace
