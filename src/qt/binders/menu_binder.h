#pragma once

#include <map>
#include <vector>

#include "forms/control.h"
#include "forms/controls.h"
#include "qt/binders/signal_origin.h"

class QAction;
class QMenuBar;
class QWidget;

namespace qtui {

// The menu tree of a window as a QMenuBar with a QMenu per menu and a QAction per
// command. A command with a function-key shortcut keeps it on the window as well, and
// its key is bound only while the command can act.
class MenuBinder {
  public:
    MenuBinder(QMenuBar& bar, QWidget& window, SignalOrigin& origin);
    MenuBinder(const MenuBinder&) = delete;
    MenuBinder& operator=(const MenuBinder&) = delete;

    void build(const std::vector<forms::MenuItem*>& menus);
    // Every item built, for the window binding to observe.
    std::vector<forms::MenuItem*> items() const;
    QAction* actionFor(const forms::MenuItem& item) const;
    // Shows the one property of item that changed.
    void apply(forms::MenuItem& item, forms::Property what);

  private:
    QAction* buildItem(forms::MenuItem& item, QWidget* into);
    void updateShortcuts();

    QMenuBar& bar_;
    QWidget& window_;
    SignalOrigin& origin_;
    std::map<const forms::MenuItem*, QAction*> actions_;
    std::vector<forms::MenuItem*> items_;
    std::vector<forms::MenuItem*> shortcutItems_;
};

}  // namespace qtui
