// The view's side of its picture requests (picture_requests.h): what its pages ask for,
// and what it does when it is told that a header or a decode has answered.

#include <functional>

#include "qt/browser/browser_page.h"
#include "qt/browser/browser_widget.h"

namespace qtui {

void BrowserWidget::readHeader(const std::shared_ptr<SourceInfo>& info,
                               std::optional<PictureJobs::Priority> priority) {
    decodes_.readHeader(info, priority.value_or(this->priority()));
}

void BrowserWidget::headerRead(const std::shared_ptr<SourceInfo>& info) {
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
    decodes_.request(page.id, {key, request, info});
}

void BrowserWidget::letGoForOthers() {
    // The pictures prepared ahead go, then the page on screen, which would otherwise stay
    // until the new one is ready and keep the memory that one needs (the new page shows
    // meanwhile).
    ahead_.letGo();
    if (shown_ != current_) {
        showCurrent();
    }
    animations_.keepOnly([this](const QByteArray& key) {
        return current_ && (current_->held.contains(key) || decodes_.wantedBy(current_->id, key));
    });
}

const PictureDecode* BrowserWidget::nextAhead(const std::function<bool(const QByteArray&)>& skip) {
    return ahead_.nextDecode(skip);
}

void BrowserWidget::decoded(const PictureDecode& decode, const Decoded& decoded,
                            PictureRequests::Outcome outcome, bool resized) {
    const QByteArray& key = decode.key;
    const std::shared_ptr<SourceInfo>& info = decode.info;
    if (resized) {
        sizesChanged(*info);
    }
    const bool changed = outcome == PictureRequests::Outcome::Changed;
    const bool usable = outcome == PictureRequests::Outcome::Ready;
    Drawn drawn;
    if (usable) {
        drawn.image = decoded.image;
        drawn.covers = decoded.covers;
        pictures_.cache().insert(key, decoded.image);
        if (decoded.animation) {
            drawn.animation = decoded.animation;
            // One decoded ahead starts playing when a page first draws it.
            const bool forAPage = (current_ && decodes_.wantedBy(current_->id, key)) ||
                                  (shown_ && decodes_.wantedBy(shown_->id, key));
            animations_.add(key, decoded.animation, forAPage);
        }
    }
    for (Page* page : {current_.get(), shown_.get()}) {
        if (usable && page != nullptr && decodes_.wantedBy(page->id, key)) {
            // Its whole-picture key is set where it is drawn.
            page->held.insert(key, drawn);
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
}

}  // namespace qtui
