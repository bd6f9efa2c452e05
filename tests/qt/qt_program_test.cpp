// The program on real widgets: start-up, loading a folder from the command line,
// stepping, the key preview, the menus and their shortcuts, user input reaching the
// model, and a screenshot of the main window with a picture.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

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
using qt_test::writePicture;

class QtProgramTest : public qt_test::ProgramTest<> {
  protected:
    QString pathBoxText() { return widget<QComboBox>(form1->DoveShow)->currentText(); }
};

TEST_F(QtProgramTest, StartUpShowsTheEmptyWindowWithOnlyFileAndHelpMenusEnabled) {
    const std::string cwd = p.files.currentDirectory();
    start();

    QMainWindow& top = mainWindow();
    EXPECT_TRUE(top.isVisible());
    EXPECT_EQ(top.windowTitle(), QStringLiteral("  Quadrivo"));
    EXPECT_TRUE(top.windowState().testFlag(Qt::WindowMaximized));

    QStringList titles;
    std::vector<bool> enabled;
    for (QAction* a : top.menuBar()->actions()) {
        titles << a->text();
        enabled.push_back(a->isEnabled());
    }
    EXPECT_EQ(titles, (QStringList{"File", "Visualizza", "Slideshow", "Strumenti", "?"}));
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, false, false, true}));

    EXPECT_EQ(labelText(form1->Slab[1]), QStringLiteral("Tot=0"));
    EXPECT_EQ(labelText(form1->Slab[5]), QStringLiteral("Cartella/File:"));
    EXPECT_EQ(labelText(form1->labelShow), QString::fromStdString(cwd));
    EXPECT_EQ(pathBoxText(), QString::fromStdString(cwd));

    // The controls that wait for their mode stay hidden; the image view is placed as the
    // model says, over the inner size the window really has.
    for (const forms::Control* hidden : std::initializer_list<const forms::Control*>{
             &form1->ThumbsList, &form1->Info, &form1->BarSu, &form1->BarDx, &form1->BarGiu,
             &form1->Risoluzione, &form1->WebBrwT}) {
        EXPECT_FALSE(binding().widgetFor(*hidden)->isVisible()) << hidden->name();
    }
    QWidget* view = binding().widgetFor(form1->WebBrwI);
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->geometry(), QRect(form1->WebBrwI.left(), form1->WebBrwI.top(),
                                      form1->WebBrwI.width(), form1->WebBrwI.height()));
    EXPECT_EQ(binding().client()->size(), QSize(form1->innerWidth(), form1->innerHeight()));
    EXPECT_EQ(form1->WebBrwI.width(), form1->innerWidth() - 8);
    EXPECT_EQ(form1->WebBrwI.height(), form1->innerHeight() - 60);
    // The path label sizes itself to its text.
    EXPECT_EQ(form1->labelShow.width(), widget<QLabel>(form1->labelShow)
                                            ->fontMetrics()
                                            .horizontalAdvance(QString::fromStdString(cwd)));
}

TEST_F(QtProgramTest, CommandLineFileLoadsItsFolderAndTheMenusStepThroughIt) {
    const std::string a = dir.path() + "/a.jpg";
    const std::string b = dir.path() + "/b.gif";
    const std::string c = dir.path() + "/c.bmp";
    const std::string d = dir.path() + "/D.JPG";
    writePicture(a, 64, 48, "JPG");
    std::ofstream(b, std::ios::binary) << qt_test::bandedGif(40, 30).toStdString();
    ASSERT_EQ(QImageReader(QString::fromStdString(b)).size(), QSize(40, 30));
    writePicture(c, 50, 20, "BMP");
    writePicture(d, 33, 31, "JPG");
    dir.touch("notes.txt");

    start(b);
    EXPECT_TRUE(p.messages.shown.empty());
    EXPECT_EQ(labelText(form1->Slab[1]), QStringLiteral("Tot=4"));
    EXPECT_EQ(labelText(form1->Slab[2]), QStringLiteral("Att=2"));
    EXPECT_EQ(labelText(form1->Slab[3]), QStringLiteral("Pausa"));
    EXPECT_EQ(labelText(form1->labelShow), QString::fromStdString(b));
    EXPECT_EQ(pathBoxText(), QString::fromStdString(b));
    ASSERT_TRUE(viewShows(b, 40, 30));

    auto* combo = widget<QComboBox>(form1->DoveShow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->count() == 4; }, 2000));
    EXPECT_EQ(combo->itemText(0), QString::fromStdString(a));
    EXPECT_EQ(combo->itemText(3), QString::fromStdString(d));
    // A reset of the list must not take the edit text with it.
    EXPECT_EQ(pathBoxText(), QString::fromStdString(b));

    for (QAction* a : mainWindow().menuBar()->actions()) {
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    }

    binding().actionFor(form1->menuSAvanti)->trigger();
    EXPECT_EQ(labelText(form1->Slab[2]), QStringLiteral("Att=3"));
    EXPECT_EQ(labelText(form1->Slab[3]), QString());
    EXPECT_EQ(pathBoxText(), QString::fromStdString(c));
    EXPECT_TRUE(viewShows(c, 50, 20));

    binding().actionFor(form1->menuSAvanti)->trigger();
    EXPECT_EQ(labelText(form1->Slab[2]), QStringLiteral("FINE"));
    EXPECT_EQ(labelText(form1->labelShow), QString::fromStdString(d));
    EXPECT_TRUE(viewShows(d, 33, 31));

    binding().actionFor(form1->menuSIndietro)->trigger();
    binding().actionFor(form1->menuSIndietro)->trigger();
    binding().actionFor(form1->menuSIndietro)->trigger();
    EXPECT_EQ(labelText(form1->Slab[2]), QStringLiteral("Att=1"));
    EXPECT_EQ(labelText(form1->Slab[3]), QStringLiteral("Pausa"));
    EXPECT_EQ(pathBoxText(), QString::fromStdString(a));
    EXPECT_TRUE(viewShows(a, 64, 48));

    // The manager window exists, hidden, with the names of the show.
    ASSERT_TRUE(form1->hasForm2());
    qtui::WindowBinding* f2 = p.windows.binding(form1->form2());
    ASSERT_NE(f2, nullptr);
    EXPECT_FALSE(f2->topLevel()->isVisible());
    auto* names = qobject_cast<QListView*>(f2->widgetFor(form1->form2().ListSI));
    ASSERT_TRUE(QTest::qWaitFor([&] { return names->model()->rowCount() == 4; }, 2000));
    EXPECT_EQ(names->model()->index(1, 0).data().toString(), QStringLiteral("b.gif"));
}

// A name holding control characters is shown whole on its line, each of them as "?",
// in the path box, its label, the drop-down list and the manager's list; the program
// still opens and culls the file by its real name.
TEST_F(QtProgramTest, ControlCharactersOfANameAreShownAsQuestionMarks) {
    const std::string odd = dir.path() + "/riga\nnuova\t\x1b.jpg";
    const QString shown = QString::fromStdString(dir.path() + "/riga?nuova??.jpg");
    writePicture(odd, 64, 48, "JPG");
    writePicture(dir.path() + "/z.jpg", 30, 20, "JPG");

    start(odd);
    EXPECT_TRUE(p.messages.shown.empty());
    EXPECT_EQ(form1->DoveShow.text(), odd);
    ASSERT_TRUE(viewShows(odd, 64, 48));
    EXPECT_EQ(pathBoxText(), shown);
    EXPECT_EQ(labelText(form1->labelShow), shown);
    auto* combo = widget<QComboBox>(form1->DoveShow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->count() == 2; }, 2000));
    EXPECT_EQ(combo->itemText(0), shown);
    auto* names = qobject_cast<QListView*>(
        p.windows.binding(form1->form2())->widgetFor(form1->form2().ListSI));
    ASSERT_TRUE(QTest::qWaitFor([&] { return names->model()->rowCount() == 2; }, 2000));
    EXPECT_EQ(names->model()->index(0, 0).data().toString(), QStringLiteral("riga?nuova??.jpg"));

    // Z trashes the file of that very name.
    QTest::keyClick(&mainWindow(), Qt::Key_Z);
    EXPECT_EQ(p.trash.recycled, std::vector<std::string>{odd});
    EXPECT_EQ(pathBoxText(), QString::fromStdString(dir.path() + "/z.jpg"));
}

TEST_F(QtProgramTest, CorruptAndEmptyPicturesDoNotStopTheSteps) {
    const std::string a = dir.path() + "/a.jpg";
    const std::string d = dir.path() + "/d.jpg";
    writePicture(a, 80, 60, "JPG");
    std::ofstream(dir.path() + "/b.jpg", std::ios::binary) << "\xFF\xD8\xFF\xE0 not really a jpeg";
    dir.touch("c.jpg");
    writePicture(d, 70, 50, "JPG");

    start(a);
    ASSERT_EQ(labelText(form1->Slab[1]), QStringLiteral("Tot=4"));
    ASSERT_TRUE(viewShows(a, 80, 60));

    struct Step {
        const char* count;
        std::string shown;
    };
    QAction* forward = binding().actionFor(form1->menuSAvanti);
    for (const Step& step : {Step{"Att=2", dir.path() + "/b.jpg"},
                             Step{"Att=3", dir.path() + "/c.jpg"}, Step{"FINE", d}}) {
        forward->trigger();
        EXPECT_EQ(labelText(form1->Slab[2]), QString::fromLatin1(step.count));
        // The view has the page of that picture, whatever its file holds.
        EXPECT_TRUE(viewHolds(step.shown)) << step.shown;
    }
    EXPECT_EQ(pathBoxText(), QString::fromStdString(d));
    EXPECT_TRUE(viewShows(d, 70, 50));

    binding().actionFor(form1->menuSIndietro)->trigger();
    EXPECT_EQ(labelText(form1->Slab[2]), QStringLiteral("Att=3"));
    EXPECT_EQ(labelText(form1->labelShow), QString::fromStdString(dir.path() + "/c.jpg"));
    EXPECT_TRUE(viewHolds(dir.path() + "/c.jpg"));
    EXPECT_TRUE(mainWindow().isVisible());
}

TEST_F(QtProgramTest, MissingCommandLineFileSaysInvalidImageAndKeepsTheProgramOpen) {
    start(dir.path() + "/gone.jpg");
    ASSERT_EQ(p.messages.shown.size(), 1u);
    EXPECT_EQ(p.messages.shown[0].text, "Immagine non valida");
    EXPECT_TRUE(mainWindow().isVisible());
    EXPECT_EQ(labelText(form1->Slab[1]), QStringLiteral("Tot=0"));
}

// Every item of the menu tree, in order, with its caption exactly (runs of blanks
// included), separators as separators, and its state.
void expectMenusMatch(const std::vector<forms::MenuItem*>& items, const QList<QAction*>& actions,
                      const std::string& where) {
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(items.size())) << where;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const forms::MenuItem& item = *items[i];
        QAction* action = actions[static_cast<qsizetype>(i)];
        SCOPED_TRACE(item.name());
        EXPECT_EQ(action->isSeparator(), item.separator());
        if (!item.separator()) {
            EXPECT_EQ(action->text().toStdString(), item.caption());
        }
        EXPECT_EQ(action->isEnabled(), item.enabled());
        EXPECT_EQ(action->isChecked(), item.checked());
        if (!item.items().empty()) {
            ASSERT_NE(action->menu(), nullptr);
            expectMenusMatch(item.items(), action->menu()->actions(), item.name());
        } else {
            EXPECT_EQ(action->menu(), nullptr);
        }
    }
}

TEST_F(QtProgramTest, MenuTreeCarriesTheCaptionsAndStatesOfTheModel) {
    start();
    expectMenusMatch(form1->menuBar(), mainWindow().menuBar()->actions(), "menu bar");

    // What a screen reader reads (and the menu draws): the caption whole, trailing blank
    // included, and no "&" taken for a mnemonic.
    auto accessibleName = [&](const forms::MenuItem& item) {
        QAction* action = binding().actionFor(item);
        auto* menu = qobject_cast<QMenu*>(action->parent());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu);
        const int at = static_cast<int>(menu->actions().indexOf(action));
        return iface->child(at)->text(QAccessible::Name);
    };
    EXPECT_EQ(accessibleName(form1->menuSPiu),
              QStringLiteral("Ingrandisci") + QString(43, QLatin1Char(' ')) + QStringLiteral("+ "));
    EXPECT_EQ(accessibleName(form1->menuFitG), QStringLiteral("     Riduci le grandi"));

    // Later changes of the model reach the actions.
    form1->menuThumb.setChecked(true);
    EXPECT_TRUE(binding().actionFor(form1->menuThumb)->isChecked());
    form1->menuThumb.setChecked(false);
    EXPECT_FALSE(binding().actionFor(form1->menuThumb)->isChecked());
    form1->menuHelpAcc.setVisible(false);
    EXPECT_FALSE(binding().actionFor(form1->menuHelpAcc)->isVisible());
    form1->menuHelpAcc.setCaption("A & B");
    EXPECT_EQ(accessibleName(form1->menuHelpAcc), QStringLiteral("A & B"));
    form1->menuFileScegli.setEnabled(false);
    EXPECT_FALSE(binding().actionFor(form1->menuFileScegli)->isEnabled());
}

TEST_F(QtProgramTest, FunctionKeyShortcutActsOnlyWhileItsMenuIsAvailable) {
    start();
    QWidget* top = binding().topLevel();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    auto pressF2 = [&] {
        QTest::keyClick(top->windowHandle(), Qt::Key_F2);
        QCoreApplication::processEvents();
    };

    std::vector<int> keys;
    form1->onKeyDown = [&](int code, int) { keys.push_back(code); };
    pressF2();  // "Visualizza" is disabled at start-up
    EXPECT_FALSE(form1->menuThumb.checked());
    // An inert shortcut leaves the key to the window.
    EXPECT_EQ(keys, std::vector<int>{113});

    form1->menuView.setEnabled(true);
    pressF2();
    EXPECT_TRUE(form1->menuThumb.checked());
    EXPECT_TRUE(binding().actionFor(form1->menuThumb)->isChecked());
    pressF2();
    EXPECT_FALSE(form1->menuThumb.checked());

    form1->menuView.setVisible(false);
    pressF2();
    EXPECT_FALSE(form1->menuThumb.checked());

    form1->menuView.setVisible(true);
    form1->menuThumb.setEnabled(false);
    pressF2();
    EXPECT_FALSE(form1->menuThumb.checked());
}

TEST_F(QtProgramTest, KeyPreviewGivesTheWindowEveryKeyWithItsCodeFirst) {
    start();
    struct Seen {
        int code;
        int shift;
        std::string tastieraText;  // what the focused box held when the window saw it
    };
    std::vector<Seen> seen;
    form1->onKeyDown = [&](int code, int shift) {
        seen.push_back({code, shift, form1->Tastiera.text()});
    };

    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int code;
        int shift;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    const std::vector<Case> cases = {
        {Qt::Key_Return, none, 13, 0},
        {Qt::Key_Enter, keypad, 13, 0},
        {Qt::Key_Backspace, none, 8, 0},
        {Qt::Key_Escape, none, 27, 0},
        {Qt::Key_0, none, 48, 0},
        {Qt::Key_9, none, 57, 0},
        {Qt::Key_0, keypad, 96, 0},
        {Qt::Key_9, keypad, 105, 0},
        {Qt::Key_A, none, 65, 0},
        {Qt::Key_A, Qt::ShiftModifier, 65, 1},
        {Qt::Key_Z, Qt::ShiftModifier, 90, 1},
        {Qt::Key_Q, Qt::ControlModifier, 81, 2},
        {Qt::Key_Z, Qt::AltModifier, 90, 4},
        {Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 65, 7},
        {Qt::Key_Plus, keypad, 107, 0},
        {Qt::Key_Minus, keypad, 109, 0},
        {Qt::Key_Plus, none, 187, 0},
        {Qt::Key_Equal, none, 187, 0},
        {Qt::Key_Minus, none, 189, 0},
        {Qt::Key_F4, none, 115, 0},
        {Qt::Key_F5, none, 116, 0},
        {Qt::Key_F12, none, 123, 0},
    };
    QWidget* tastiera = binding().widgetFor(form1->Tastiera);
    QWidget* pathBox = binding().widgetFor(form1->DoveShow);
    for (QWidget* target : {tastiera, pathBox}) {
        for (const Case& k : cases) {
            seen.clear();
            form1->Tastiera.setText("");
            QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers);
            QApplication::sendEvent(target, &press);
            SCOPED_TRACE(QKeySequence(k.key).toString().toStdString() + " to " +
                         target->objectName().toStdString());
            // Once, even for a key the focused box leaves to its parents (F5).
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].code, k.code);
            EXPECT_EQ(seen[0].shift, k.shift);
        }
    }

    // F1 acts as the shortcut of its menu item, which is available: the key is the
    // menu's and does not reach the window's key handler.
    seen.clear();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, none);
    QApplication::sendEvent(tastiera, &f1);
    EXPECT_TRUE(seen.empty());

    // A key the window does not know a code for passes without a call.
    seen.clear();
    QKeyEvent media(QEvent::KeyPress, Qt::Key_VolumeUp, none);
    QApplication::sendEvent(tastiera, &media);
    EXPECT_TRUE(seen.empty());

    // The window sees the key before the focused box, which then still gets it.
    seen.clear();
    form1->Tastiera.setText("");
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_B, none, QStringLiteral("b"));
    QApplication::sendEvent(tastiera, &letter);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].tastieraText, "");
    EXPECT_EQ(form1->Tastiera.text(), "b");
}

TEST_F(QtProgramTest, UserInputReachesTheModelBeforeItsHandler) {
    const std::string a = dir.path() + "/a.jpg";
    writePicture(a, 20, 20, "JPG");
    writePicture(dir.path() + "/b.jpg", 21, 21, "JPG");
    writePicture(dir.path() + "/c.jpg", 22, 22, "JPG");
    start(a);
    auto* combo = widget<QComboBox>(form1->DoveShow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->count() == 3; }, 2000));

    // Enter in the path box is the window's key, not a pick of the item it names.
    int clicks = 0;
    std::string textAtClick;
    form1->DoveShow.onClick = [&] {
        ++clicks;
        textAtClick = form1->DoveShow.text();
        form1->DoveShow_Click();
    };
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(combo, &enter);
    EXPECT_EQ(clicks, 0);

    // A pick in the drop-down list: the model has the new selection when the click runs.
    // The window first shows with its first picture, so on a loaded machine it may not be
    // up yet, and a combo box of a hidden window opens no list.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(combo->window()));
    combo->showPopup();
    QAbstractItemView* popup = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup->window()));
    popup->setCurrentIndex(popup->model()->index(2, 0));
    QTest::keyClick(popup, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(textAtClick, dir.path() + "/c.jpg");
    EXPECT_EQ(form1->DoveShow.listIndex(), 2);
    EXPECT_EQ(labelText(form1->Slab[2]), QStringLiteral("Att=3"));
    EXPECT_EQ(labelText(form1->labelShow), QString::fromStdString(dir.path() + "/c.jpg"));

    // A check box of the ratio panel, once the program shows the panel.
    form1->Risoluzione.setVisible(true);
    auto* box = widget<QCheckBox>(form1->Riso[3]);
    ASSERT_TRUE(box->isVisible());
    int risoClicks = 0;
    form1->Riso[3].onClick = [&] { ++risoClicks; };
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(form1->Riso[3].value(), 1);
    EXPECT_EQ(risoClicks, 1);
    // Set from code: one click from the model, none echoed back by the widget.
    form1->Riso[3].setValue(0);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(risoClicks, 2);

    // Typing into a text box.
    auto* ratio = widget<QLineEdit>(form1->RisoAltro);
    ratio->setFocus();
    // Every key passes the window's key handling first, which moves the focus to the
    // focus keeper, and a selection does not outlive the focus: start from an empty box.
    ratio->clear();
    QTest::keyClicks(ratio, "1.5");
    EXPECT_EQ(form1->RisoAltro.text(), "1.5");
    EXPECT_EQ(ratio->text(), QStringLiteral("1.5"));

    // Focus given by the program reaches the widget; focus the user moves reaches the
    // model.
    form1->Tastiera.setFocus();
    EXPECT_EQ(QApplication::focusWidget(), binding().widgetFor(form1->Tastiera));
    ratio->setFocus();
    EXPECT_EQ(form1->focusedControl(), &form1->RisoAltro);
}

TEST_F(QtProgramTest, ClosingAsksTheModelAndStateChangesOfTheUserReachIt) {
    start();
    QWidget* top = binding().topLevel();

    // A close handler that cancels keeps the window.
    int unloads = 0;
    form1->onUnload = [&](std::int16_t& cancel) {
        ++unloads;
        cancel = 1;
    };
    EXPECT_FALSE(top->close());
    EXPECT_EQ(unloads, 1);
    EXPECT_TRUE(top->isVisible());
    EXPECT_TRUE(form1->visible());

    // The user (or the window manager) restores the window: the model hears of it and
    // lays out the new inner size.
    top->showNormal();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form1->windowState() == forms::WindowState::Normal; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return binding().client()->size() == QSize(form1->innerWidth(), form1->innerHeight());
        },
        2000));
    EXPECT_EQ(form1->WebBrwI.width(), form1->innerWidth() - 8);
}

TEST_F(QtProgramTest, HiddenMultiLineTextIsShownWhenItsBoxIs) {
    start();
    form1->ThumbsList.setText("<HTML>\nuno");
    auto* box = widget<QPlainTextEdit>(form1->ThumbsList);
    form1->ThumbsList.setVisible(true);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("<HTML>\nuno"));
    form1->ThumbsList.setText("due");
    EXPECT_EQ(box->toPlainText(), QStringLiteral("due"));
}

TEST_F(QtProgramTest, ScreenshotOfTheMainWindowShowsThePicture) {
    const std::string a = dir.path() + "/paesaggio.jpg";
    writePicture(a, 400, 300, "JPG");
    writePicture(dir.path() + "/secondo.jpg", 300, 200, "JPG");
    start(a);
    ASSERT_TRUE(viewShows(a, 400, 300));

    QWidget* view = binding().widgetFor(form1->WebBrwI);
    QImage shot;
    auto redInView = [&] {
        shot = mainWindow().grab().toImage();
        const QRect area(view->mapTo(&mainWindow(), QPoint(0, 0)), view->size());
        int red = 0;
        for (int y = area.top(); y < area.bottom() && y < shot.height(); y += 4) {
            for (int x = area.left(); x < area.right() && x < shot.width(); x += 4) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 80 && c.blue() < 80) {
                    ++red;
                }
            }
        }
        // The red block is 200 x 150 pixels: about 1,900 samples at one in 4 x 4.
        return red > 1000;
    };
    EXPECT_TRUE(QTest::qWaitFor(redInView, 5000));

    saveShot(shot, "main_window.png");
}

}  // namespace

TEST_F(QtProgramTest, ALargeFolderReadsWholeCountsAndItsListOpensWhereTheShowStands) {
    for (int i = 0; i < 1500; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
        dir.touch(name);
    }
    const std::string current = dir.path() + "/IMG_1199.jpg";
    start(current);
    ASSERT_EQ(form1->showList.ShowAtt(), 1200);

    for (const forms::Label* count : {&form1->Slab[1], &form1->Slab[2]}) {
        QLabel* label = widget<QLabel>(*count);
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << label->text().toStdString();
    }
    EXPECT_EQ(labelText(form1->Slab[1]), QStringLiteral("Tot=1500"));

    auto* combo = widget<QComboBox>(form1->DoveShow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->count() == 1500; }, 2000));
    combo->showPopup();
    EXPECT_EQ(combo->view()->currentIndex().row(), 1199);
    combo->hidePopup();
    // Opening the list is not a pick: the show stays where it was.
    EXPECT_EQ(form1->showList.ShowAtt(), 1200);
    EXPECT_EQ(pathBoxText(), QString::fromStdString(current));
    EXPECT_EQ(labelText(form1->Slab[3]), QStringLiteral("Pausa"));
}
