// The headers and decodes a browser view asks the pipeline for, and what it does with
// their answers: the pictures of its own pages come first, then those planned ahead.

#include <QTimer>
#include <algorithm>

#include "qt/browser/browser_page.h"
#include "qt/browser/browser_widget.h"

namespace qtui {

namespace {

constexpr int kMaxDecodesInFlight = 6;
// Requests beyond this are the oldest ones, for places scrolled past; a later paint asks
// again for what is still in view.
constexpr std::size_t kMaxQueuedDecodes = 64;

}  // namespace

void BrowserWidget::readHeader(const std::shared_ptr<SourceInfo>& info,
                               std::optional<PictureJobs::Priority> priority) {
    if (info->state != SourceInfo::State::Unknown) {
        return;
    }
    info->state = SourceInfo::State::Reading;
    // A header no page needs any more by the time a worker is free (a picture stepped
    // past) is not read: it would only keep the pictures after it waiting.
    std::weak_ptr<SourceInfo> weak = info;
    pictures_.jobs().probe(
        info->path, this,
        [this, weak](const std::optional<PictureSource>& source) {
            if (std::shared_ptr<SourceInfo> info = weak.lock()) {
                headerRead(info, source);
            }
        },
        priority.value_or(this->priority()), weak);
}

void BrowserWidget::headerRead(const std::shared_ptr<SourceInfo>& info,
                               const std::optional<PictureSource>& source) {
    if (info->state != SourceInfo::State::Reading) {
        return;  // too late: the page went on with the placeholder
    }
    info->state = source ? SourceInfo::State::Known : SourceInfo::State::Unreadable;
    info->source = source;
    sizesChanged(*info);
    if (completing_ && current_ && !waitsForHeaders(*current_)) {
        finishNavigation();
    }
    if (ahead_.headerRead(*info)) {
        scheduleAhead();
    }
}

void BrowserWidget::sizesChanged(const SourceInfo& info) {
    for (Page* page : {current_.get(), shown_ != current_ ? shown_.get() : nullptr}) {
        if (page == nullptr) {
            continue;
        }
        bool relayout = false;
        for (const PageImage& image : page->images) {
            relayout = relayout || (image.info.get() == &info && !image.sized());
        }
        if (relayout) {
            page->pieces.contentsChanged();
        }
    }
    updateScrollBars();
    if (current_ != shown_) {
        scheduleProbe();
    } else {
        refresh();
    }
}

void BrowserWidget::requestDecode(Page& page, const QByteArray& key, const DecodeRequest& request,
                                  const std::shared_ptr<SourceInfo>& info) {
    page.wanted.insert(key);
    if (inFlight_.contains(key)) {
        return;
    }
    auto queued =
        std::find_if(queue_.begin(), queue_.end(), [&](const Queued& q) { return q.key == key; });
    if (queued != queue_.end()) {
        if (queued != queue_.begin()) {
            Queued q = std::move(*queued);
            queue_.erase(queued);
            queue_.push_front(std::move(q));
        }
    } else {
        // Newest first: what is asked last is what is on screen now.
        queue_.push_front({key, request, info});
        if (queue_.size() > kMaxQueuedDecodes) {
            queue_.pop_back();
        }
    }
    dispatchDecodes();
}

bool BrowserWidget::wanted(const QByteArray& key) const {
    return (current_ && current_->wanted.contains(key)) ||
           (shown_ && shown_->wanted.contains(key)) || ahead_.wants(key);
}

bool BrowserWidget::makeRoom(const DecodePlan& plan) {
    PictureCache& cache = pictures_.cache();
    if (!plan.possible || cache.used() + cache.reserved() + plan.cost <= kPictureBudget ||
        roomMade_) {
        return true;  // it fits, or all else is let go already (a decode alone gets its room)
    }
    // What this view holds besides the page that needs the decode goes first: the pictures
    // prepared ahead, then the page on screen, which would otherwise stay until the new
    // one is ready and keep the memory that one needs (the new page shows meanwhile).
    // From the event loop: this runs inside a paint or a probe of those pages.
    if (!roomScheduled_) {
        roomScheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            roomScheduled_ = false;
            ahead_.letGo();
            if (shown_ != current_) {
                showCurrent();
            }
            animations_.keepOnly([this](const QByteArray& key) {
                return current_ && (current_->held.contains(key) || current_->wanted.contains(key));
            });
            roomMade_ = true;
            dispatchDecodes();
        });
    }
    return false;
}

void BrowserWidget::dispatchDecodes() {
    while (inFlight_.size() < kMaxDecodesInFlight && !queue_.empty()) {
        Queued& q = queue_.front();
        if (!wanted(q.key) || inFlight_.contains(q.key) || !q.info->source) {
            queue_.pop_front();
            continue;
        }
        QByteArray key = q.key;
        std::shared_ptr<SourceInfo> info = q.info;
        if (!makeRoom(planDecode(*q.info->source, q.request))) {
            return;  // once what this view holds for other pages is let go
        }
        bool started = pictures_.jobs().decode(
            q.request, *q.info->source, this,
            [this, key, info](const Decoded& decoded) { pictureDecoded(key, info, decoded); },
            priority());
        if (!started) {
            return;  // no room yet: a decode that finishes frees some
        }
        roomMade_ = false;
        inFlight_.insert(key);
        queue_.pop_front();
    }
    // Then the pictures ahead, most likely first, always leaving a worker for the page
    // on screen.
    while (queue_.empty() && inFlight_.size() + 1 < kMaxDecodesInFlight) {
        const Queued* next = ahead_.nextDecode([this](const QByteArray& key) {
            return inFlight_.contains(key) || pictures_.cache().contains(key);
        });
        if (next == nullptr) {
            break;
        }
        const Queued& q = *next;
        QByteArray key = q.key;
        std::shared_ptr<SourceInfo> info = q.info;
        bool started = pictures_.jobs().decode(
            q.request, *q.info->source, this,
            [this, key, info](const Decoded& decoded) { pictureDecoded(key, info, decoded); },
            PictureJobs::Priority::Other);
        if (!started) {
            return;
        }
        inFlight_.insert(key);
        ahead_.started();
    }
}

void BrowserWidget::pictureDecoded(const QByteArray& key, const std::shared_ptr<SourceInfo>& info,
                                   const Decoded& decoded) {
    inFlight_.remove(key);
    bool changed =
        !decoded.source || !info->source || !(decoded.source->identity == info->source->identity);
    if (changed && info->state == SourceInfo::State::Known) {
        // The file changed since its header was read: what the page knows of it is
        // replaced, and the next paint asks for the new picture.
        QSize before = info->source ? info->source->shown : QSize();
        info->source = decoded.source;
        info->state = decoded.source ? SourceInfo::State::Known : SourceInfo::State::Unreadable;
        if (!decoded.source || decoded.source->shown != before) {
            sizesChanged(*info);
        }
    }
    bool usable = !changed && !decoded.image.isNull();
    Drawn drawn;
    if (usable) {
        drawn.image = decoded.image;
        drawn.covers = decoded.covers;
        pictures_.cache().insert(key, decoded.image);
        if (decoded.animation) {
            drawn.animation = decoded.animation;
            // One decoded ahead starts playing when a page first draws it.
            const bool forAPage = (current_ && current_->wanted.contains(key)) ||
                                  (shown_ && shown_->wanted.contains(key));
            animations_.add(key, decoded.animation, forAPage);
        }
    }
    for (Page* page : {current_.get(), shown_.get()}) {
        if (page != nullptr && page->wanted.contains(key)) {
            if (usable) {
                // Its whole-picture key is set where it is drawn.
                page->held.insert(key, drawn);
            } else if (!changed) {
                page->failed.insert(key);
            }
            page->wanted.remove(key);
        }
    }
    if (ahead_.decoded(key, *info, changed, usable)) {
        scheduleAhead();
    }
    if (current_ != shown_) {
        scheduleProbe();
    } else {
        refresh();
    }
    dispatchDecodes();
}

}  // namespace qtui
