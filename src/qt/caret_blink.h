#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace qtui {

// Keeps the text caret from blinking in a focused field nobody can see. The program
// holds the keyboard focus in a tiny text box lying under the picture; its caret would
// wake the program twice a second for as long as a picture is shown. A field the user
// can see keeps blinking at the desktop's rate.
class CaretBlink : public QObject {
    Q_OBJECT

  public:
    explicit CaretBlink(QObject* parent = nullptr);
    ~CaretBlink() override;

    // Decides again for the field that has the focus now.
    void update();

  private:
    void apply(QWidget* focused);

    int desktopFlashTime_;
};

}  // namespace qtui
