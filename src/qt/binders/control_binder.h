#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>
#include <initializer_list>
#include <optional>

#include "forms/control.h"
#include "qt/binders/signal_origin.h"

namespace qtui {

// Builds, places and updates the widget of one control, and carries the user's input
// on it back to the control. There is one binder class per control kind; the window
// binding makes one binder per control (see makeBinder) and hands it each change of
// its control. What all kinds share (geometry, visibility, enabled state, focus, tool
// tip, font and colours) is done here; a kind overrides what it shows differently.
class ControlBinder {
  public:
    ControlBinder(forms::Control& control, SignalOrigin& origin);
    virtual ~ControlBinder() = default;
    ControlBinder(const ControlBinder&) = delete;
    ControlBinder& operator=(const ControlBinder&) = delete;

    forms::Control& control() const { return control_; }
    QWidget* widget() const { return widget_; }

    // Creates the widget inside parent, named after the control ("Slab(3)" for an
    // element of a control array). The parent owns it.
    void build(QWidget* parent);
    // Shows every property of the control, as once the widget is built.
    void applyAll();
    // Shows the one property of the control that changed.
    void apply(forms::Property what);

    // A key press reached this control's widget, after the window's key preview saw it.
    virtual void keyPressed(int keyCode, int shift);

  protected:
    // The model's colours, nullopt where the control keeps the platform's own.
    struct Colours {
        std::optional<QColor> fore;
        std::optional<QColor> back;
    };
    enum class ItemsUpdate { WhenDue, Now };

    virtual QWidget* createWidget(QWidget* parent) = 0;

    virtual void applyGeometry();
    virtual void applyVisible();
    // Tool tip, font, the kind's own look (applyStyle) and colours (paint).
    virtual void applyAppearance();
    virtual void applyText() {}
    virtual void applyItems(ItemsUpdate) {}
    virtual void applyListIndex() {}
    virtual void applyPicture() {}

    // The kind's look beyond colours: frame, alignment, scroll bars, editability.
    virtual void applyStyle() {}
    // Puts the model's colours into the palette roles this kind draws with; returns
    // whether the widget fills its own background.
    virtual bool paint(QPalette& palette, const Colours& colours) const;
    static void setRoles(QPalette& palette, const std::optional<QColor>& colour,
                         std::initializer_list<QPalette::ColorRole> roles);

    SignalOrigin& origin() const { return origin_; }

  private:
    forms::Control& control_;
    SignalOrigin& origin_;
    QWidget* widget_ = nullptr;
};

}  // namespace qtui
