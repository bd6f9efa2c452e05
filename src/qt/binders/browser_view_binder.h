#pragma once

#include "browserview/browser_view.h"
#include "qt/binders/control_binder.h"

namespace qtui {

class PicturePipeline;

// A browser view as the real view widget. The view draws its pages itself: of the
// model's properties it takes only placement, visibility, enabled state and focus.
class BrowserViewBinder : public ControlBinder {
  public:
    BrowserViewBinder(browserview::BrowserView& view, SignalOrigin& origin,
                      PicturePipeline& pictures);

  protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyAppearance() override {}

  private:
    browserview::BrowserView& view_;
    PicturePipeline& pictures_;
};

}  // namespace qtui
