// The window binding on a window that holds a control of every kind: each kind gets its
// binder's widget, placed inside its frame, and the model's later changes reach it.
#include "qt/window_binding.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBackingStore>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "browserview/browser_view.h"
#include "forms/controls.h"
#include "forms/window.h"
#include "qt/backing_store_ahead.h"
#include "qt/qt_window_system.h"
#include "support/doubles.h"

namespace {

// One control of every kind the model has, a text box of each sort, a label inside the
// frame.
struct EveryKindWindow : forms::Window {
    EveryKindWindow() : forms::Window("Tutto") {
        setGeometry(0, 0, 500 * 15, 400 * 15);
        frame.setGeometry(10, 10, 200, 100);
        inFrame.setGeometry(5, 5, 80, 20);
        inFrame.setCaption("dentro");
        multi.setMultiLine(true);
        line.setEnds(10, 300, 200, 300);
    }
    forms::Frame frame{this, nullptr, "frame"};
    forms::Label inFrame{this, &frame, "label", 2};
    forms::TextBox single{this, nullptr, "single"};
    forms::TextBox multi{this, nullptr, "multi"};
    forms::ComboBox combo{this, nullptr, "combo"};
    forms::ListBox list{this, nullptr, "list"};
    forms::CheckBox check{this, nullptr, "check"};
    forms::Button button{this, nullptr, "button"};
    forms::Line line{this, nullptr, "line"};
    forms::ImageBox image{this, nullptr, "image"};
    browserview::BrowserView view{this, "view"};
    forms::Timer timer{this, "timer"};
    forms::MenuItem menu{this, nullptr, "menu", "Menu"};
    forms::MenuItem command{this, &menu, "command", "Comando"};
};

template <class W>
bool isA(QWidget* w) {
    return qobject_cast<W*>(w) != nullptr;
}

class WindowBindingTest : public ::testing::Test {
  protected:
    void SetUp() override { windows.attach(model); }
    void TearDown() override { windows.detachAll(); }
    qtui::WindowBinding& binding() { return *windows.binding(model); }

    EveryKindWindow model;
    qtui::QtWindowSystem windows;
};

TEST_F(WindowBindingTest, EveryKindOfControlGetsItsWidgetAndFollowsTheModel) {
    struct Case {
        forms::Control* control;
        std::function<bool(QWidget*)> isItsWidget;
    };
    const std::vector<Case> cases = {
        {&model.frame, &isA<QFrame>},
        {&model.inFrame, &isA<QLabel>},
        {&model.single, &isA<QLineEdit>},
        {&model.multi, &isA<QPlainTextEdit>},
        {&model.combo, &isA<QComboBox>},
        {&model.list, &isA<QListView>},
        {&model.check, &isA<QCheckBox>},
        {&model.button, &isA<QPushButton>},
        {&model.line, &isA<QFrame>},
        {&model.image, &isA<QLabel>},
        {&model.view, [](QWidget* w) { return w->inherits("qtui::BrowserWidget"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->name());
        QWidget* w = binding().widgetFor(*c.control);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(c.isItsWidget(w)) << w->metaObject()->className();
        EXPECT_EQ(binding().controlAt(w), c.control);
        QWidget* expectedParent =
            c.control == &model.inFrame ? binding().widgetFor(model.frame) : binding().client();
        EXPECT_EQ(w->parentWidget(), expectedParent);
        EXPECT_TRUE(w->isEnabledTo(w->parentWidget()));

        // A change of the model reaches the widget through its binder.
        if (c.control == &model.line) {
            model.line.setEnds(20, 40, 20, 140);
            EXPECT_EQ(w->geometry(), QRect(20, 40, 1, 101));
            EXPECT_EQ(static_cast<QFrame*>(w)->frameShape(), QFrame::VLine);
        } else {
            c.control->setGeometry(30, 31, 120, 60);
            EXPECT_EQ(w->geometry(), QRect(30, 31, 120, 60));
        }
        c.control->setEnabled(false);
        EXPECT_FALSE(w->isEnabled());
    }
    EXPECT_EQ(binding().widgetFor(model.inFrame)->objectName(), QStringLiteral("label(2)"));

    // Timers and menu items have no widget of their own; the command is an action.
    EXPECT_EQ(binding().widgetFor(model.timer), nullptr);
    EXPECT_EQ(binding().widgetFor(model.command), nullptr);
    ASSERT_NE(binding().actionFor(model.command), nullptr);
    EXPECT_EQ(binding().actionFor(model.command)->text(), QStringLiteral("Comando"));
}

TEST_F(WindowBindingTest, ImageBoxShowsItsPictureStretchedAndNothingForAFileThatIsGone) {
    testing_support::TempDir dir;
    // A BMP, as the show holds: its colour comes back exactly.
    const std::string path = dir.path() + "/minia.bmp";
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "BMP"));

    auto* label = qobject_cast<QLabel*>(binding().widgetFor(model.image));
    ASSERT_NE(label, nullptr);
    auto shown = [&] { return label->pixmap(); };

    model.image.setPicture(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown().isNull(); }, 5000));
    EXPECT_EQ(shown().size(), QSize(40, 30));
    EXPECT_EQ(shown().toImage().pixelColor(20, 15), QColor(200, 30, 30));

    // Stretched: drawn at the box's size, and again at its new size when it moves.
    model.image.setGeometry(0, 0, 80, 60);
    model.image.setStretch(true);
    model.image.setPicture("");
    EXPECT_TRUE(shown().isNull());
    model.image.setPicture(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown().size() == QSize(80, 60); }, 5000));
    model.image.setGeometry(0, 0, 100, 50);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown().size() == QSize(100, 50); }, 5000));

    model.image.setPicture(dir.path() + "/gone.bmp");
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown().isNull(); }, 5000));
}

}  // namespace

TEST(BackingStoreAhead, AWindowWhoseBufferWasReadiedLargerPaintsAsAnyOther) {
    // Readied for the screen, first painted at its own (smaller) size: what reaches the
    // screen is the window's paint, whole, whatever the thread faulting the buffer in did.
    for (const QSize readied : {QSize(400, 300), QSize(300, 200), QSize(1000, 1000)}) {
        SCOPED_TRACE(testing::Message() << readied.width() << " x " << readied.height());
        QWidget window;
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(200, 30, 40));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.resize(300, 200);
        qtui::prepareBackingStore(window, readied);
        ASSERT_NE(window.backingStore(), nullptr);
        EXPECT_EQ(window.backingStore()->size(), readied);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
        ASSERT_EQ(shown.size(), QSize(300, 200));
        for (const QPoint at : {QPoint(0, 0), QPoint(150, 100), QPoint(299, 199)}) {
            EXPECT_EQ(shown.pixelColor(at), QColor(200, 30, 40)) << at.x() << "," << at.y();
        }
    }
}
