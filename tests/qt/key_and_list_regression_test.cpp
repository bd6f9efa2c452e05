// Keys and list picks that must never act on files the user did not choose: a delete key
// answered from its box asks once and deletes at most the current picture, and the
// manager window picks no name by itself when it is shown.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browserview/file_url.h"
#include "mainwindow/form1.h"
#include "platform/std_file_system.h"
#include "platform/steady_clock.h"
#include "qt/qt_services.h"
#include "qt/qt_window_system.h"
#include "setaside/form2.h"
#include "support/doubles.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// The real message box, answered with a key as soon as it is up, counting the boxes.
class KeyAnsweredMessageBox : public platform::MessageBox {
  public:
    explicit KeyAnsweredMessageBox(qtui::QtWindowSystem& windows) : real_(windows) {}

    platform::MessageAnswer show(const platform::MessageRequest& request) override {
        ++shown;
        if (shown > 4) {
            return platform::MessageAnswer::No;  // a runaway chain of boxes ends here
        }
        auto* poll = new QTimer();
        poll->setInterval(5);
        const Qt::Key key = answerKey;
        QObject::connect(poll, &QTimer::timeout, [poll, key] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                poll->stop();
                poll->deleteLater();
                QTest::keyClick(box, key);
            }
        });
        poll->start();
        return real_.show(request);
    }

    Qt::Key answerKey = Qt::Key_Escape;
    int shown = 0;

  private:
    qtui::QtMessageBox real_;
};

struct QtTestPlatform {
    qtui::QtWindowSystem windows;
    platform::StdFileSystem files;
    testing_support::NoTrash trash;
    testing_support::ScriptedFileDialog fileDialog;
    KeyAnsweredMessageBox messages{windows};
    qtui::QtEventPump events;
    platform::SteadyClock clock;
    qtui::QtScheduler scheduler;
    qtui::QtScreen screen;
    qtui::QtLocale locale;
    platform::Platform platform{files, trash,     fileDialog, messages, events,
                                clock, scheduler, screen,     locale,   windows};
};

void writePicture(const std::string& path, QColor colour) {
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "JPG")) << path;
}

class KeyAndListRegressionTest : public ::testing::Test {
  protected:
    void TearDown() override {
        p.windows.detachAll();
        p.scheduler.detachAll();
        form1.reset();
    }

    // The named pictures in the temporary folder, the program started on one of them
    // with its window active.
    void startOn(const std::vector<std::string>& names, const std::string& first) {
        int i = 0;
        for (const std::string& name : names) {
            writePicture(in(name), QColor::fromHsv((i++ * 50) % 360, 200, 200));
        }
        form1 = std::make_unique<quadrivo::Form1>(p.platform);
        form1->start(in(first));
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return form1->WebBrwI.ReadyState() == browserview::kReadyStateComplete &&
                       form1->WebBrwI.GetDocument().activeElement().innerHTML().find(
                           browserview::fileUrl(in(first))) != std::string::npos;
            },
            5000));
        top()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top()));
    }

    std::string in(const std::string& name) const { return dir.path() + "/" + name; }
    qtui::WindowBinding& binding() { return *p.windows.binding(*form1); }
    QWidget* top() { return binding().topLevel(); }
    std::vector<std::string> remaining() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            out.push_back(e.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    quadrivo::Form2& f2() { return form1->form2(); }
    template <class W>
    W* managerWidget(const forms::Control& c) {
        return qobject_cast<W*>(p.windows.binding(f2())->widgetFor(c));
    }

    TempDir dir;
    QtTestPlatform p;
    std::unique_ptr<quadrivo::Form1> form1;
};

// The image view leaves the delete key to its parents, so the press travels up while the
// box it opened has had keys of its own: still one question, and one file at most.
TEST_F(KeyAndListRegressionTest, DeleteKeyOnTheImageViewAsksOnceWhateverKeyAnswersTheBox) {
    const std::vector<std::string> names = {"d1.jpg", "d2.jpg", "d3.jpg",
                                            "d4.jpg", "d5.jpg", "d6.jpg"};
    startOn(names, "d2.jpg");
    form1->menuNobin_Click();
    QWidget* view = binding().widgetFor(form1->WebBrwI);
    QWidget* target = view;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(view)) {
        target = area->viewport();
    }
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, 40));
    QCoreApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    ASSERT_TRUE(QApplication::focusWidget() == view ||
                view->isAncestorOf(QApplication::focusWidget()));

    struct Case {
        Qt::Key answer;
        std::string current;
        std::vector<std::string> left;
    };
    const std::vector<Case> cases = {
        {Qt::Key_Escape, "d2.jpg", names},
        {Qt::Key_Return, "d2.jpg", {"d1.jpg", "d3.jpg", "d4.jpg", "d5.jpg", "d6.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.answer).toString().toStdString());
        ASSERT_EQ(form1->DoveShow.text(), in(c.current));
        p.messages.shown = 0;
        p.messages.answerKey = c.answer;
        QTest::keyClick(top()->windowHandle(), Qt::Key_Z);
        QCoreApplication::processEvents();
        EXPECT_EQ(p.messages.shown, 1);
        EXPECT_EQ(remaining(), c.left);
    }
    EXPECT_EQ(form1->DoveShow.text(), in("d3.jpg"));
}

// Showing the manager picks no name: only the user's click does.
TEST_F(KeyAndListRegressionTest, ManagerShowsNoPickUntilTheUserClicksAName) {
    startOn({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, "c.jpg");
    QTest::keyClick(top()->windowHandle(), Qt::Key_F3);
    QCoreApplication::processEvents();
    QWidget* manager = p.windows.topLevel(&f2());
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager && manager->isVisible(); }, 2000));
    auto* inShow = managerWidget<QListView>(f2().ListSI);
    auto* setAside = managerWidget<QListView>(f2().ListNO);
    ASSERT_TRUE(QTest::qWaitFor([&] { return inShow->model()->rowCount() == 4; }, 2000));
    // The window system activates the window when it pleases, here once the names are in:
    // the list then takes the focus with the window.
    {
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    }
    manager->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(manager));
    ASSERT_EQ(QApplication::focusWidget(), inShow);
    QCoreApplication::processEvents();

    for (QListView* list : {inShow, setAside}) {
        EXPECT_TRUE(list->selectionModel()->selectedIndexes().isEmpty());
    }
    EXPECT_FALSE(inShow->currentIndex().isValid());
    EXPECT_EQ(f2().ListSI.listIndex(), -1);
    EXPECT_EQ(f2().LisClic, "");
    EXPECT_EQ(f2().Minia.picture(), "");
    auto* forward = managerWidget<QPushButton>(f2().ComNo);
    auto* back = managerWidget<QPushButton>(f2().ComSi);
    EXPECT_TRUE(forward->isEnabled());
    EXPECT_TRUE(back->isEnabled());

    // "->" with nothing picked sets nothing aside.
    QTest::mouseClick(forward, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(f2().TotSI.caption(), "4");
    EXPECT_EQ(setAside->model()->rowCount(), 0);
    EXPECT_EQ(form1->showList.ShowTot(), 4);

    // A real click still picks its name.
    const QModelIndex b = inShow->model()->index(1, 0);
    ASSERT_EQ(b.data().toString(), "b.jpg");
    QTest::mouseClick(inShow->viewport(), Qt::LeftButton, {}, inShow->visualRect(b).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(f2().LisClic, "b.jpg");
    EXPECT_EQ(f2().ListSI.listIndex(), 1);
    EXPECT_EQ(inShow->selectionModel()->selectedIndexes(), QModelIndexList{b});
    EXPECT_EQ(f2().Minia.picture(), in("b.jpg"));
    // And so does the user's arrow key.
    QTest::keyClick(inShow, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(f2().LisClic, "c.jpg");
}

}  // namespace
