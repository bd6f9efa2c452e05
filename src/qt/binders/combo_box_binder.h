#pragma once

#include "forms/controls.h"
#include "qt/binders/list_binder.h"

namespace qtui {

// A combo box as a QComboBox on the control's items: editable for a drop-down combo
// (its edit text is the model's text), a plain drop-down list otherwise. A pick from the
// list is the control's click.
class ComboBoxBinder : public ListBinder {
  public:
    ComboBoxBinder(forms::ComboBox& combo, SignalOrigin& origin);

  protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyText() override;
    void applyStyle() override;
    bool paint(QPalette& palette, const Colours& colours) const override;
    void showListIndex(long long index) override;

  private:
    forms::ComboBox& combo_;
};

}  // namespace qtui
