#pragma once

#include <QObject>
#include <memory>
#include <vector>

#include "forms/window.h"
#include "platform/platform.h"
#include "qt/window_binding.h"

namespace qtui {

// The program's windows as Qt widgets. Each attached window gets a WindowBinding; one
// application event filter gives the key presses of every widget of a window with key
// preview to that window first, before the focused control sees them.
class QtWindowSystem : public QObject, public platform::WindowSystem {
  public:
    QtWindowSystem();
    ~QtWindowSystem() override;

    void attach(forms::Window& window) override;
    void detach(forms::Window& window) override;
    void quit() override;

    // Destroys every window's widgets. Call while the model windows still exist: the
    // widgets (the browser views among them) let go of their controls when destroyed.
    void detachAll();

    WindowBinding* binding(const forms::Window& window) const;
    // The top-level widget of a window, nullptr for none (or for a null window).
    QWidget* topLevel(const forms::Window* window) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    WindowBinding* bindingOfWidget(const QWidget* widget) const;
    void onFocusChanged(QWidget* old, QWidget* now);

    std::vector<std::unique_ptr<WindowBinding>> bindings_;
    bool filterInstalled_ = false;
    // A key press travels up from the focused widget to its parents while none accepts
    // it, and the filter sees each step; only the first step is the key press.
    const QEvent* lastKeyEvent_ = nullptr;
    const QObject* lastKeyReceiver_ = nullptr;
    // Key events live on the stack, so a later one may reuse the address: the timestamp
    // tells a propagated event from a new one at the same place.
    unsigned long lastKeyTimestamp_ = 0;
};

}  // namespace qtui
