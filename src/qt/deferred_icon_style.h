#pragma once

#include <QIcon>
#include <QProxyStyle>

namespace qtui {

// The desktop's own style, but for the icon of the menu bar's extension button (the arrow
// that shows the menus that do not fit). Every menu bar asks its style for that icon when
// it is built, and the style reads it through the toolkit's image plugins, which are all
// loaded and asked in turn: about 2 ms of every start, for a button a window as wide as
// its menus never shows. Here the icon is read the first time it is drawn or measured.
class DeferredIconStyle : public QProxyStyle {
  public:
    // The desktop's style (or the one asked for with -style), or `base`, which it takes.
    explicit DeferredIconStyle(QStyle* base = nullptr) : QProxyStyle(base) {}

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace qtui
