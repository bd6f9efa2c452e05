#include "qt/binders/menu_binder.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "qt/binders/conversions.h"
#include "qt/guarded.h"

namespace qtui {

using forms::Property;

MenuBinder::MenuBinder(QMenuBar& bar, QWidget& window, SignalOrigin& origin)
    : bar_(bar), window_(window), origin_(origin) {}

void MenuBinder::build(const std::vector<forms::MenuItem*>& menus) {
    bar_.setNativeMenuBar(false);
    for (forms::MenuItem* m : menus) {
        buildItem(*m, &bar_);
    }
    updateShortcuts();
}

std::vector<forms::MenuItem*> MenuBinder::items() const {
    return items_;
}

QAction* MenuBinder::actionFor(const forms::MenuItem& item) const {
    auto it = actions_.find(&item);
    return it == actions_.end() ? nullptr : it->second;
}

QAction* MenuBinder::buildItem(forms::MenuItem& item, QWidget* into) {
    const QString text = literalCaption(item.caption());
    QAction* action = nullptr;
    if (item.parentMenu() == nullptr || !item.items().empty()) {
        auto* menu = new QMenu(text, into);
        menu->setObjectName(qs(item.name()));
        for (forms::MenuItem* child : item.items()) {
            buildItem(*child, menu);
        }
        action = menu->menuAction();
        // Opening a menu is its click: the menu's click handler runs before its items
        // are shown, so what it sets on them is what the user sees.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, &item] {
            if (origin_.fromUser()) {
                guarded([&] { item.userClick(); });
            }
        });
    } else {
        // A separator with a text is drawn as a titled section by some styles: the "-"
        // caption only says "separator".
        action = new QAction(item.separator() ? QString() : text, into);
        action->setSeparator(item.separator());
        QObject::connect(action, &QAction::triggered, action, [this, &item, action] {
            if (!origin_.fromUser()) {
                return;
            }
            guarded([&] { item.userClick(); });
            // Qt flips a checkable action itself; the model's mark is what counts.
            SignalOrigin::ModelWriting writing(origin_);
            action->setCheckable(item.checked());
            action->setChecked(item.checked());
        });
        if (!item.shortcut().empty()) {
            action->setShortcutContext(Qt::WindowShortcut);
            // Also on the window itself, so the key works while the menu bar is hidden
            // (full-screen state).
            window_.addAction(action);
            shortcutItems_.push_back(&item);
        }
    }
    action->setObjectName(qs(item.name()));
    into->addAction(action);
    actions_[&item] = action;
    items_.push_back(&item);
    SignalOrigin::ModelWriting writing(origin_);
    action->setEnabled(item.enabled());
    action->setVisible(item.visible());
    action->setCheckable(item.checked());
    action->setChecked(item.checked());
    return action;
}

void MenuBinder::updateShortcuts() {
    // A shortcut acts only while its item and every menu above it are enabled and
    // visible. Qt would still let the key trigger an enabled item of a disabled menu
    // (and so keep it from the window), so the key is bound only while it can act.
    for (forms::MenuItem* item : shortcutItems_) {
        if (QAction* action = actionFor(*item)) {
            const QKeySequence key =
                item->available() ? QKeySequence(qs(item->shortcut())) : QKeySequence();
            if (action->shortcut() != key) {
                action->setShortcut(key);
            }
        }
    }
}

void MenuBinder::apply(forms::MenuItem& item, forms::Property what) {
    QAction* action = actionFor(item);
    if (action == nullptr) {
        return;
    }
    switch (what) {
        case Property::Caption:
            action->setSeparator(item.separator() && item.items().empty() &&
                                 item.parentMenu() != nullptr);
            action->setText(action->isSeparator() ? QString() : literalCaption(item.caption()));
            break;
        case Property::Enabled:
            action->setEnabled(item.enabled());
            updateShortcuts();
            break;
        case Property::Visible:
            action->setVisible(item.visible());
            updateShortcuts();
            break;
        case Property::Checked:
            action->setCheckable(item.checked());
            action->setChecked(item.checked());
            break;
        default:
            break;
    }
}

}  // namespace qtui
