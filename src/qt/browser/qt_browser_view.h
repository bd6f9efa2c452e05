#pragma once

#include <QWidget>

#include "browserview/browser_view.h"

namespace qtui {

class PicturePipeline;

// Creates the real browser view for a BrowserView control: a widget that shows the
// control's pages, with the engine (navigation, document, completion, clicks) behind
// it, its pictures through `pictures`, which outlives it. The widget sets itself as the control's
// engine and clears that again when it is destroyed. Placement, visibility and focus are the
// caller's (the window binding).
QWidget* createBrowserView(browserview::BrowserView& control, QWidget* parent,
                           PicturePipeline& pictures);

// Whether a widget is a browser view made by createBrowserView.
bool isBrowserView(const QWidget* widget);

}  // namespace qtui
