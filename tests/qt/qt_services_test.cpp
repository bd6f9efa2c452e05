// The Qt platform services and the list binding on their own: message boxes, the file
// dialog, timers, and combo and list boxes fed item by item.
#include "qt/qt_services.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "forms/controls.h"
#include "forms/failure.h"
#include "forms/window.h"
#include "qt/start_ahead.h"
#include "qt/window_binding.h"
#include "qt/key_codes.h"
#include "qt/qt_window_system.h"
#include "support/doubles.h"

namespace {

// Runs inspect on the first modal widget of type W once it is up (the box blocks the
// test in exec() meanwhile).
template <class W>
void whenModalAppears(std::function<void(W*)> inspect) {
    // The poll timer lives on the heap without a parent because it has to outlast this call: the
    // caller goes on into the blocking show() or openFile(), and the event loop running in there
    // is what makes the timer fire. Call this before opening the dialog. If no W turns up, the
    // timer keeps polling and would take the next W that does.
    auto* poll = new QTimer();
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, inspect] {
        // With no modal widget up, or one of another type, the cast gives null and the timer
        // simply tries again 10 ms later.
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
            // Stopped before inspect runs, since inspect may spin the event loop itself, as the
            // file dialog test does with qWaitFor, and a running timer would then call it a second
            // time. deleteLater is used because this code runs inside the timer's own signal.
            poll->stop();
            poll->deleteLater();
            inspect(w);
        }
    });
    poll->start();
}

// What a message box showed, copied out while it was up, so that the checks can run after show()
// has returned without touching the box.
struct BoxSeen {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
};

// Records the box, then presses the button whose text is exactly press. If no button has that text
// nothing is pressed, and the box stays open with the test blocked in show().
BoxSeen answer(QMessageBox* box, const QString& press) {
    BoxSeen seen;
    seen.text = box->text();
    seen.title = box->windowTitle();
    seen.icon = box->icon();
    for (QAbstractButton* b : box->buttons()) {
        seen.buttons << b->text();
        if (b->text() == press) {
            // The click waits for the next turn of the event loop, so the box does not close while
            // its buttons are still being read here. The button as context object drops the click
            // should the button go first.
            QTimer::singleShot(0, b, &QAbstractButton::click);
        }
    }
    // Sorted so that the comparison does not depend on the order in which the box lists its
    // buttons; the expected lists are in the same order, "No" before "Sì".
    std::sort(seen.buttons.begin(), seen.buttons.end());
    // A box without a default button leaves the name empty, which then differs from the button
    // name each case expects.
    if (box->defaultButton() != nullptr) {
        seen.defaultButton = box->defaultButton()->text();
    }
    return seen;
}

TEST(QtMessageBoxTest, ShowsTheExactTextTitleButtonsAndIcon) {
    qtui::QtWindowSystem windows;
    qtui::QtMessageBox messages(windows);

    // One request, the button to press, and what the box must then have shown and returned.
    struct Case {
        platform::MessageRequest request;
        QString press;
        QString text;
        QMessageBox::Icon icon;
        QStringList buttons;
        QString defaultButton;
        platform::MessageAnswer answer;
    };
    const std::string accelTitle = std::string(18, ' ') + "ACCELERATORI";
    // Both Yes/No rows press the button that is not the default, so an answer that merely repeated
    // the default would not pass. The other two rows check the text: "\r\n" must arrive as "\n",
    // while leading, inner and trailing blanks stay as they are and "<b>in</b>" stays literal.
    const std::vector<Case> cases = {
        {{nullptr, "Sei sicuro ?", "Quadrivo", platform::MessageButtons::YesNo,
          platform::MessageIcon::None, platform::MessageAnswer::No},
         "Sì",
         "Sei sicuro ?",
         QMessageBox::NoIcon,
         {"No", "Sì"},
         "No",
         platform::MessageAnswer::Yes},
        {{nullptr, "Mantienile ?", "Quadrivo", platform::MessageButtons::YesNo,
          platform::MessageIcon::None, platform::MessageAnswer::Yes},
         "No",
         "Mantienile ?",
         QMessageBox::NoIcon,
         {"No", "Sì"},
         "Sì",
         platform::MessageAnswer::No},
        {{nullptr, "Controllare il percorso della\r\nCartella, es:   C:\\Immagini\\mie  ", "Errore",
          platform::MessageButtons::Ok, platform::MessageIcon::Critical,
          platform::MessageAnswer::Ok},
         "OK",
         "Controllare il percorso della\nCartella, es:   C:\\Immagini\\mie  ",
         QMessageBox::Critical,
         {"OK"},
         "OK",
         platform::MessageAnswer::Ok},
        {{nullptr, "     (anche <b>in</b> minuscolo)\r\n<---   = Indietro", accelTitle,
          platform::MessageButtons::Ok, platform::MessageIcon::None, platform::MessageAnswer::Ok},
         "OK",
         "     (anche <b>in</b> minuscolo)\n<---   = Indietro",
         QMessageBox::NoIcon,
         {"OK"},
         "OK",
         platform::MessageAnswer::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.text);
        BoxSeen seen;
        // Starts at a value the check below rejects, so the test also notices when the inspection
        // did not run. Under AutoText the row with "<b>" could be taken for rich text and lose its
        // tags.
        Qt::TextFormat format = Qt::AutoText;
        // Armed before show(), which returns only once the box is answered. Capturing the locals
        // by reference works for the same reason: the inspection is over before they go out of
        // scope.
        whenModalAppears<QMessageBox>([&](QMessageBox* box) {
            format = box->textFormat();
            seen = answer(box, c.press);
        });
        const platform::MessageAnswer got = messages.show(c.request);
        EXPECT_EQ(got, c.answer);
        EXPECT_EQ(seen.text, c.text);
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(seen.title.toStdString(), c.request.title);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.buttons, c.buttons);
        EXPECT_EQ(seen.defaultButton, c.defaultButton);
    }
}

// The default button is Yes in both rounds and only escapeAnswer changes. In the first round
// Escape must therefore give No, which shows that the answer does not come from the default
// button.
TEST(QtMessageBoxTest, EscapeOnAYesNoBoxAnswersWhatTheRequestSaysDismissingMeans) {
    qtui::QtWindowSystem windows;
    qtui::QtMessageBox messages(windows);
    for (const platform::MessageAnswer escape :
         {platform::MessageAnswer::No, platform::MessageAnswer::Yes}) {
        platform::MessageRequest request;
        request.text = "Mantienile ?";
        request.buttons = platform::MessageButtons::YesNo;
        request.defaultButton = platform::MessageAnswer::Yes;
        request.escapeAnswer = escape;
        whenModalAppears<QMessageBox>([](QMessageBox* box) {
            QTimer::singleShot(0, box, [box] { QTest::keyClick(box, Qt::Key_Escape); });
        });
        EXPECT_EQ(messages.show(request), escape);
    }
}

// The order matters to the tests: they count filters from 0 in the dialog, so filters.at(1) is the
// jpg type and filters.at(2) the gif type, but from 1 in requests and results, where the same two
// are 2 and 3.
std::vector<platform::FileType> imageTypes() {
    return {{"Tutti i file immagine", {"*.bmp", "*.gif", "*.jpg", "*.jpeg"}},
            {"File *.jpg;*.jpeg", {"*.jpg", "*.jpeg"}},
            {"File *.gif", {"*.gif"}}};
}

// The names the dialog lists in its folder, once its file model has read it.
QStringList listedNames(QFileDialog* dialog, const QString& folder) {
    // A dialog without Qt's own file model gives an empty list, so the comparisons in the test
    // fail instead of the test crashing.
    auto* model = dialog->findChild<QFileSystemModel*>();
    QStringList names;
    if (model == nullptr) {
        return names;
    }
    // The file model reads folders in the background, so the row count is only what has arrived by
    // now. Callers repeat this call in qWaitFor until the expected names are there.
    const QModelIndex root = model->index(folder);
    for (int i = 0; i < model->rowCount(root); ++i) {
        const QModelIndex entry = model->index(i, 0, root);
        // Filtered-out names stay in the model, disabled, when the filter only disables.
        if (model->flags(entry).testFlag(Qt::ItemIsEnabled)) {
            names << entry.data().toString();
        }
    }
    // Sorted by character code, so capitals come first: "IMG_0001.JPG" stands before "vista.jpeg"
    // in the expected list.
    names.sort();
    return names;
}

// The folder mixes "JPG" and "GIF" in capitals with small-letter names, so a filter that respected
// case would lose a file from each list. The dialog is driven from inside its own event loop:
// check the jpg list, switch to gif, switch back, type a name and accept.
TEST(QtFileDialogTest, OffersTheTypesInOrderMatchingNamesRegardlessOfCase) {
    testing_support::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    QImage(8, 8, QImage::Format_RGB32).save(folder + "/IMG_0001.JPG", "JPG");
    dir.touch("vista.jpeg");
    dir.touch("anim.GIF");
    dir.touch("disegno.bmp");
    dir.touch("note.txt");
    qtui::QtWindowSystem windows;
    qtui::QtFileDialog dialog(windows);

    platform::FileDialogRequest request;
    request.title = "Seleziona un file qualsiasi di questa Cartella";
    request.initialDir = dir.path();
    request.types = imageTypes();
    // Counted from 1: 2 asks for the jpg type, which the dialog must preselect as filter 1 counted
    // from 0.
    request.typeIndex = 2;

    QString title, directory;
    QStringList filters, listedJpg, listedGif;
    // No filter has index -1, so the check of the preselection also fails if the inspection did
    // not run.
    int preselected = -1;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    whenModalAppears<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        directory = d->directory().absolutePath();
        filters = d->nameFilters();
        // Read before any filter is switched below, as it has to show what the request selected.
        preselected = qtui::nameFilterIndex(filters, d->selectedNameFilter());
        mode = d->fileMode();
        const QStringList jpg = {"IMG_0001.JPG", "vista.jpeg"};
        const QStringList gif = {"anim.GIF"};
        (void)QTest::qWaitFor([&] { return listedNames(d, folder) == jpg; }, 5000);
        // The result of the wait is dropped on purpose. The list is read once more, so a timeout
        // appears below as a mismatch that prints the names really listed.
        listedJpg = listedNames(d, folder);
        d->selectNameFilter(filters.at(2));
        (void)QTest::qWaitFor([&] { return listedNames(d, folder) == gif; }, 5000);
        listedGif = listedNames(d, folder);
        // Back to the jpg filter before accepting, because the result reports the type selected at
        // the close: 2 here, where staying on gif would give 3.
        d->selectNameFilter(filters.at(1));
        (void)QTest::qWaitFor([&] { return listedNames(d, folder) == jpg; }, 5000);
        // As the user would: the name typed into the dialog's name box, then Open.
        if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            name->setText(QStringLiteral("IMG_0001.JPG"));
        }
        // Called by name because QFileDialog keeps accept() protected, and queued so that this
        // inspection returns before the dialog closes.
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    const platform::FileDialogResult result = dialog.openFile(request);

    EXPECT_EQ(title, QStringLiteral("Seleziona un file qualsiasi di questa Cartella"));
    EXPECT_EQ(directory, folder);
    ASSERT_EQ(filters.size(), 3);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("Tutti i file immagine (")));
    EXPECT_TRUE(filters[1].startsWith(QStringLiteral("File *.jpg;*.jpeg (")));
    EXPECT_TRUE(filters[2].startsWith(QStringLiteral("File *.gif (")));
    EXPECT_EQ(preselected, 1);
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_EQ(listedJpg, (QStringList{"IMG_0001.JPG", "vista.jpeg"}));
    EXPECT_EQ(listedGif, (QStringList{"anim.GIF"}));
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.path, dir.path() + "/IMG_0001.JPG");
    EXPECT_EQ(result.typeIndex, 2);
}

// A type index of 0 falls back to the first type. The inspection then moves to the third filter
// and cancels: the result must carry no path but still report 3, so that a caller can keep the
// user's choice of type.
TEST(QtFileDialogTest, CancelledDialogReportsTheTypeSelectedWhenItClosed) {
    testing_support::TempDir dir;
    qtui::QtWindowSystem windows;
    qtui::QtFileDialog dialog(windows);
    platform::FileDialogRequest request;
    request.title = "Seleziona un file qualsiasi di questa Cartella";
    request.initialDir = dir.path();
    request.types = imageTypes();
    request.typeIndex = 0;  // the first dialog of a run

    int preselected = -1;
    whenModalAppears<QFileDialog>([&](QFileDialog* d) {
        preselected = qtui::nameFilterIndex(d->nameFilters(), d->selectedNameFilter());
        d->selectNameFilter(d->nameFilters().at(2));
        // Queued, so that the dialog closes only after the inspection has returned.
        QTimer::singleShot(0, d, &QDialog::reject);
    });
    const platform::FileDialogResult result = dialog.openFile(request);
    EXPECT_EQ(preselected, 0);
    EXPECT_FALSE(result.accepted);
    EXPECT_TRUE(result.path.empty());
    EXPECT_EQ(result.typeIndex, 3);
}

// Message boxes and the open-file dialog open centred over their window, the dialog at
// two thirds of the screen; and the dialog leaves no file of Qt's settings anywhere
// under the user's folders.
TEST(QtDialogPlacementTest, DialogsOpenOverTheirWindowAndTheDialogWritesNothing) {
    // HOME and the settings folder point to an empty temporary folder before any dialog opens, so
    // whatever gets written under them can be found by listing that folder at the end. The old
    // values are kept to be put back for the tests that follow.
    testing_support::TempDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QByteArray::fromStdString(home.path()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.path() + "/.config"));

    forms::Window owner{"Form1"};
    owner.setGeometry(100 * 15, 80 * 15, 400 * 15, 300 * 15);
    qtui::QtWindowSystem windows;
    windows.attach(owner);
    owner.setVisible(true);
    QWidget* top = windows.topLevel(&owner);
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([top] { return top->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    // Taken only once the window is exposed, because a window manager may still add a frame or
    // move the window until then.
    const QPoint centre = top->frameGeometry().center();
    // Allows 4 pixels in all, horizontal and vertical distance added, for rounding and frames: 2
    // and 2 off still passes, 3 and 2 does not.
    const auto near = [&](const QRect& r) { return (r.center() - centre).manhattanLength() <= 4; };

    qtui::QtMessageBox messages(windows);
    QRect boxAt;
    whenModalAppears<QMessageBox>([&](QMessageBox* box) {
        boxAt = box->frameGeometry();
        // Only the press of OK is wanted here; the returned record is ignored.
        answer(box, QStringLiteral("OK"));
    });
    messages.show({&owner, "Immagine non valida", "Quadrivo", platform::MessageButtons::Ok,
                   platform::MessageIcon::None, platform::MessageAnswer::Ok});
    EXPECT_TRUE(near(boxAt)) << boxAt.x() << "," << boxAt.y() << " " << boxAt.width() << "x"
                             << boxAt.height();

    QRect dialogAt;
    QSize dialogSize;
    {
        // The file dialog service has a block of its own so that it is destroyed before the folder
        // is listed. Anything written on its destruction would then be counted too.
        qtui::QtFileDialog files(windows);
        platform::FileDialogRequest request;
        request.owner = &owner;
        request.title = "Seleziona un file qualsiasi di questa Cartella";
        request.initialDir = home.path();
        request.types = imageTypes();
        request.typeIndex = 1;
        whenModalAppears<QFileDialog>([&](QFileDialog* d) {
            dialogAt = d->frameGeometry();
            dialogSize = d->size();
            QTimer::singleShot(0, d, &QDialog::reject);
        });
        files.openFile(request);
    }
    const QRect screen = top->screen()->availableGeometry();
    // The tolerance of 1 covers rounding: two thirds of 1000 is 666 in whole pixels, and 667 is
    // accepted as well.
    EXPECT_NEAR(dialogSize.width(), screen.width() * 2 / 3, 1);
    EXPECT_NEAR(dialogSize.height(), screen.height() * 2 / 3, 1);
    // Centring is demanded only when a dialog of this size, centred on the window, would fit on
    // the screen. One 533 pixels wide around x = 200 would start near -66, for instance, so there
    // it need not be centred. The check after this one applies in either case: the whole dialog is
    // on the screen.
    EXPECT_TRUE(
        near(dialogAt) ||
        !screen.contains(QRect(QPoint(), dialogAt.size())
                             .translated(centre - QRect(QPoint(), dialogAt.size()).center())));
    EXPECT_TRUE(screen.contains(dialogAt));

    QStringList written;
    // The iterator returns folders as well as files, so even an empty settings folder makes the
    // check fail.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        written << QString::fromStdString(entry.path().string());
    }
    EXPECT_TRUE(written.isEmpty()) << written.join(QLatin1Char(' ')).toStdString();

    windows.detachAll();
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

// Each letter turns into a pair of both cases, while stars and dots pass unchanged. That lets the
// name filter match on file systems that tell cases apart.
TEST(QtFileDialogTest, PatternsMatchEitherCase) {
    EXPECT_EQ(qtui::caseInsensitivePattern("*.jpg"), QStringLiteral("*.[jJ][pP][gG]"));
    EXPECT_EQ(qtui::caseInsensitivePattern("*.*"), QStringLiteral("*.*"));
    EXPECT_EQ(qtui::nameFilter({"File *.gif", {"*.gif"}}),
              QStringLiteral("File *.gif (*.[gG][iI][fF])"));
}

TEST(QtSchedulerTest, TimerTicksWhileRunningRestartsOnChangesAndSurvivesFailures) {
    forms::Window window("W");
    forms::Timer timer(&window, "T");
    qtui::QtScheduler scheduler;
    timer.setInterval(5000);
    // Attached while disabled but with an interval already set: the Qt timer must exist and stay
    // idle until the model's timer is enabled.
    scheduler.attach(timer);
    const QTimer* qtimer = scheduler.qtTimer(timer);
    ASSERT_NE(qtimer, nullptr);
    EXPECT_FALSE(qtimer->isActive());  // disabled

    int ticks = 0;
    // The tick is counted before the throw, so reaching three ticks proves two things: the failure
    // did not escape through the event loop, and it did not stop the timer.
    timer.onTimer = [&] {
        ++ticks;
        throw forms::Failure("a failing tick handler");
    };
    timer.setTimerEnabled(true);
    EXPECT_TRUE(qtimer->isActive());
    EXPECT_EQ(qtimer->interval(), 5000);
    // Changed while the timer runs. The new interval must take over at once, otherwise the wait
    // for three ticks would run out long before the first tick at 5000 ms.
    timer.setInterval(15);
    EXPECT_EQ(qtimer->interval(), 15);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 2000));

    timer.setTimerEnabled(false);
    EXPECT_FALSE(qtimer->isActive());
    // A timer of the same interval ticks three times meanwhile: a stopped timer does not.
    const int stopped = ticks;
    int witnessTicks = 0;
    QTimer witness;
    witness.setInterval(15);
    QObject::connect(&witness, &QTimer::timeout, [&] { ++witnessTicks; });
    witness.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return witnessTicks >= 3; }, 2000));
    EXPECT_EQ(ticks, stopped);

    timer.setInterval(0);  // enabled with no interval does not run
    timer.setTimerEnabled(true);
    // A QTimer of interval 0 would fire at each turn of the event loop, so an interval of zero
    // must leave it stopped, whatever the enabled flag says.
    EXPECT_FALSE(qtimer->isActive());
    // The model's timer is declared before the scheduler and outlives it, so it must not be left
    // with an observer pointer to something that is gone.
    scheduler.detachAll();
    EXPECT_EQ(timer.observer(), nullptr);
}

// A window with one sorted editable combo and one sorted list box, shown by the real
// binding.
struct ListWindow : forms::Window {
    // The two controls are declared further down but are constructed before this body runs, so it
    // can already set them up.
    ListWindow() : forms::Window("Liste") {
        setGeometry(0, 0, 400 * 15, 300 * 15);
        combo.setGeometry(8, 8, 300, 21);
        combo.setSorted(true);
        list.setGeometry(8, 40, 300, 200);
        list.setSorted(true);
    }
    forms::ComboBox combo{this, nullptr, "combo"};
    forms::ListBox list{this, nullptr, "list"};
};

TEST(QtListBindingTest, HundredThousandItemsAddedOneByOneCostOneResetPerEventTurn) {
    ListWindow model;
    qtui::QtWindowSystem windows;
    windows.attach(model);
    qtui::WindowBinding& b = *windows.binding(model);
    auto* combo = qobject_cast<QComboBox*>(b.widgetFor(model.combo));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->isEditable());
    int resets = 0;
    // Connected before the first item is added, so that each reset caused by the additions is
    // counted.
    QObject::connect(combo->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });

    // Text that matches no item. The resets below must not replace it, which the last check before
    // the clearing confirms.
    model.combo.setText("/foto/scelta.jpg");
    const int kItems = 100000;
    int pumps = 0;
    // The names run from 200000 down to 100001. All have six digits, so text order equals number
    // order and each new name sorts before the earlier ones.
    for (int i = 0; i < kItems; ++i) {
        // Reversed names, so every item lands at the front of the sorted list.
        model.combo.addItem("/foto/" + std::to_string(kItems - i + 100000) + ".jpg");
        if (i % 1000 == 999) {
            QCoreApplication::processEvents();
            ++pumps;
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->count() == kItems; }, 5000));
    // Events are processed once per 1,000 items, which makes 100 turns, and the wait above adds
    // one: at most 101 resets. A reset for each item would make 100,000.
    EXPECT_LE(resets, pumps + 1);
    EXPECT_EQ(combo->itemText(0).toStdString(), model.combo.list(0));
    EXPECT_EQ(combo->itemText(kItems - 1).toStdString(), model.combo.list(kItems - 1));
    EXPECT_EQ(combo->currentText(), QStringLiteral("/foto/scelta.jpg"));

    // Emptying reaches the widget at once, edit text included.
    model.combo.clear();
    // No events are processed between clear() and this check, so the widget must have been emptied
    // within the call itself.
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(combo->currentText(), QString());
    windows.detachAll();
}

TEST(QtListBindingTest, ListBoxSelectionGoesBothWaysWithoutEcho) {
    ListWindow model;
    qtui::QtWindowSystem windows;
    windows.attach(model);
    auto* view = qobject_cast<QListView*>(windows.binding(model)->widgetFor(model.list));
    ASSERT_NE(view, nullptr);
    int clicks = 0;
    // -2 is neither a row nor the -1 that stands for no selection, so a click that did not run
    // cannot look like a valid index.
    long long indexAtClick = -2;
    model.list.onClick = [&] {
        ++clicks;
        indexAtClick = model.list.listIndex();
    };
    // Added out of order on purpose: the sorted list holds a.jpg, b.jpg, c.jpg, so index 2 is
    // c.jpg although it was added first.
    for (const char* name : {"c.jpg", "a.jpg", "b.jpg"}) {
        model.list.addItem(name);
    }
    // Selecting from code: the model's one click, and the view follows.
    model.list.setListIndex(2);
    EXPECT_EQ(clicks, 1);
    // No events are processed between the additions and this check, so the selection must find the
    // new rows already in the view.
    EXPECT_EQ(view->currentIndex().row(), 2);
    EXPECT_EQ(view->currentIndex().data().toString(), QStringLiteral("c.jpg"));

    // The user selects: the model has the selection when the click runs.
    view->setCurrentIndex(view->model()->index(0, 0));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(indexAtClick, 0);
    EXPECT_EQ(model.list.text(), "a.jpg");

    // Removes the selected row. The selection becomes -1 rather than moving to a neighbour, and no
    // click is raised, so the count stays at 2.
    model.list.removeItem(0);
    EXPECT_EQ(view->model()->rowCount(), 2);
    EXPECT_EQ(model.list.listIndex(), -1);
    EXPECT_EQ(clicks, 2);
    windows.detachAll();
}

// The third argument is the key's scan code and the fourth tells whether that is an X11 keycode.
// On X11 the main-row keys 1 to 9 have keycodes 10 to 18 and 0 has 19, so position 10 gives 49 and
// position 19 gives 48, whatever character the layout and Shift produce.
TEST(QtKeyCodesTest, MainRowDigitsAreKnownByPositionUnderX11) {
    // Shift+1 types "!" and Shift+0 on an Italian keyboard types "="; the key is still the
    // digit's.
    EXPECT_EQ(qtui::virtualKeyCode(Qt::Key_Exclam, Qt::ShiftModifier, 10, true), 49);
    EXPECT_EQ(qtui::virtualKeyCode(Qt::Key_Equal, Qt::ShiftModifier, 19, true), 48);
    // The "=" key of a US keyboard is not a digit key.
    EXPECT_EQ(qtui::virtualKeyCode(Qt::Key_Equal, Qt::NoModifier, 21, true), 187);
    // The keypad keeps its own codes.
    EXPECT_EQ(qtui::virtualKeyCode(Qt::Key_1, Qt::KeypadModifier, 87, true), 97);
    // Without X11 keycodes the scan code means nothing.
    EXPECT_EQ(qtui::virtualKeyCode(Qt::Key_Exclam, Qt::ShiftModifier, 10, false), 0);
}

}  // namespace

TEST(FontsAhead, LetGoAtOnceOrWaitedForTheLoadEndsWithTheToolkitsFontsIntact) {
    // Let go before its load can have ended: the thread goes on alone, with nothing of
    // the object it left (the sanitizers' runs see a use after it is gone).
    { const qtui::FontsAhead letGo; }
    const qtui::FontsAhead fonts;
    // A limit of 20 seconds turns a load that hangs into a failed check instead of a test that
    // does not end.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fonts.loaded() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(fonts.loaded());
    EXPECT_FALSE(QFontDatabase::families().isEmpty());
}

TEST(StartAhead, WorkOnTheToolkitsStateIsOverBeforeItsObjectIsGone) {
    // Declared outside the block because the worker writes to it and it is read after the worker's
    // object is gone; atomic because the write comes from another thread.
    std::atomic<bool> over{false};
    {
        // The 50 ms pause makes it very likely that the block ends while the work is still going
        // on. A destructor that did not wait would then leave the flag false at the check below.
        const qtui::StartAhead ahead(
            [&over] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                over = true;
            },
            qtui::StartAhead::AtEnd::Wait);
    }
    EXPECT_TRUE(over);
}

TEST(FontDatabaseAhead, GetsThroughAnyDescriptionAndLeavesTheApplicationsFontAsItWas) {
    const QFont before = QApplication::font();
    const QFont condensed = qtui::designFont();
    {
        // The unreadable description stands in the middle, so the work must get past it to reach
        // the last one and report that it is done.
        const qtui::FontDatabaseAhead ahead({before.toString(), QStringLiteral("not a font"),
                                             condensed.toString()});
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ahead.done() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Checked inside the block, while the object that holds the flag still exists.
        EXPECT_TRUE(ahead.done());
    }
    // Fonts are compared by their description, which covers family, size and style together.
    EXPECT_EQ(QApplication::font().toString(), before.toString());
    EXPECT_GT(QFontMetrics(condensed).height(), 0);
}

TEST(PlatformAhead, LoadsTheX11PluginOnlyWhereTheToolkitIsLeftToChooseX11) {
    // The test passes "/plugins" as the plugin folder and compares only the returned list of
    // names, so these files need not exist. Order counts, as the vectors are compared element by
    // element.
    const std::vector<std::string> x11 = {"/plugins/platforms/libqxcb.so", "libXcursor.so.1"};
    std::vector<std::string> x11Compose = x11;
    x11Compose.push_back("/plugins/platforminputcontexts/libcomposeplatforminputcontextplugin.so");
    // The compose flag matters only in rows that load something, so the others leave it at its
    // default.
    struct Case {
        const char* what;
        std::map<std::string, std::string> environment;
        std::vector<std::string> qtArguments;
        bool loads;
        bool compose = true;
    };
    // A display alone is enough, unless a Wayland session or display is set as well.
    // QT_QPA_PLATFORM counts by its first entry without options: "xcb:nograb;wayland" loads even
    // without DISPLAY, "xcbx" does not. A platform option on the command line prevents loading
    // even if it names xcb. Naming ibus drops only the compose plugin, also when compose follows
    // it in the list.
    const Case cases[] = {
        {"an X11 display", {{"DISPLAY", ":0"}}, {"quadrivo"}, true},
        {"another input method named",
         {{"DISPLAY", ":0"}, {"QT_IM_MODULE", "ibus"}},
         {"quadrivo"},
         true,
         false},
        {"input methods named", {{"DISPLAY", ":0"}, {"QT_IM_MODULES", "ibus;compose"}}, {}, true, false},
        {"the compose input method named",
         {{"DISPLAY", ":0"}, {"QT_IM_MODULE", "compose"}},
         {},
         true},
        {"an X11 session", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, {"quadrivo"}, true},
        {"xcb asked, with options and a fallback",
         {{"QT_QPA_PLATFORM", "xcb:nograb;wayland"}},
         {"quadrivo"},
         true},
        {"no display", {}, {"quadrivo"}, false},
        {"a Wayland session", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}}, {}, false},
        {"a Wayland display beside X11",
         {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}},
         {},
         false},
        {"another platform asked",
         {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "offscreen"}},
         {},
         false},
        {"a platform named xcb-like", {{"QT_QPA_PLATFORM", "xcbx"}}, {}, false},
        {"-platform on the command line",
         {{"DISPLAY", ":0"}},
         {"quadrivo", "-platform", "xcb"},
         false},
        {"--platform on the command line",
         {{"DISPLAY", ":0"}},
         {"quadrivo", "--platform", "x"},
         false},
        {"a plugin folder on the command line",
         {{"DISPLAY", ":0"}},
         {"quadrivo", "-platformpluginpath", "/p"},
         false},
        {"a plugin folder of the user's", {{"DISPLAY", ":0"}, {"QT_PLUGIN_PATH", "/p"}}, {}, false},
        {"a platform plugin folder of the user's",
         {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM_PLUGIN_PATH", "/p"}},
         {},
         false},
    };
    for (const Case& c : cases) {
        // Looks variables up in the row's own map and gives an empty string for a missing one, so
        // a row lists only the variables that matter to it.
        const auto environment = [&c](const char* name) {
            auto it = c.environment.find(name);
            return it == c.environment.end() ? std::string() : it->second;
        };
        EXPECT_EQ(qtui::platformLibrariesAhead(environment, c.qtArguments, "/plugins"),
                  !c.loads ? std::vector<std::string>() : c.compose ? x11Compose : x11)
            << c.what;
    }
}

TEST(PlatformAhead, TheToolkitsOwnPluginIsLoadedAndAMissingLibraryIsPassedOver) {
    // The path is turned into the file system's encoding, since dlopen() takes plain bytes.
    const std::string pluginsDir =
        QFile::encodeName(QLibraryInfo::path(QLibraryInfo::PluginsPath)).toStdString();
    // A plugin of the toolkit's that this offscreen run has not loaded stands for its X11 one.
    const std::string plugin = pluginsDir + "/platforms/libqminimal.so";
    // Without this check a missing file would also give the null that the next line expects, and
    // the test would fail only later and less clearly.
    ASSERT_TRUE(std::filesystem::exists(plugin)) << plugin;
    // RTLD_NOLOAD returns a handle only for a library already in the process. Null here proves
    // that the plugin is not loaded yet; otherwise the final check would pass without
    // PlatformAhead having done anything.
    ASSERT_EQ(dlopen(plugin.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    // The library that does not exist comes first, so the real plugin gets loaded only if that
    // failure does not end the work.
    const qtui::PlatformAhead ahead({pluginsDir + "/platforms/libquadrivo-none.so", plugin});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ahead.done() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ahead.done());
    // Asks again without loading, so a handle here can only mean that the plugin was loaded in the
    // meantime.
    void* loaded = dlopen(plugin.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(loaded, nullptr);
    if (loaded != nullptr) {
        // The successful query took a reference of its own on the library; this gives back just
        // that one.
        dlclose(loaded);
    }
}
