/*
 * Keeps a list widget's rows and selection in step with its control. Item changes go to the model
 * made in makeItems, whose reset callback shows selection and text again.
 */
#include "qt/binders/list_binder.h"

#include "qt/item_list_model.h"

namespace qtui {

ListBinder::ListBinder(forms::ListControl& list, SignalOrigin& origin)
    : ControlBinder(list, origin), list_(list) {}

ItemListModel* ListBinder::makeItems(QObject* widget) {
    items_ = new ItemListModel(list_, widget);
    items_->afterReset = [this] {
        SignalOrigin::ModelWriting writing(origin());
        applyListIndex();
        applyText();
    };
    return items_;
}

void ListBinder::applyItems(ItemsUpdate when) {
    items_->itemsChanged();
    if (when == ItemsUpdate::Now) {
        items_->flush();
    }
}

void ListBinder::applyListIndex() {
    const long long index = list_.listIndex();
    // With 5 stale rows and index 7, the rows must catch up first.
    if (items_->stale() && index >= items_->rowCount()) {
        items_->flush();  // puts the selection back itself
        return;
    }
    showListIndex(index);
}

}  // namespace qtui
