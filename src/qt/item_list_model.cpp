/*
 * Serves a list control's items to Qt views while holding back the news of growth. A change
 * reported through itemsChanged resets the model at once if the list shrank; otherwise it arms two
 * timers, one for the spaced reset and one that notices when changes stop. Both end in flush,
 * which alone moves the announced row count after construction.
 */
#include "qt/item_list_model.h"

#include <algorithm>
#include <climits>

#include "qt/binders/conversions.h"

namespace qtui {

ItemListModel::ItemListModel(const forms::ListControl& list, QObject* parent)
    : QAbstractListModel(parent), list_(list), rows_(list.listCount()) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { flush(); });
    quiet_.setSingleShot(true);
    quiet_.setInterval(kMinResetSpacingMs);
    QObject::connect(&quiet_, &QTimer::timeout, this, [this] {
        if (changes_ == changesSeen_) {
            flush();
        } else {
            changesSeen_ = changes_;
            quiet_.start();
        }
    });
    sinceReset_.start();
}

int ItemListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    return static_cast<int>(std::min<long long>(rows_, INT_MAX));
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
    // The bound is the live list, not rows_, because the list can already be shorter than the last
    // reset announced.
    if (!index.isValid() || index.row() >= list_.listCount()) {
        return {};
    }
    if (role == Qt::EditRole) {
        return shownLine(list_.list(index.row()));
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return shownLine(list_.shownText(index.row()));
    }
    return {};
}

void ItemListModel::itemsChanged() {
    if (list_.listCount() < rows_) {
        flush();
        return;
    }
    pending_ = true;
    ++changes_;
    if (!quiet_.isActive()) {
        changesSeen_ = changes_;
        quiet_.start();
    }
    if (!timer_.isActive()) {
        // With 1,000,000 rows the spacing is 50 + 5000 = 5050 ms; 2000 ms after the last reset,
        // the wait is 3050 ms.
        const qint64 spacing = kMinResetSpacingMs + rows_ / kRowsPerExtraMs;
        const qint64 wait = std::max<qint64>(0, spacing - sinceReset_.elapsed());
        timer_.start(static_cast<int>(wait));
    }
}

void ItemListModel::flush() {
    timer_.stop();
    quiet_.stop();
    // Replaced items can leave the count as it was, which stale() cannot see; pending_ still
    // forces the reset.
    if (!pending_ && !stale()) {
        return;
    }
    pending_ = false;
    beginResetModel();
    rows_ = list_.listCount();
    endResetModel();
    sinceReset_.restart();
    if (afterReset) {
        afterReset();
    }
}

}  // namespace qtui
