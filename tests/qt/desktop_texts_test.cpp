// The texts the desktop shows around the program's own: Qt's dialogs speak Italian as the
// program does, and a message box is wide enough for the window manager to show its title.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "qt/qt_services.h"
#include "qt/qt_window_system.h"
#include "support/doubles.h"

namespace {

// Runs inspect on the modal widget of type W once it is up: exec() blocks the test.
template <class W>
void whenModalAppears(std::function<void(W*)> inspect) {
    auto* poll = new QTimer();
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, inspect] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            inspect(w);
        }
    });
    poll->start();
}

QStringList shownTexts(QWidget* dialog) {
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->isVisibleTo(dialog) && !label->text().isEmpty()) {
            texts << label->text();
        }
    }
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->isVisibleTo(dialog)) {
            texts << button->text();
        }
    }
    return texts;
}

TEST(DesktopTexts, TheOpenFileDialogSpeaksItalian) {
    ASSERT_TRUE(qtui::installQtItalianTranslation());
    testing_support::TempDir dir;
    qtui::QtWindowSystem windows;
    qtui::QtFileDialog dialog(windows);
    platform::FileDialogRequest request;
    request.title = "Scegli e carica File immagine";
    request.initialDir = dir.path();
    request.types = {{"Tutti i file immagine", {"*.jpg"}}};

    QStringList texts;
    whenModalAppears<QFileDialog>([&](QFileDialog* d) {
        texts = shownTexts(d);
        QTimer::singleShot(0, d, &QDialog::reject);
    });
    (void)dialog.openFile(request);

    SCOPED_TRACE(texts.join(QStringLiteral(" | ")).toStdString());
    for (const char* italian :
         {"Cerca in:", "&Nome del file:", "File di tipo:", "&Apri", "Annulla"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(italian))) << italian;
    }
    for (const char* english : {"Look in:", "File &name:", "Files of type:", "&Open", "Cancel"}) {
        EXPECT_FALSE(texts.contains(QString::fromUtf8(english))) << english;
    }
}

TEST(DesktopTexts, AMessageBoxIsAtLeastAsWideAsItsTitle) {
    struct Case {
        const char* title;
        const char* text;
        platform::MessageButtons buttons;
    };
    const Case cases[] = {
        {"CANCELLAZIONE DAL DISCO", "Eliminare?", platform::MessageButtons::YesNo},
        {"Azioni sulle immagini accantonate", "Fatto.", platform::MessageButtons::Ok},
    };
    const QFontMetrics metrics(QApplication::font());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        qtui::QtWindowSystem windows;
        qtui::QtMessageBox messages(windows);
        platform::MessageRequest request;
        request.title = c.title;
        request.text = c.text;
        request.buttons = c.buttons;

        int shownWidth = 0;
        whenModalAppears<QMessageBox>([&](QMessageBox* box) {
            shownWidth = box->width();
            QTimer::singleShot(0, box, &QDialog::reject);
        });
        (void)messages.show(request);

        // The title bar holds the window's icon and three buttons besides the title, each
        // about a line high and as wide.
        EXPECT_GE(shownWidth,
                  metrics.horizontalAdvance(QString::fromUtf8(c.title)) + 4 * metrics.height());
    }
}

}  // namespace
