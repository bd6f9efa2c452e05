#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "forms/controls.h"
#include "forms/window.h"
#include "qt/binders/control_binder.h"
#include "qt/binders/menu_binder.h"
#include "qt/binders/signal_origin.h"

class QAction;
class QMainWindow;
class QMenuBar;

namespace qtui {

class PicturePipeline;

// The face the windows' controls are laid out for, in pixels: the desktop's family at
// 8.25 points, condensed where the family has a condensed face.
QFont designFont();

// Shows one model window with standard Qt widgets and carries user input back to it.
// The binding is the observer of the window and of every control on it except timers.
// It does the window's own part (top-level widget, client area, window geometry and
// state, closing, key preview, focus) and hands each control's changes to that
// control's binder (qt/binders/), which updates just the property that changed and
// writes a user's input to the model through its user...() entry points before the
// handler runs.
class WindowBinding : public QObject, private forms::ControlObserver {
  public:
    // The window's views and image boxes get their pictures through `pictures`, which
    // outlives the binding.
    WindowBinding(forms::Window& window, bool isMain, PicturePipeline& pictures);
    ~WindowBinding() override;
    WindowBinding(const WindowBinding&) = delete;
    WindowBinding& operator=(const WindowBinding&) = delete;

    forms::Window& window() const { return window_; }
    bool isMain() const { return isMain_; }
    QWidget* topLevel() const { return top_; }
    // The client area: everything below the menu bar.
    QWidget* client() const { return client_; }
    QMenuBar* menuBar() const;

    QWidget* widgetFor(const forms::Control& control) const;
    QAction* actionFor(const forms::MenuItem& item) const;
    // The control a widget (or a widget inside it) shows, nullptr for none.
    forms::Control* controlAt(const QWidget* widget) const;

    // A key press that reached widget; first the window's key preview, then the key-down
    // event of the control it reached (a focused text box).
    void keyPressed(QWidget* widget, int keyCode, int shift);
    void focusChangedTo(QWidget* now);

    // The inner size this window would have when maximised now (or in full-screen
    // state): what the window manager will make it, before the window is even shown.
    QSize expectedInnerSize(forms::WindowState state) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void controlChanged(forms::Control& control, forms::Property what) override;
    void windowChanged(forms::Property what);

    void buildTopLevel();
    void buildControl(forms::Control& control);
    void applyVisible();
    void settleStaleSize();
    void applyWindowGeometry();
    void applyFixedSize();
    void applyWindowState();
    void reportInnerSize();
    void reportWindowState();
    // Whether the window still has the size it had before its state changed while
    // hidden; once it has another, it never is again.
    bool stillStale();
    // Shows the top-level; the first time, once the pictures its views were sent to are
    // ready to be painted, or after kFirstPictureWaitMs.
    void showTopLevel();
    // Builds the controls left for once the window is mapped (see the constructor), in the
    // window's order, as if they had been built with the others; with `shownOnly`, only
    // those that show with the window, leaving the hidden ones for later still.
    void buildDeferredControls(bool shownOnly);
    // Hidden controls wait to be built after the window's first paint: the ones that show
    // were built when it was first shown.
    bool restAfterFirstPaint() const {
        return !deferred_.empty() && (firstShowPending_ || shownOnce_);
    }
    void observe(forms::Control& control);

    ControlBinder* binderOf(const forms::Control& control) const;
    ControlBinder* binderAt(const QWidget* widget) const;

    forms::Window& window_;
    bool isMain_;
    PicturePipeline& pictures_;
    SignalOrigin origin_;
    QPointer<QWidget> top_;
    QMainWindow* mainWindow_ = nullptr;
    QWidget* client_ = nullptr;
    std::unique_ptr<MenuBinder> menus_;
    // In the window's order of controls, frames before what they hold.
    std::vector<std::unique_ptr<ControlBinder>> binders_;
    std::map<const forms::Control*, ControlBinder*> binderOf_;
    std::map<const QWidget*, ControlBinder*> binderAt_;
    std::vector<forms::Control*> observed_;
    // Not built yet: nothing reaches them but through the model until they are.
    std::vector<forms::Control*> deferred_;
    std::optional<QSize> staleSize_;
    // A hide the program asked for that waits for events to run (see applyVisible).
    bool hidePending_ = false;
    bool shownOnce_ = false;
    bool firstShowPending_ = false;
    // Mapped before its first paint, which waits (see showTopLevel).
    bool paintHeld_ = false;

  public:
    static constexpr int kFirstPictureWaitMs = 400;
    // The latest the hidden controls of a window first shown on a picture are built.
    static constexpr int kRestOfControlsMs = 1000;
};

}  // namespace qtui
