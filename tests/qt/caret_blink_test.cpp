// The caret does not blink in a focused field that nobody can see (the program's focus
// keeper under the picture), so a shown picture costs no wake-ups; fields the user sees
// blink at the desktop's rate.
#include "qt/caret_blink.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <memory>

namespace {

int flashTime() {
    return QGuiApplication::styleHints()->cursorFlashTime();
}

TEST(CaretBlink, StillOnlyWhereTheFocusedFieldCannotBeSeen) {
    const int desktop = flashTime();
    ASSERT_GT(desktop, 0);
    auto blink = std::make_unique<qtui::CaretBlink>();

    QWidget top;
    top.resize(300, 200);
    auto* seen = new QLineEdit(&top);
    seen->setGeometry(10, 10, 120, 22);
    auto* keeper = new QLineEdit(&top);
    keeper->setGeometry(16, 104, 17, 13);
    auto* button = new QPushButton("OK", &top);
    button->setGeometry(200, 10, 60, 22);
    // An opaque widget over the keeper, as the picture lies over the program's one.
    auto* cover = new QWidget(&top);
    cover->setAutoFillBackground(true);
    cover->setGeometry(0, 40, 300, 160);
    cover->raise();
    top.show();
    top.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));

    struct Case {
        const char* what;
        QWidget* focus;
        bool covered;
        int expected;
    };
    const Case cases[] = {
        {"field under the picture", keeper, true, 0},
        {"field in view", seen, true, desktop},
        {"back under the picture", keeper, true, 0},
        {"no caret at all", button, true, desktop},
        {"the picture moved away", keeper, false, desktop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cover->setVisible(c.covered);
        c.focus->setFocus();
        QCoreApplication::processEvents();
        EXPECT_TRUE(c.focus->hasFocus());
        EXPECT_EQ(flashTime(), c.expected);
    }

    keeper->setFocus();
    cover->setVisible(true);
    blink->update();
    EXPECT_EQ(flashTime(), 0);
    // Gone, it leaves the desktop's rate behind.
    blink.reset();
    EXPECT_EQ(flashTime(), desktop);
}

}  // namespace
