#pragma once

#include "forms/controls.h"
#include "qt/binders/control_binder.h"

namespace qtui {

class ItemListModel;

// What combo and list boxes share: their items as an ItemListModel read straight from
// the control, and the selection put back after every reset of that model.
class ListBinder : public ControlBinder {
  public:
    ListBinder(forms::ListControl& list, SignalOrigin& origin);

  protected:
    // The model of items for widget; call once from createWidget.
    ItemListModel* makeItems(QObject* widget);
    void applyItems(ItemsUpdate when) override;
    // Brings the rows up to date first where the selection lies beyond them, then shows
    // the selection (showListIndex).
    void applyListIndex() override;
    virtual void showListIndex(long long index) = 0;

    ItemListModel* items() const { return items_; }

  private:
    forms::ListControl& list_;
    ItemListModel* items_ = nullptr;
};

}  // namespace qtui
