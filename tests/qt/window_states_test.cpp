// The states a window is shown in: full screen keeps the window maximised underneath, so
// leaving it goes straight back to the maximised size and the window manager never puts
// the window back to its normal size on the way in or out.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "forms/controls.h"
#include "forms/window.h"
#include "qt/qt_window_system.h"

namespace {

struct MenuWindow : forms::Window {
    MenuWindow() : forms::Window("Stati") { setGeometry(0, 0, 400 * 15, 300 * 15); }
    forms::MenuItem menu{this, nullptr, "menu", "Menu"};
};

TEST(WindowStates, FullScreenKeepsTheMaximisedFlagOnlyOfAMaximisedWindow) {
    struct Case {
        forms::WindowState before;
        Qt::WindowStates inFullScreen;
    };
    const Case cases[] = {
        {forms::WindowState::Maximized, Qt::WindowFullScreen | Qt::WindowMaximized},
        {forms::WindowState::Normal, Qt::WindowFullScreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.before));
        MenuWindow model;
        qtui::QtWindowSystem windows;
        windows.attach(model);
        QWidget* top = windows.topLevel(&model);
        ASSERT_NE(top, nullptr);
        model.setWindowState(c.before);
        model.setVisible(true);
        // A window visible from its creation is shown when events next run.
        ASSERT_TRUE(QTest::qWaitFor([top] { return top->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top));

        model.setWindowState(forms::WindowState::FullScreen);
        EXPECT_EQ(top->windowState(), c.inFullScreen);
        EXPECT_TRUE(top->isFullScreen());
        EXPECT_EQ(model.windowState(), forms::WindowState::FullScreen);

        // Leaving drops both flags the way back needs dropped, and nothing else.
        model.setWindowState(c.before);
        EXPECT_FALSE(top->isFullScreen());
        EXPECT_EQ(top->isMaximized(), c.before == forms::WindowState::Maximized);
        EXPECT_EQ(model.windowState(), c.before);
        windows.detachAll();
    }
}

}  // namespace
