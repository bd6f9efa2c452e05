#pragma once

#include <QObject>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>

#include "forms/controls.h"
#include "platform/platform.h"

namespace qtui {

class QtWindowSystem;

// Lets pending window events run inside a handler.
class QtEventPump : public platform::EventPump {
  public:
    void processEvents() override;
};

// One QTimer per model timer. The scheduler is the observer of the timers it drives: an
// Enabled or Interval change restarts or stops its QTimer.
class QtScheduler : public platform::Scheduler, private forms::ControlObserver {
  public:
    QtScheduler() = default;
    ~QtScheduler() override;
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    void attach(forms::Timer& timer) override;
    void detach(forms::Timer& timer) override;
    // Lets go of every timer; call before the timers' window is destroyed.
    void detachAll();
    // The QTimer behind a model timer, nullptr when not attached.
    const QTimer* qtTimer(const forms::Timer& timer) const;

  private:
    void controlChanged(forms::Control& control, forms::Property what) override;
    void sync(forms::Timer& timer);
    std::map<forms::Timer*, std::unique_ptr<QTimer>> timers_;
};

// The primary screen, in twips.
class QtScreen : public platform::Screen {
  public:
    int widthTwips() override;
    int heightTwips() override;
};

class QtLocale : public platform::Locale {
  public:
    std::string decimalSeparator() override;
};

// QMessageBox with the exact text and title and Italian buttons, modal to its owner.
class QtMessageBox : public platform::MessageBox {
  public:
    explicit QtMessageBox(QtWindowSystem& windows) : windows_(windows) {}
    platform::MessageAnswer show(const platform::MessageRequest& request) override;

  private:
    QtWindowSystem& windows_;
};

// Qt's own texts (the file dialog's labels and buttons, the menus of a text box) in
// Italian, as every other text of the program, whatever the desktop's language. Once per
// application; false when Qt's Italian translation is not installed.
bool installQtItalianTranslation();

// Qt's own file dialog (the same on every desktop, and drivable in tests), matching the
// types' patterns regardless of case.
class QtFileDialog : public platform::FileDialog {
  public:
    // Also keeps Qt's own settings of this process off the disk (keepQtSettingsOffDisk).
    explicit QtFileDialog(QtWindowSystem& windows);
    platform::FileDialogResult openFile(const platform::FileDialogRequest& request) override;

  private:
    QtWindowSystem& windows_;
};

// Points Qt's user settings of this process where no file can be made, so that Qt's
// own dialogs neither read nor write the user's Qt settings. Once per process.
void keepQtSettingsOffDisk();

// Moves dialog so that it lies centred over owner (or, with owner hidden, the window in
// front), wholly on that window's screen.
void centreOverOwner(QWidget& dialog, const QWidget* owner);
// The size of the open-file dialog: two thirds of the screen of owner, at least least.
QSize fileDialogSize(const QWidget* owner, QSize least);

// A pattern as a case-insensitive glob for QFileDialog: "*.jpg" -> "*.[jJ][pP][gG]".
QString caseInsensitivePattern(const std::string& pattern);
// "Description (pattern pattern ...)" as QFileDialog takes a name filter.
QString nameFilter(const platform::FileType& type);
// The position of the selected filter among filters, as QFileDialog reports it; -1 for
// none.
int nameFilterIndex(const QStringList& filters, const QString& selected);

}  // namespace qtui
