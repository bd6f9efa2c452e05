/*
 * Chooses the binder class for a control from its kind and hands the new binder to the caller, who
 * owns it. Each binder gets the shared signal origin; only image boxes and browser views also get
 * the picture pipeline.
 */
#include "qt/binders/binder_registry.h"

#include "browserview/browser_view.h"
#include "forms/controls.h"
#include "qt/binders/browser_view_binder.h"
#include "qt/binders/button_binder.h"
#include "qt/binders/check_box_binder.h"
#include "qt/binders/combo_box_binder.h"
#include "qt/binders/frame_binder.h"
#include "qt/binders/image_box_binder.h"
#include "qt/binders/label_binder.h"
#include "qt/binders/line_binder.h"
#include "qt/binders/list_box_binder.h"
#include "qt/binders/text_box_binder.h"

namespace qtui {

using forms::Kind;

// The static casts below are unchecked: they hold only while each kind() value belongs to exactly
// the class named in its case.
std::unique_ptr<ControlBinder> makeBinder(forms::Control& c, SignalOrigin& origin,
                                          PicturePipeline& pictures) {
    // No default: a new kind must be named here, or the build says which one is missing.
    switch (c.kind()) {
        case Kind::Label:
            return std::make_unique<LabelBinder>(static_cast<forms::Label&>(c), origin);
        case Kind::TextBox: {
            auto& box = static_cast<forms::TextBox&>(c);
            // multiLine() is read once, here: the binder class chosen does not follow a later
            // change of the property.
            if (box.multiLine()) {
                return std::make_unique<MultiLineTextBoxBinder>(box, origin);
            }
            return std::make_unique<LineTextBoxBinder>(box, origin);
        }
        case Kind::ComboBox:
            return std::make_unique<ComboBoxBinder>(static_cast<forms::ComboBox&>(c), origin);
        case Kind::ListBox:
            return std::make_unique<ListBoxBinder>(static_cast<forms::ListBox&>(c), origin);
        case Kind::CheckBox:
            return std::make_unique<CheckBoxBinder>(static_cast<forms::CheckBox&>(c), origin);
        case Kind::Button:
            return std::make_unique<ButtonBinder>(static_cast<forms::Button&>(c), origin);
        case Kind::Frame:
            // The frame's binder takes the plain control, so no cast is needed.
            return std::make_unique<FrameBinder>(c, origin);
        case Kind::Line:
            return std::make_unique<LineBinder>(static_cast<forms::Line&>(c), origin);
        case Kind::ImageBox:
            return std::make_unique<ImageBoxBinder>(static_cast<forms::ImageBox&>(c), origin,
                                                    pictures);
        case Kind::BrowserView:
            return std::make_unique<BrowserViewBinder>(static_cast<browserview::BrowserView&>(c),
                                                       origin, pictures);
        // These kinds get no binder, so a caller going through all controls must expect a null
        // pointer.
        case Kind::Window:
        case Kind::Timer:
        case Kind::MenuItem:
            return nullptr;
    }
    // Reached only if kind() holds a value outside the enumerators; it also gives every path a
    // return value.
    return nullptr;
}

}  // namespace qtui
