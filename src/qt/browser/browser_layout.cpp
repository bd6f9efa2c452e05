// How a browser view lays out its pages in pieces: what is near the view, the pictures of
// a piece when it is first needed, and the pieces a page leaves for the next one.

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qt/browser/browser_page.h"
#include "qt/browser/browser_widget.h"
#include "qt/browser/page_markup.h"

namespace qtui {

void BrowserWidget::layOutNear(Page& page, QSize size, bool painting, bool ahead) {
    // What is in view now; a screen above and below it from the event loop, so that
    // scrolling by a page finds its lines laid out, but showing the page waits for none.
    const PagePieces::Settled settled = page.pieces.layOutAround(
        QRectF(QPointF(page.scroll), QSizeF(size)), ahead ? size.height() : 0);
    if (!ahead && page.pieces.count() > 1 && &page == current_.get() && !aheadLayoutScheduled_) {
        aheadLayoutScheduled_ = true;
        QTimer::singleShot(1, Qt::PreciseTimer, this, [this] {
            aheadLayoutScheduled_ = false;
            if (current_ && inView()) {
                layOutNear(*current_, viewport()->size(), false, true);
            }
        });
    }
    if (!settled.changed) {
        return;
    }
    // What is on screen stays where it is while the lines above it get their real
    // heights. The scroll bars follow at once, or from the event loop when this is a
    // paint, which must not change the view's geometry.
    page.scroll.ry() = std::max(0, page.scroll.y() + int(std::lround(settled.shift)));
    if (&page != current_.get()) {
        return;
    }
    if (!painting) {
        updateScrollBars();
        if (ahead && current_ == shown_) {
            refresh();
        }
    } else if (!scrollBarsScheduled_) {
        scrollBarsScheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            scrollBarsScheduled_ = false;
            updateScrollBars();
        });
    }
}

void BrowserWidget::fillPictures(Page& page, std::vector<MarkupImage>& images, std::size_t first) {
    if (page.images.size() < first + images.size()) {
        page.images.resize(first + images.size());
    }
    QHash<QByteArray, std::shared_ptr<SourceInfo>> fresh;
    for (std::size_t k = 0; k < images.size(); ++k) {
        PageImage image;
        if (std::optional<std::string> path = localPathOfSource(images[k].source)) {
            QByteArray key = QByteArray::fromStdString(*path);
            std::shared_ptr<SourceInfo> info = page.known.value(key);
            if (!info) {
                info = fresh.value(key);
            }
            if (!info) {
                info = std::make_shared<SourceInfo>(*path);
                fresh.insert(key, info);
            }
            image.info = std::move(info);
        }
        image.markup = std::move(images[k]);
        // Headers the layout needs are asked for before it asks.
        if (image.info && !image.sized()) {
            readHeader(image.info);
        }
        page.images[first + k] = std::move(image);
    }
}

void BrowserWidget::letGo(std::shared_ptr<Page> page) {
    // A page no one holds any more leaves its laid-out pieces for the next one the
    // program writes, which mostly holds the same lines.
    if (page && page != current_ && page != shown_ && page.use_count() == 1) {
        page->pieces.retire(spare_);
    }
}

}  // namespace qtui
