// The instructions page, the manager window and the closing on real widgets.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "browserview/file_url.h"
#include "mainwindow/form1.h"
#include "platform/std_file_system.h"
#include "platform/steady_clock.h"
#include "qt/qt_services.h"
#include "qt/qt_window_system.h"
#include "qt_test_support.h"
#include "setaside/form2.h"
#include "support/doubles.h"

namespace {

using qt_test::saveShot;

// The real window system, counting the requests to end the program.
class CountingWindowSystem : public qtui::QtWindowSystem {
  public:
    void quit() override {
        ++quits;
        QtWindowSystem::quit();
    }
    int quits = 0;
};

void writePicture(const std::string& path, int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "JPG")) << path;
}

// Counts the pixels of a screenshot area, one in 3 x 3, that pass a colour test.
template <class Test>
int countPixels(const QImage& shot, const QRect& area, Test&& test) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); y += 3) {
        for (int x = area.left(); x <= area.right() && x < shot.width(); x += 3) {
            if (test(shot.pixelColor(x, y))) {
                ++n;
            }
        }
    }
    return n;
}

class QtManagerTest : public qt_test::ProgramTest<CountingWindowSystem> {
  protected:
    QWidget* top() { return binding().topLevel(); }

    void pressKey(Qt::Key key) {
        QTest::keyClick(top()->windowHandle(), key);
        QCoreApplication::processEvents();
    }

    std::string imagePage() { return form1->WebBrwI.GetDocument().activeElement().innerHTML(); }

    // A folder of three pictures and a file that only looks like one, shown from the first.
    void startOnFolder() {
        writePicture(in("a.jpg"), 320, 240, QColor(200, 30, 30));
        writePicture(in("b.jpg"), 240, 320, QColor(30, 30, 200));
        writePicture(in("c.jpg"), 200, 200, QColor(30, 160, 30));
        std::ofstream(in("d.jpg")) << "not a picture";
        start(in("a.jpg"));
        ASSERT_TRUE(viewHolds(in("a.jpg")));
        top()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top()));
    }
    std::string in(const std::string& name) const { return dir.path() + "/" + name; }

    quadrivo::Form2& f2() { return form1->form2(); }
    QWidget* managerTop() { return p.windows.topLevel(&f2()); }
    template <class W>
    W* managerWidget(const forms::Control& c) {
        return qobject_cast<W*>(p.windows.binding(f2())->widgetFor(c));
    }
    static QStringList rows(QListView* view) {
        QStringList out;
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            out << view->model()->index(r, 0).data().toString();
        }
        return out;
    }
    // A user's click on a name of a manager list.
    void clickName(const forms::ListBox& list, const QString& name) {
        auto* view = managerWidget<QListView>(list);
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            const QModelIndex mi = view->model()->index(r, 0);
            if (mi.data().toString() == name) {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                  view->visualRect(mi).center());
                QCoreApplication::processEvents();
                return;
            }
        }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
};

TEST_F(QtManagerTest, F1ShowsTheInstructionsInTheImageViewAndTheNextF1TakesThemAway) {
    const std::string a = dir.path() + "/verde.jpg";
    writePicture(a, 320, 240, QColor(20, 160, 40));
    start(a);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return form1->WebBrwI.ReadyState() == browserview::kReadyStateComplete &&
                   imagePage().find(browserview::fileUrl(a)) != std::string::npos;
        },
        5000));
    const std::string picturePage = imagePage();
    top()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top()));

    pressKey(Qt::Key_F1);
    ASSERT_TRUE(form1->menuHelpRegole.checked());
    EXPECT_EQ(imagePage(), form1->Info.text());
    EXPECT_FALSE(form1->menuFile.enabled());

    // The page is drawn: its red title and headings, on the view's white.
    QWidget* view = binding().widgetFor(form1->WebBrwI);
    const QRect area(view->mapTo(top(), QPoint(0, 0)), view->size());
    QImage shot;
    auto redText = [&] {
        shot = top()->grab().toImage();
        return countPixels(shot, area, [](QColor c) {
                   return c.red() > 180 && c.green() < 90 && c.blue() < 90;
               }) > 40;
    };
    EXPECT_TRUE(QTest::qWaitFor(redText, 5000));
    saveShot(shot, "instructions_page.png");

    pressKey(Qt::Key_F1);
    EXPECT_FALSE(form1->menuHelpRegole.checked());
    EXPECT_EQ(imagePage(), picturePage);
    EXPECT_TRUE(form1->menuFile.enabled());
    auto greenPicture = [&] {
        shot = top()->grab().toImage();
        return countPixels(shot, area, [](QColor c) {
                   return c.green() > 120 && c.red() < 80 && c.blue() < 90;
               }) > 1000;
    };
    EXPECT_TRUE(QTest::qWaitFor(greenPicture, 5000));
}

TEST_F(QtManagerTest, F3OpensTheManagerOverTheHiddenMainWindowAndItsCloseBoxBringsItBack) {
    startOnFolder();
    // Loaded, the hidden manager and strip have read nothing of the show: the names are
    // the show's own and the strip's page is still to be made.
    QTest::qWait(200);
    EXPECT_TRUE(f2().ListSI.items().following());
    EXPECT_TRUE(form1->ThumbsList.textUnmade());
    pressKey(Qt::Key_F3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return managerTop() && managerTop()->isVisible(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !top()->isVisible(); }, 2000));
    EXPECT_EQ(form1->Slab[3].caption(), "Pausa");

    // A fixed window of its design size with the three headings in its title.
    QWidget* manager = managerTop();
    EXPECT_EQ(manager->windowTitle().toStdString(),
              "      Immagini Correnti" + std::string(39, ' ') + "Immaginie Accantonate" +
                  std::string(28, ' ') + "Preview");
    EXPECT_EQ(manager->frameGeometry().size(), QSize(8745 / 15, 2235 / 15));
    EXPECT_EQ(manager->minimumSize(), manager->maximumSize());
    EXPECT_FALSE(manager->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(manager->windowFlags() & Qt::WindowMinimizeButtonHint);

    auto* inShow = managerWidget<QListView>(f2().ListSI);
    auto* setAside = managerWidget<QListView>(f2().ListNO);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return rows(inShow) == QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
        },
        2000));
    EXPECT_TRUE(rows(setAside).isEmpty());

    // The preview of an upright picture: its height is the box's, its width in proportion.
    auto* preview = managerWidget<QLabel>(f2().Minia);
    clickName(f2().ListSI, "b.jpg");
    EXPECT_EQ(f2().LisClic, "b.jpg");
    ASSERT_TRUE(QTest::qWaitFor([&] { return f2().Minia.stretch(); }, 2000));
    EXPECT_EQ(f2().Minia.height(), 129);
    EXPECT_EQ(f2().Minia.width(), 97);  // 240 / 320 of 1935 twips, in pixels
    EXPECT_EQ(preview->size(), QSize(97, 129));
    // Drawn into the box: blue, as the picture.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage shown = preview->grab().toImage();
            return !preview->pixmap().isNull() &&
                   shown.pixelColor(shown.width() / 2, shown.height() / 2).blue() > 150;
        },
        5000));

    // A file that is no picture: an empty box.
    clickName(f2().ListSI, "d.jpg");
    ASSERT_TRUE(QTest::qWaitFor([&] { return f2().Minia.stretch(); }, 2000));
    EXPECT_EQ(f2().Minia.picture(), "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview->pixmap().isNull(); }, 2000));
    EXPECT_EQ(preview->size(), QSize(129, 129));

    // "->" on c: the name moves over, the selection goes with it.
    clickName(f2().ListSI, "c.jpg");
    QTest::mouseClick(managerWidget<QPushButton>(f2().ComNo), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(setAside) == QStringList{"c.jpg"}; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(inShow).size() == 3; }, 2000));
    EXPECT_EQ(f2().ListSI.listIndex(), -1);
    EXPECT_EQ(f2().TotSI.caption(), "3");
    EXPECT_EQ(f2().TotNO.caption(), "1");

    QImage shot = manager->grab().toImage();
    saveShot(shot, "manager_window.png");

    EXPECT_FALSE(manager->close());  // kept for the next F3
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager->isVisible(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return top()->isVisible(); }, 2000));
    EXPECT_TRUE(form1->visible());
    EXPECT_EQ(form1->ThumbsList.text().find(browserview::escapeMarkup(in("c.jpg"))),
              std::string::npos);
    EXPECT_NE(form1->ThumbsList.text().find(browserview::escapeMarkup(in("b.jpg"))),
              std::string::npos);
    // The strip is hidden: it gets the new page when it is shown.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form1->WebBrwT.ReadyState() == browserview::kReadyStateComplete; }, 5000));
    EXPECT_NE(form1->WebBrwT.GetDocument().activeElement().innerHTML(), form1->ThumbsList.text());
    form1->menuThumb_Click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return form1->WebBrwT.GetDocument().activeElement().innerHTML() ==
                   form1->ThumbsList.text();
        },
        5000));
    EXPECT_EQ(p.windows.quits, 0);
}

TEST_F(QtManagerTest, ASetAsideNameShowsItsTwinsCountAndAClickStillPicksTheName) {
    std::ofstream(in("a.CR2")) << "raw";
    std::ofstream(in("a.xmp")) << "sidecar";
    startOnFolder();
    binding().actionFor(form1->menuGemelli)->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form1->menuGemelli.checked());
    pressKey(Qt::Key_A);
    pressKey(Qt::Key_F3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return managerTop() && managerTop()->isVisible(); }, 2000));
    auto* setAside = managerWidget<QListView>(f2().ListNO);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(setAside) == QStringList{"a.jpg (+2)"}; }, 2000));
    EXPECT_EQ(setAside->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), "a.jpg (+2)");
    clickName(f2().ListNO, "a.jpg (+2)");
    EXPECT_EQ(f2().LisClic, "a.jpg");
    EXPECT_EQ(f2().Minia.picture(), in("a.jpg"));
    EXPECT_TRUE(f2().ComSi.enabled());
}

// After "->" or "<-" neither list keeps a highlight, and a click on any name picks it,
// the one picked before included: the buttons and the preview follow the click.
TEST_F(QtManagerTest, AClickOnTheNamePickedBeforeAMoveStillPicksIt) {
    startOnFolder();
    pressKey(Qt::Key_F3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return managerTop() && managerTop()->isVisible(); }, 2000));
    auto* inShow = managerWidget<QListView>(f2().ListSI);
    auto* setAside = managerWidget<QListView>(f2().ListNO);
    auto* forward = managerWidget<QPushButton>(f2().ComNo);
    auto* back = managerWidget<QPushButton>(f2().ComSi);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(inShow).size() == 4; }, 2000));
    const auto press = [](QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    const auto noHighlight = [&] {
        return inShow->selectionModel()->selectedIndexes().isEmpty() &&
               setAside->selectionModel()->selectedIndexes().isEmpty();
    };
    const auto picked = [&](const forms::ListBox& list, const std::string& name) {
        SCOPED_TRACE(list.name() + " " + name);
        EXPECT_EQ(f2().LisClic, name);
        // The preview has read the picture and drawn it into the box.
        EXPECT_TRUE(QTest::qWaitFor([&] { return f2().Minia.stretch(); }, 2000));
        EXPECT_EQ(f2().Minia.picture(), in(name));
        const bool inTheShow = &list == &f2().ListSI;
        EXPECT_EQ(forward->isEnabled(), inTheShow);
        EXPECT_EQ(back->isEnabled(), !inTheShow);
    };

    clickName(f2().ListSI, "c.jpg");
    press(forward);  // c aside
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(setAside) == QStringList{"c.jpg"}; }, 2000));
    clickName(f2().ListNO, "c.jpg");
    picked(f2().ListNO, "c.jpg");
    clickName(f2().ListSI, "b.jpg");
    picked(f2().ListSI, "b.jpg");

    press(forward);  // b aside: c, picked before, is highlighted no more
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return rows(setAside) == (QStringList{"b.jpg", "c.jpg"});
        },
        2000));
    EXPECT_TRUE(noHighlight());
    clickName(f2().ListNO, "c.jpg");
    picked(f2().ListNO, "c.jpg");

    // Without a move between: back to a list whose name is still the current row.
    clickName(f2().ListSI, "a.jpg");
    picked(f2().ListSI, "a.jpg");
    clickName(f2().ListNO, "c.jpg");
    picked(f2().ListNO, "c.jpg");

    press(back);  // c restored: a, picked before in the show's list, is highlighted no more
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(setAside) == QStringList{"b.jpg"}; }, 2000));
    EXPECT_TRUE(noHighlight());
    clickName(f2().ListSI, "a.jpg");
    picked(f2().ListSI, "a.jpg");
    press(forward);  // a is the current picture: set aside as by the key A
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return rows(setAside) == (QStringList{"a.jpg", "b.jpg"});
        },
        2000));
    EXPECT_TRUE(noHighlight());
    EXPECT_EQ(form1->showList.ShowTot(), 2);
}

struct Ending {
    bool closeBox;
};

class QtClosingTest : public QtManagerTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(QtClosingTest, ChiudiAndTheCloseBoxBothAskAndDisposeAndEnd) {
    startOnFolder();
    pressKey(Qt::Key_A);  // a set aside; b is shown
    ASSERT_TRUE(viewHolds(in("b.jpg")));
    ASSERT_EQ(f2().ListNO.items().items(), std::vector<std::string>{"a.jpg"});
    form1->menuNobin_Click();
    p.messages.answers.push_back(platform::MessageAnswer::No);

    if (GetParam().closeBox) {
        EXPECT_TRUE(top()->close());
    } else {
        QAction* chiudi = binding().actionFor(form1->menuFileChiudi);
        ASSERT_NE(chiudi, nullptr);
        chiudi->trigger();
    }
    QCoreApplication::processEvents();

    ASSERT_EQ(p.messages.shown.size(), 1u);
    EXPECT_EQ(p.messages.shown[0].text, "Mantienile ?");
    EXPECT_FALSE(std::filesystem::exists(in("a.jpg")));
    EXPECT_TRUE(std::filesystem::exists(in("b.jpg")));
    EXPECT_EQ(p.windows.quits, 1);
    EXPECT_EQ(p.windows.binding(f2()), nullptr);  // the manager window's widgets are gone
}

INSTANTIATE_TEST_SUITE_P(ChiudiOrCloseBox, QtClosingTest,
                         ::testing::Values(Ending{false}, Ending{true}));

}  // namespace
