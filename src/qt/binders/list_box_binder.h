#pragma once

#include "forms/controls.h"
#include "qt/binders/list_binder.h"

namespace qtui {

// A list box as a single-selection QListView on the control's items. The user moving the
// current row (a click, an arrow key) is the user's pick and the control's click; the list
// taking the focus moves nothing.
class ListBoxBinder : public ListBinder {
  public:
    ListBoxBinder(forms::ListBox& list, SignalOrigin& origin);

  protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyStyle() override;
    bool paint(QPalette& palette, const Colours& colours) const override;
    void showListIndex(long long index) override;

  private:
    forms::ListBox& list_;
};

}  // namespace qtui
