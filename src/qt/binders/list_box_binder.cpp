#include "qt/binders/list_box_binder.h"

#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QListView>
#include <QMouseEvent>
#include <functional>

#include "qt/guarded.h"
#include "qt/item_list_model.h"

namespace qtui {

namespace {

// Qt makes the first row current when a list with no current row takes the focus (as its
// window is shown or activated, or by Tab), and a current row is the user's pick here: the
// list would pick a name nobody chose. Taking the focus picks nothing; the first arrow key
// still moves to the first row.
//
// A press on the row that is current already changes no row, so Qt says nothing; it is
// still the user's pick of that name (the other list may have been picked meanwhile) and
// is reported through onPressedCurrent.
class ListBoxView : public QListView {
  public:
    using QListView::QListView;

    bool takingFocus() const { return takingFocus_; }
    std::function<void(int row)> onPressedCurrent;

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        const QModelIndex before = currentIndex();
        QListView::mousePressEvent(event);
        const QModelIndex at = indexAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && at.isValid() && at == before &&
            currentIndex() == before && onPressedCurrent) {
            onPressedCurrent(at.row());
        }
    }

    void focusInEvent(QFocusEvent* event) override {
        const bool hadCurrent = currentIndex().isValid();
        takingFocus_ = true;
        QListView::focusInEvent(event);
        takingFocus_ = false;
        if (!hadCurrent && currentIndex().isValid()) {
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
    }

  private:
    bool takingFocus_ = false;
};

}  // namespace

ListBoxBinder::ListBoxBinder(forms::ListBox& list, SignalOrigin& origin)
    : ListBinder(list, origin), list_(list) {}

QWidget* ListBoxBinder::createWidget(QWidget* parent) {
    auto* view = new ListBoxView(parent);
    view->setModel(makeItems(view));
    view->setUniformItemSizes(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [this, view](const QModelIndex& current) {
                         if (origin().fromUser() && current.isValid() && !view->takingFocus()) {
                             guarded([&] { list_.userPick(current.row()); });
                         }
                     });
    view->onPressedCurrent = [this](int row) { guarded([&] { list_.userPick(row); }); };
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
