/*
 * Builds the widget for a browser view from the model and picture pipeline, both kept by
 * reference, so they must outlive the binder.
 */
#include "qt/binders/browser_view_binder.h"

#include "qt/browser/qt_browser_view.h"

namespace qtui {

BrowserViewBinder::BrowserViewBinder(browserview::BrowserView& view, SignalOrigin& origin,
                                     PicturePipeline& pictures)
    : ControlBinder(view, origin), view_(view), pictures_(pictures) {}

QWidget* BrowserViewBinder::createWidget(QWidget* parent) {
    return createBrowserView(view_, parent, pictures_);
}

}  // namespace qtui
