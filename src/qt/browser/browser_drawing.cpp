// How a browser view sizes and draws the pictures of its pages, in place of
// QTextDocument's own image handling.

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "qt/browser/browser_page.h"
#include "qt/browser/browser_widget.h"
#include "qt/browser/decode_sizing.h"

namespace qtui {

// ---- ImageObjectHandler

ImageObjectHandler::ImageObjectHandler(BrowserWidget* view) : QObject(view), view_(view) {}

// Qt calls this while it lays out the document, and an exception must not pass through Qt's code,
// so a failure becomes the placeholder size.
QSizeF ImageObjectHandler::intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) {
    try {
        return view_->objectSize(doc, format);
    } catch (...) {
        return QSizeF(kPlaceholderWidth, kPlaceholderHeight);
    }
}

void ImageObjectHandler::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int,
                                    const QTextFormat& format) {
    try {
        view_->drawPicture(painter, rect, doc, format);
    } catch (...) {
        // A picture that cannot be drawn leaves its place empty; painting goes on.
    }
}

QSize BrowserWidget::naturalOrPlaceholder(const PageImage& image) {
    if (image.info) {
        // Layout is what starts the header read. Until it answers, the placeholder size stands in,
        // and sizesChanged lays the page out again afterwards.
        if (image.info->state == PictureState::Unknown) {
            readHeader(image.info);
        }
        if (image.info->state == PictureState::Known && image.info->source) {
            return image.info->source->shown;
        }
    }
    return QSize(kPlaceholderWidth, kPlaceholderHeight);
}

QSizeF BrowserWidget::objectSize(QTextDocument* doc, const QTextFormat& format) {
    auto* pageDoc = dynamic_cast<PageDocument*>(doc);
    int index = indexAfterPrefix(format.toImageFormat().name(), kImageNamePrefix);
    // The index counts within one document of the page, and imageBase moves it into the page's
    // list: base 5 and index 2 give images[7]. The imageCount test keeps a name from reaching
    // another document's pictures, and the sign is tested first because a negative index would
    // turn into a huge size_t.
    if (pageDoc == nullptr || pageDoc->page == nullptr || index < 0 ||
        std::size_t(index) >= pageDoc->imageCount ||
        pageDoc->imageBase + std::size_t(index) >= pageDoc->page->images.size()) {
        return QSizeF(kPlaceholderWidth, kPlaceholderHeight);
    }
    PageImage& image = pageDoc->page->images[pageDoc->imageBase + std::size_t(index)];
    const auto& w = image.markup.width;
    const auto& h = image.markup.height;
    // With both sides given the layout needs nothing from the picture, so no header is read here;
    // drawPicture asks for it.
    if (w && h) {
        return QSizeF(*w, *h);
    }
    QSize natural = naturalOrPlaceholder(image);
    // One side given: the other keeps the picture's proportion, as in browsers; both
    // sides stay within what the markup itself may ask for.
    auto bound = [](double v) { return std::clamp(std::round(v), 0.0, double(kMaxPictureSide)); };
    // Width 200 on a picture of 800 by 600 gives a height of 200 * 600 / 800 = 150. While the
    // header is unread, the placeholder's proportion is used.
    if (w) {
        return QSizeF(*w, bound(double(*w) * natural.height() / natural.width()));
    }
    if (h) {
        return QSizeF(bound(double(*h) * natural.width() / natural.height()), *h);
    }
    return QSizeF(natural);
}

// Serves real paints and probes alike. A paint draws what it has and sets paintMissed_ if pixels
// are lacking. A probe draws no picture: it clears probe_->ready for what is lacking, or, for a
// page ahead, lists the decodes the page will need. Both must go through the same sizes and keys,
// or a probe would prepare pictures the paint does not look for.
void BrowserWidget::drawPicture(QPainter* painter, const QRectF& rect, QTextDocument* doc,
                                const QTextFormat& format) {
    auto* pageDoc = dynamic_cast<PageDocument*>(doc);
    // The scaling below divides by both sides of rect, so a picture under half a unit wide or high
    // ends here.
    if (pageDoc == nullptr || pageDoc->page == nullptr || rect.width() < 0.5 ||
        rect.height() < 0.5) {
        return;
    }
    Page& page = *pageDoc->page;
    bool probing = probe_ != nullptr && probe_->page == &page;
    int index = indexAfterPrefix(format.toImageFormat().name(), kImageNamePrefix);
    const std::size_t at = pageDoc->imageBase + std::size_t(index);
    const PageImage* image =
        index >= 0 && std::size_t(index) < pageDoc->imageCount && at < page.images.size()
            ? &page.images[at]
            : nullptr;
    // A placeholder is a final answer, so it leaves probe_->ready alone: a failed picture does not
    // hold its page back.
    auto placeholder = [&] {
        if (!probing) {
            drawPlaceholder(painter, rect);
        }
    };
    auto missing = [&] {
        if (probing) {
            probe_->ready = false;
        } else {
            drawLoading(painter, rect);
            paintMissed_ = true;
        }
    };
    if (image == nullptr || !image->info) {
        placeholder();
        return;
    }
    const std::shared_ptr<SourceInfo>& info = image->info;
    if (info->state == PictureState::Failed) {
        placeholder();
        return;
    }
    if (info->state != PictureState::Known) {  // its header unknown or being read
        // A probe without request only looks; it starts no reads.
        if (info->state == PictureState::Unknown && (!probing || probe_->request)) {
            readHeader(info);
        }
        missing();
        return;
    }
    const PictureSource& source = *info->source;
    qreal ratio = painter->device()->devicePixelRatioF();
    const QSize target = drawnTarget(rect.size(), ratio);
    // The part in view, measured from the picture's own corner and scaled to target. With rect at
    // x 50 and 100 wide, target 200 wide and the view starting at 80, the left edge is (80 - 50) *
    // 2 = 60.
    const QRectF seen = visible_.intersected(rect).translated(-rect.topLeft());
    const double sx = target.width() / rect.width();
    const double sy = target.height() / rect.height();
    const SeenPart inSight{seen.left() * sx, seen.top() * sy, seen.right() * sx,
                           seen.bottom() * sy};
    // Without a region there is nothing to decode or draw, and a probe does not count the picture
    // as lacking.
    std::optional<QRect> sized = decodeRegion(target, inSight);
    if (!sized) {
        return;
    }
    const QRect region = *sized;
    // An empty region stands for the whole picture. The target is part of the key, so another zoom
    // or size is another entry, while all parts of one picture at one size share the same whole
    // key.
    QByteArray whole = pictureKey(info->path, source.identity, target, QRect());
    QByteArray key =
        region.isEmpty() ? whole : pictureKey(info->path, source.identity, target, region);
    // A page ahead only lists its decodes for the planner and returns before anything is
    // requested. The cost is counted at 4 bytes a pixel: 1000 by 800 adds 3,200,000.
    if (probing && probe_->ahead != nullptr) {
        DecodePlan plan = planDecode(source, {info->path, target, region});
        if (plan.possible) {
            probe_->ahead->decodes.push_back({key, {info->path, target, region}, info});
            probe_->ahead->bytes += 4LL * plan.scaled.width() * plan.scaled.height();
        }
        return;
    }
    // A failure is remembered per page, so a repaint shows the placeholder instead of requesting
    // the same decode again.
    if (decodes_.failedFor(page.id, key)) {
        placeholder();
        return;
    }
    // Maps the covered part from target pixels back into rect. With rect 100 wide and target 200,
    // covers at x 50 and 100 wide lands 25 from the left, 50 wide.
    auto drawPart = [&](const Drawn& d) {
        QRectF to(rect.x() + d.covers.x() * rect.width() / target.width(),
                  rect.y() + d.covers.y() * rect.height() / target.height(),
                  d.covers.width() * rect.width() / target.width(),
                  d.covers.height() * rect.height() / target.height());
        const QImage* shownImage = &d.image;
        if (d.animation && !probing) {
            shownImage = &animations_.frameToDraw(key, *d.animation);
        }
        painter->save();
        // Smoothing is for images whose pixels do not match the device's one to one; save and
        // restore keep the hint from reaching the rest of the page.
        if (shownImage->size() != to.size().toSize() * ratio) {
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
        }
        painter->drawImage(to, *shownImage);
        painter->restore();
    };
    // Looked up from nearest to farthest: this page's own pictures, its previous ones, the shared
    // cache, then a cached part that covers the view. The result is a copy, so the insert into
    // held below cannot disturb it.
    std::optional<Drawn> found;
    if (auto it = page.held.find(key); it != page.held.end()) {
        found = *it;
    } else if (auto prev = page.previous.find(key); prev != page.previous.end()) {
        found = *prev;
    } else if (QImage cached = pictures_.cache().find(key); !cached.isNull()) {
        // The cache holds only pixels, so the covered area is worked out again and the animation
        // is taken from the clock.
        DecodePlan plan = planDecode(source, {info->path, target, region});
        found = Drawn{cached, plan.covers, whole, animations_.animation(key)};
    } else if (auto part = region.isEmpty()
                               ? std::nullopt
                               : pictures_.cache().findPart(whole, partInSight(target, inSight))) {
        // A part decoded before holds all that is in sight (the first picture, decoded
        // while the window was built for the screen): drawn as it is, and this view's own
        // region is decoded once a scroll takes the sight out of it.
        DecodePlan plan = planDecode(source, {info->path, target, part->second});
        found = Drawn{part->first, plan.covers, whole, nullptr};
    }
    if (found) {
        // An entry put in by decoded() has no whole key yet, and the search for older parts below
        // matches on it. Even a borrowed part is stored under the key asked for, so the next paint
        // finds it at the first lookup.
        found->whole = whole;
        page.held.insert(key, *found);
        if (!probing) {
            drawPart(*found);
        }
        return;
    }
    // The first picture may be on its way already: it is waited for, not read twice.
    const bool coming = pictures_.jobs().firstPicturePending(info->path);
    if ((!probing || probe_->request) && !coming) {
        requestDecode(page, key, {info->path, target, region}, info);
    }
    if (probing) {
        probe_->ready = false;
        return;
    }
    // Until the part on screen is ready, the parts drawn before stay.
    bool any = false;
    // Only parts with the same whole key fit, as their covers are measured in the same target.
    // Those from previous are put into held too, so later paints still find them.
    for (auto* from : {&page.previous, &page.held}) {
        for (auto it = from->begin(); it != from->end(); ++it) {
            if (it->whole == whole && it.key() != key) {
                drawPart(*it);
                page.held.insert(it.key(), *it);
                any = true;
            }
        }
    }
    if (!any) {
        drawLoading(painter, rect);
    }
    // Set even when older parts were drawn, since the region asked for is still lacking.
    paintMissed_ = true;
}

}  // namespace qtui
