#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

int main(int argc, char *argv[]) {
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    // A text colour that is neither black nor red, so a caption that was never checked can be
    // told from one that validation coloured.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::WindowText, QColor(0x20, 0x40, 0x60));
    QApplication::setPalette(palette);
    return RUN_ALL_TESTS();
}
