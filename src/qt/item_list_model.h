#pragma once

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

#include "forms/controls.h"

namespace qtui {

// The items of a combo or list box as a Qt model, read straight from the control's
// ItemList. A folder load adds items one at a time while it lets events run every few
// milliseconds; rebuilding a widget per item (or per pump) would cost more than the
// load itself, so growth is announced as one reset, at most every kMinResetSpacingMs
// and one more millisecond per kRowsPerExtraMs rows: a reset makes the view read a row,
// which merges the names added since into the sorted list, a cost that grows with the
// list, so a folder of a million names is not merged in again every 50 ms of its load.
// Once the items stop coming for kMinResetSpacingMs the rows are brought up to date
// whatever the spacing, so the end of a load shows at once.
// A list that shrinks is reset at once, so a view never asks for a row that is gone.
class ItemListModel : public QAbstractListModel {
  public:
    static constexpr int kMinResetSpacingMs = 50;
    static constexpr long long kRowsPerExtraMs = 200;

    ItemListModel(const forms::ListControl& list, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The control's items changed.
    void itemsChanged();
    // Brings the rows up to date now; nothing happens when they already are.
    void flush();
    bool stale() const { return rows_ != list_.listCount(); }

    // Runs after every reset: the owner puts the selection and edit text back, which a
    // reset takes from a widget.
    std::function<void()> afterReset;

  private:
    const forms::ListControl& list_;
    long long rows_ = 0;
    bool pending_ = false;
    QTimer timer_;
    // Looks every kMinResetSpacingMs whether items came since it last looked.
    QTimer quiet_;
    unsigned long long changes_ = 0;
    unsigned long long changesSeen_ = 0;
    QElapsedTimer sinceReset_;
};

}  // namespace qtui
