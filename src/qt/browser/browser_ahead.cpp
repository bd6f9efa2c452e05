// The pictures ahead, as the view carries them out: the planner (picture_ahead.h) says
// what to read and decode; the view lays out the forecast pages it asks for, off screen
// at the viewport they will have, and starts what it queues.

#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "qt/browser/browser_page.h"
#include "qt/browser/browser_widget.h"

namespace qtui {

class BrowserWidget::AheadPages : public AheadPlanner::Pages {
  public:
    explicit AheadPages(BrowserWidget& view) : view_(view) {}

    std::optional<std::string> forecast(const std::string& path, QSize natural) override {
        return view_.forecast_(navigationMarkup(path), natural.width(), natural.height());
    }
    std::shared_ptr<Page> build(const std::string& markup,
                                const std::shared_ptr<SourceInfo>& info) override {
        std::shared_ptr<Page> page =
            view_.buildPage(std::make_shared<const std::string>(markup), true);
        page->ahead = true;
        for (PageImage& image : page->images) {
            if (image.info && image.info->path == info->path) {
                image.info = info;
            }
        }
        return page;
    }
    void layOut(AheadPlanner::Picture& picture) override {
        view_.probe(*picture.page, true, &picture, view_.viewportFor(*picture.page));
    }
    bool cached(const QByteArray& key) const override {
        return view_.pictures_.cache().contains(key);
    }

  private:
    BrowserWidget& view_;
};

void BrowserWidget::prefetch(const browserview::PrefetchHint& hint) {
    forecast_ = hint.page;
    ahead_.setHint(hint.paths);
    scheduleAhead();
}

void BrowserWidget::scheduleAhead() {
    if (aheadScheduled_) {
        return;
    }
    aheadScheduled_ = true;
    QTimer::singleShot(0, this, [this] { planAhead(); });
}

void BrowserWidget::planAhead() {
    aheadScheduled_ = false;
    if (!pictureShown_ || !inView() || !forecast_) {
        ahead_.stop();
        return;
    }
    // Planning builds and lays out pages: it never runs between a step and its paint.
    // It waits until the page on screen is the newest and painted, or until the newest
    // page waits for pixels being decoded (steps faster than the pictures come: the
    // workers are kept busy with what comes next). Decodes already planned go on.
    const bool waitsForPixels = current_ != shown_ && decodes_.waitsFor(current_->id);
    if (completing_ || probeScheduled_ || !(settled() || waitsForPixels)) {
        aheadWaits_ = true;
        return;
    }
    aheadWaits_ = false;
    // As many as the cache keeps of pictures no page shows, most likely first; the
    // others would only push out what was prepared before them.
    AheadPages pages(*this);
    AheadPlanner::Plan plan = ahead_.plan(kKeptPictures, pages, decodes_.decoding());
    if (plan.header) {
        readHeader(plan.header, PictureJobs::Priority::Other);
    }
    for (const QByteArray& key : plan.freshen) {
        (void)pictures_.cache().find(key);
    }
    decodes_.dispatch();
}

QSize BrowserWidget::viewportFor(Page& page) {
    // The viewport the page will have once shown: the scroll bars it needs take their
    // room, as they will when it is laid out for real.
    const QSize full = maximumViewportSize();
    const int vBar = verticalScrollBar()->sizeHint().width();
    const int hBar = horizontalScrollBar()->sizeHint().height();
    bool needV = false, needH = false;
    QSize vp = full;
    for (int round = 0; round < 3; ++round) {
        vp = QSize(std::max(1, full.width() - (needV ? vBar : 0)),
                   std::max(1, full.height() - (needH ? hBar : 0)));
        page.pieces.setTextWidth(vp.width());
        QSizeF size = page.pieces.size();
        bool v = int(std::ceil(size.height())) > vp.height();
        bool h = int(std::ceil(size.width())) > vp.width();
        if (v == needV && h == needH) {
            break;
        }
        needV = v;
        needH = h;
    }
    return vp;
}

QList<QByteArray> BrowserWidget::preparedAhead() const {
    return ahead_.prepared(
        [this](const QByteArray& key) { return pictures_.cache().contains(key); });
}

}  // namespace qtui
