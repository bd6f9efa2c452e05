// The headers and decodes a browser view asks the pipeline for, and what it does with
// their answers: the pictures of its own pages come first, then those planned ahead.

#include <functional>

#include "qt/browser/browser_page.h"
#include "qt/browser/browser_widget.h"

namespace qtui {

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
        if (relayout && page->built) {
            // The layout asks the handler for the sizes again.
            page->doc->markContentsDirty(0, page->doc->characterCount());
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

PictureRequests::Outcome BrowserWidget::decoded(const PictureDecode& decode,
                                                const Decoded& decoded) {
    const QByteArray& key = decode.key;
    const std::shared_ptr<SourceInfo>& info = decode.info;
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
    using Outcome = PictureRequests::Outcome;
    return changed ? Outcome::Changed : usable ? Outcome::Ready : Outcome::Failed;
}

}  // namespace qtui
