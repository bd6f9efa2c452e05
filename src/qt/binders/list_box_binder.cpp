#include "qt/binders/list_box_binder.h"

#include <QItemSelectionModel>
#include <QListView>

#include "qt/guarded.h"
#include "qt/item_list_model.h"

namespace qtui {

ListBoxBinder::ListBoxBinder(forms::ListBox& list, SignalOrigin& origin)
    : ListBinder(list, origin), list_(list) {}

QWidget* ListBoxBinder::createWidget(QWidget* parent) {
    auto* view = new QListView(parent);
    view->setModel(makeItems(view));
    view->setUniformItemSizes(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [this](const QModelIndex& current) {
                         if (origin().fromUser() && current.isValid()) {
                             guarded([&] { list_.userPick(current.row()); });
                         }
                     });
    return view;
}

void ListBoxBinder::applyStyle() {
    static_cast<QListView*>(widget())->setFrameShape(control().border() ? QFrame::StyledPanel
                                                                        : QFrame::NoFrame);
}

bool ListBoxBinder::paint(QPalette& palette, const Colours& colours) const {
    setRoles(palette, colours.back, {QPalette::Base});
    setRoles(palette, colours.fore, {QPalette::Text});
    return false;
}

void ListBoxBinder::showListIndex(long long index) {
    auto* view = static_cast<QListView*>(widget());
    QItemSelectionModel* selection = view->selectionModel();
    if (index < 0) {
        selection->clear();
    } else {
        const QModelIndex mi = items()->index(static_cast<int>(index));
        selection->setCurrentIndex(mi, QItemSelectionModel::ClearAndSelect);
        view->scrollTo(mi);
    }
}

}  // namespace qtui
