// The texts the desktop shows around the program's own: Qt's dialogs speak Italian as the
// program does, and a message box is wide enough for the window manager to show its title.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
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

}  // namespace
