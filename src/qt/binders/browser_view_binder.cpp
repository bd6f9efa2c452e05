#include "qt/binders/browser_view_binder.h"

#include "qt/browser/qt_browser_view.h"

namespace qtui {

BrowserViewBinder::BrowserViewBinder(browserview::BrowserView& view, SignalOrigin& origin)
    : ControlBinder(view, origin), view_(view) {}

QWidget* BrowserViewBinder::createWidget(QWidget* parent) {
    return createBrowserView(view_, parent);
}

}  // namespace qtui
