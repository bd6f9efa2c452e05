// The pictures ahead: the hint's pictures, their forecast pages planned off screen, and
// their decodes, within the memory kept for pictures and the workers the page on screen
// leaves free.

#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <set>

#include "qt/browser/browser_page.h"
#include "qt/browser/browser_widget.h"

namespace qtui {

void BrowserWidget::prefetch(const browserview::PrefetchHint& hint) {
    forecast_ = hint.page;
    std::vector<Ahead> next;
    std::set<std::string> named;
    for (const std::string& path : hint.paths) {
        if (path.empty() || !named.insert(path).second) {
            continue;
        }
        // What is known of a picture still ahead stays: its header, and its page if the
        // forecast gives the same one.
        auto old = std::find_if(ahead_.begin(), ahead_.end(),
                                [&](const Ahead& a) { return a.path == path; });
        if (old != ahead_.end()) {
            Ahead kept = std::move(*old);
            kept.planned = false;
            kept.skipped = false;
            next.push_back(std::move(kept));
        } else {
            Ahead a;
            a.path = path;
            next.push_back(std::move(a));
        }
    }
    for (Ahead& a : ahead_) {
        if (!a.path.empty() && a.path == navigatingTo_ && !named.count(a.path)) {
            arriving_ = std::move(a);
        }
    }
    ahead_ = std::move(next);
    aheadHeaderReading_ = std::any_of(ahead_.begin(), ahead_.end(), [](const Ahead& a) {
        return a.info && a.info->state == SourceInfo::State::Reading;
    });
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
        aheadQueue_.clear();
        aheadWanted_.clear();
        return;
    }
    // Planning builds and lays out pages: it never runs between a step and its paint.
    // It waits until the page on screen is the newest and painted, or until the newest
    // page waits for pixels being decoded (steps faster than the pictures come: the
    // workers are kept busy with what comes next). Decodes already planned go on.
    const bool waitsForPixels = current_ != shown_ && !current_->wanted.isEmpty();
    if (completing_ || probeScheduled_ || !(settled() || waitsForPixels)) {
        aheadWaits_ = true;
        return;
    }
    aheadWaits_ = false;
    aheadQueue_.clear();
    aheadWanted_.clear();
    // As many as the cache keeps of pictures no page shows, most likely first; the
    // others would only push out what was prepared before them.
    qint64 room = kKeptPictures;
    std::vector<const Ahead*> kept;
    for (Ahead& a : ahead_) {
        if (a.skipped) {
            continue;
        }
        if (!planOne(a)) {
            break;  // its header first
        }
        if (a.skipped) {
            continue;
        }
        if (a.bytes > room) {
            break;
        }
        room -= a.bytes;
        kept.push_back(&a);
        for (const Queued& q : a.decodes) {
            if (!pictures_.cache().contains(q.key)) {
                aheadWanted_.insert(q.key);
                if (!inFlight_.contains(q.key)) {
                    aheadQueue_.push_back(q);
                }
            }
        }
    }
    // The cache lets go of the oldest first: the least likely of these is made older
    // than the more likely ones, all of them newer than pictures no longer ahead.
    for (auto a = kept.rbegin(); a != kept.rend(); ++a) {
        for (const Queued& q : (*a)->decodes) {
            (void)pictures_.cache().find(q.key);
        }
    }
    dispatchDecodes();
}

bool BrowserWidget::planOne(Ahead& a) {
    if (!a.info) {
        a.info = std::make_shared<SourceInfo>(a.path);
    }
    switch (a.info->state) {
        case SourceInfo::State::Unknown:
            // One header at a time: the other header worker stays free for the page.
            if (!aheadHeaderReading_) {
                aheadHeaderReading_ = true;
                readHeader(a.info, PictureJobs::Priority::Other);
            }
            return false;
        case SourceInfo::State::Reading:
            return false;
        case SourceInfo::State::Unreadable:
            a.skipped = true;
            return true;
        case SourceInfo::State::Known:
            break;
    }
    if (a.planned) {
        return true;
    }
    const QSize natural = a.info->source->shown;
    std::optional<std::string> markup;
    try {
        markup = forecast_(navigationMarkup(a.path), natural.width(), natural.height());
    } catch (...) {
        markup.reset();
    }
    if (!markup) {
        a.skipped = true;
        return true;
    }
    if (!a.page || *markup != a.markup) {
        a.markup = *markup;
        a.page = buildPage(a.markup, true);
        a.page->ahead = true;
        for (PageImage& image : a.page->images) {
            if (image.info && image.info->path == a.path) {
                image.info = a.info;
            }
        }
    }
    a.decodes.clear();
    a.bytes = 0;
    probe(*a.page, true, &a, viewportFor(*a.page));
    a.planned = true;
    return true;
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
        if (page.doc->textWidth() != vp.width()) {
            page.doc->setTextWidth(vp.width());
        }
        QSizeF size = content(page).documentLayout()->documentSize();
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
    QList<QByteArray> keys;
    for (const Ahead& a : ahead_) {
        if (!a.planned || a.skipped) {
            continue;
        }
        for (const Queued& q : a.decodes) {
            if (pictures_.cache().contains(q.key)) {
                keys.push_back(q.key);
            }
        }
    }
    return keys;
}

}  // namespace qtui
