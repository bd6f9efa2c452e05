#pragma once

#include <memory>

#include "forms/control.h"
#include "qt/binders/control_binder.h"
#include "qt/binders/signal_origin.h"

namespace qtui {

class PicturePipeline;

// The binder for control, nullptr for a kind without a widget of its own: windows are
// the window binding's, menu items the menu binder's, and timers have nothing to show.
// Adding a control kind means adding its binder here: the switch names every kind, so a
// kind left out does not compile.
// The views and image boxes get their pictures through `pictures`.
std::unique_ptr<ControlBinder> makeBinder(forms::Control& control, SignalOrigin& origin,
                                          PicturePipeline& pictures);

}  // namespace qtui
