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
#include "qt_test_support.h"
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

// Each control's widget as its window shows it: its class, place, visibility, state, text
// and place in the stacking of its parent's children, then the controls Tab reaches, in
// their order, and the one that has the focus.
std::vector<std::string> shownWidgets(qtui::WindowBinding& binding, forms::Window& model) {
    std::vector<std::string> shown;
    QWidget* top = binding.topLevel();
    for (forms::Control* c : model.controls()) {
        QWidget* w = binding.widgetFor(*c);
        if (w == nullptr) {
            continue;
        }
        const QRect g = w->geometry();
        const QObjectList& siblings = w->parentWidget()->children();
        QString text = w->property("text").toString();
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            text = combo->currentText();
        } else if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
            text = edit->toPlainText();
        }
        shown.push_back(c->name() + " " + w->metaObject()->className() + " " +
                        std::to_string(g.x()) + "," + std::to_string(g.y()) + " " +
                        std::to_string(g.width()) + "x" + std::to_string(g.height()) +
                        (w->isVisibleTo(top) ? " visible" : " hidden") +
                        (w->isEnabled() ? "" : " disabled") + " [" + text.toStdString() + "] at " +
                        std::to_string(siblings.indexOf(w)));
    }
    std::string tab = "tab:";
    for (QWidget* w = top->nextInFocusChain(); w != top; w = w->nextInFocusChain()) {
        forms::Control* c = binding.controlAt(w);
        if (c != nullptr && binding.widgetFor(*c) == w && (w->focusPolicy() & Qt::TabFocus)) {
            tab += " " + c->name();
        }
    }
    shown.push_back(tab);
    forms::Control* focused = binding.controlAt(top->focusWidget());
    shown.push_back("focus: " + (focused != nullptr ? focused->name() : std::string("none")));
    return shown;
}

}  // namespace

TEST(WindowBindingOnAPicture, ItsControlsBuiltOnceItIsMappedShowWhatControlsBuiltAtOnceShow) {
    testing_support::TempDir dir;
    const std::string picture = dir.path() + "/primo.jpg";
    qt_test::writePicture(picture, 64, 48);

    // The same window and the same program twice; once started on a picture.
    std::vector<std::string> shown[2];
    for (const bool onAPicture : {false, true}) {
        SCOPED_TRACE(onAPicture ? "started on a picture" : "started on nothing");
        // Hidden until the program has loaded it, as the program's windows are.
        EveryKindWindow model;
        model.setVisible(false);
        model.multi.setText("prima\nseconda");
        model.button.setFocus();
        qtui::QtWindowSystem windows;
        if (onAPicture) {
            windows.pictures().requestFirstPicture(picture);
            ASSERT_TRUE(windows.pictures().jobs().firstPictureExpected());
        }
        windows.attach(model);
        qtui::WindowBinding& binding = *windows.binding(model);
        ASSERT_NE(binding.widgetFor(model.view), nullptr) << "the views are built at once";
        EXPECT_EQ(binding.widgetFor(model.single) == nullptr, onAPicture);

        // What the load handler does, through the model alone.
        model.single.setText("caricato");
        model.check.setVisible(false);
        model.combo.addItem("uno");
        model.combo.addItem("due");
        model.combo.setListIndex(1);
        model.list.setEnabled(false);
        model.inFrame.setCaption("dentro, caricato");
        model.button.setGeometry(300, 200, 90, 30);
        model.frame.setVisible(false);
        model.setVisible(true);
        // What shows is built with the window's showing; what is hidden, after its first
        // paint, unless it is shown before.
        ASSERT_NE(binding.widgetFor(model.single), nullptr);
        EXPECT_EQ(binding.widgetFor(model.inFrame) == nullptr, onAPicture);
        EXPECT_EQ(binding.widgetFor(model.check) == nullptr, onAPicture);
        model.check.setVisible(true);
        EXPECT_NE(binding.widgetFor(model.check), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return binding.topLevel()->isVisible(); }, 5000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(binding.topLevel()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return binding.widgetFor(model.inFrame); }, 5000));
        shown[onAPicture ? 1 : 0] = shownWidgets(binding, model);
        windows.detachAll();
    }
    EXPECT_EQ(shown[1], shown[0]);
    // Built first, the view is still the last of the controls that Tab reaches, as in the
    // window's order.
    ASSERT_GE(shown[1].size(), 2U);
    EXPECT_TRUE(shown[1][shown[1].size() - 2].ends_with(" button view"));
}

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
