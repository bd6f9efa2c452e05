#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "forms/controls.h"
#include "forms/window.h"

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;

namespace qtui {

class ItemListModel;

// Shows one model window with standard Qt widgets and carries user input back to it.
// The binding is the observer of the window and of every control on it except timers:
// a change of the model updates just the property that changed, and a user's input is
// written to the model through its user...() entry points before the handler runs.
class WindowBinding : public QObject, private forms::ControlObserver {
  public:
    WindowBinding(forms::Window& window, bool isMain);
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
    // event of a focused text box.
    void keyPressed(QWidget* widget, int keyCode, int shift);
    void focusChangedTo(QWidget* now);

    // The inner size this window would have when maximised now (or in full-screen
    // state): what the window manager will make it, before the window is even shown.
    QSize expectedInnerSize(forms::WindowState state) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Bound {
        forms::Control* control = nullptr;
        QWidget* widget = nullptr;
        ItemListModel* items = nullptr;
        // A hidden multi-line box can hold megabytes (the thumbnail page text); it is
        // laid out only when it is shown.
        bool textStale = false;
    };

    void controlChanged(forms::Control& control, forms::Property what) override;
    void windowChanged(forms::Property what);

    void buildTopLevel();
    void buildControl(forms::Control& control);
    void buildMenus();
    QAction* buildMenuItem(forms::MenuItem& item, QWidget* into);

    void applyAll(Bound& b);
    void applyGeometry(Bound& b);
    void applyVisible(Bound& b);
    void applyAppearance(Bound& b);
    void applyText(Bound& b);
    void applyItems(Bound& b);
    void applyListIndex(Bound& b);
    void applyPicture(Bound& b);
    void applyMenuItem(forms::MenuItem& item, forms::Property what);
    void updateShortcuts();
    void applyWindowGeometry();
    void applyWindowState();
    void reportInnerSize();
    void reportWindowState();

    Bound* bound(const forms::Control& control);
    bool echo() const { return updating_ > 0 || dying_; }

    forms::Window& window_;
    bool isMain_;
    QPointer<QWidget> top_;
    QMainWindow* mainWindow_ = nullptr;
    QWidget* client_ = nullptr;
    std::map<const forms::Control*, Bound> bound_;
    std::map<const QWidget*, forms::Control*> controlOf_;
    std::map<const forms::MenuItem*, QAction*> actions_;
    std::vector<forms::MenuItem*> shortcutItems_;
    std::vector<forms::Control*> observed_;
    int updating_ = 0;
    bool dying_ = false;
    bool shownOnce_ = false;
};

}  // namespace qtui
