#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

#include "forms/window.h"
#include "platform/platform.h"
#include "qt/browser/picture_pipeline.h"
#include "qt/window_binding.h"

class QKeyEvent;

namespace qtui {

// The program's windows as Qt widgets. Each attached window gets a WindowBinding; one
// application event filter gives the key presses of every widget of a window with key
// preview to that window first, before the focused control sees them.
class QtWindowSystem : public QObject, public platform::WindowSystem {
  public:
    // The windows' pictures go through `pictures`, which outlives this; without one, the
    // window system makes a pipeline of its own (tests of the windows alone).
    explicit QtWindowSystem(PicturePipeline* pictures = nullptr);
    ~QtWindowSystem() override;

    void attach(forms::Window& window) override;
    void detach(forms::Window& window) override;
    void quit() override;

    // Destroys every window's widgets. Call while the model windows still exist: the
    // widgets (the browser views among them) let go of their controls when destroyed.
    void detachAll();

    PicturePipeline& pictures() { return *pictures_; }

    WindowBinding* binding(const forms::Window& window) const;
    // The top-level widget of a window, nullptr for none (or for a null window).
    QWidget* topLevel(const forms::Window* window) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    WindowBinding* bindingOfWidget(const QWidget* widget) const;
    void onFocusChanged(QWidget* old, QWidget* now);

    std::unique_ptr<PicturePipeline> ownPictures_;
    PicturePipeline* pictures_;
    std::vector<std::unique_ptr<WindowBinding>> bindings_;
    bool filterInstalled_ = false;
    // A key press travels up from the first widget to have it to its parents while none
    // accepts it, and the filter sees each step; only the first step is the key press.
    // Each press in delivery keeps a record of where it has got to. A handler may run an
    // event loop of its own (a message box) with key presses of its own before the press
    // moves on, so there is a record per press, the latest on top, not just the last one.
    struct KeyInDelivery {
        const QEvent* event;
        unsigned long timestamp;
        int key;
        Qt::KeyboardModifiers modifiers;
        QPointer<QObject> receiver;  // the widget that had it last
        int loopLevel;               // of the event loop it came in
    };
    // The record of the press whose next step this is, or end() for a new key press.
    std::vector<KeyInDelivery>::iterator stepOf(const QObject* watched, const QKeyEvent* key);
    void startDelivery(QObject* watched, const QKeyEvent* key);
    std::vector<KeyInDelivery> keysInDelivery_;
};

}  // namespace qtui
