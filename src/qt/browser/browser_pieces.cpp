#include "qt/browser/browser_pieces.h"

#include <QPainter>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string_view>

#include "qt/browser/line_blocks.h"

namespace qtui {

namespace {

// Pieces are cut where a line's own text says so, not at fixed counts: after a line
// leaves the show (the key A), the pieces before and after it are the same strings as
// before and keep their documents. About one line in kCutEvery ends a piece, none before
// kMinLines and every one at kMaxLines.
constexpr int kMinLines = 4;
constexpr std::size_t kCutEvery = 16;
constexpr int kMaxLines = 64;
// The margin QTextDocument gives a document, for the estimate of the page's ends.
constexpr qreal kDocumentMargin = 4;

std::atomic<long long> gImports{0};

}  // namespace

bool PagePieces::mayEnd(std::string_view line) {
    return std::hash<std::string_view>{}(line) % kCutEvery == 0;
}

long long PagePieces::imports() {
    return gImports.load();
}

std::size_t PagePieces::build(std::shared_ptr<const std::string> markup, Page* owner,
                              QObject* handler, qreal width, Spare* spare, Fill filler) {
    owner_ = owner;
    handler_ = handler;
    width_ = width;
    fill_ = std::move(filler);
    source_ = markup ? std::move(markup) : std::make_shared<const std::string>();
    const std::string& page = *source_;
    LineBlocks found;
    findLineBlocks(page, &found);
    const std::vector<std::size_t>& bounds = found.sources;
    const std::size_t lines = bounds.empty() ? 0 : bounds.size() - 1;
    if (lines < 2 * kMinLines || !headShowsNothing(page.substr(0, bounds.front())) ||
        !headShowsNothing(page.substr(bounds.back()))) {
        // Laid out as a whole, as it is, and its pictures known at once.
        pieces_.emplace_back();
        fill(pieces_.front());
        return pictures_;
    }
    // Every piece starts with the page's head (its body's attributes included) and the
    // last one ends with its tail.
    head_ = page.substr(0, bounds.front());
    if (spare != nullptr && spare->head != head_) {
        spare->clear();  // its pieces start otherwise
    }
    const std::string_view text(page);
    std::size_t begin = 0;
    std::size_t pictures = 0;
    for (std::size_t k = 0; k < lines; ++k) {
        const int count = int(k + 1 - begin);
        pictures += found.pictures[k];
        const std::string_view line = text.substr(bounds[k], bounds[k + 1] - bounds[k]);
        const bool lastLine = k + 1 == lines;
        // A piece of the page's last line alone would lay that line out at the top of a
        // document, which makes it taller than it is in the page: the last piece keeps
        // kMinLines even past kMaxLines.
        const bool cut = lastLine || (lines - (k + 1) >= std::size_t(kMinLines) &&
                                      (count >= kMaxLines || (count >= kMinLines && mayEnd(line))));
        if (!cut) {
            continue;
        }
        addPiece(bounds[begin], bounds[k + 1], count, pictures, lastLine, spare);
        begin = k + 1;
        pictures = 0;
    }
    // What was not taken belongs to no page any more.
    if (spare != nullptr) {
        spare->clear();
    }
    return pictures_;
}

std::string_view PagePieces::keyOf(std::size_t from, std::size_t to, bool last) const {
    return std::string_view(*source_).substr(from, (last ? source_->size() : to) - from);
}

void PagePieces::addPiece(std::size_t from, std::size_t to, int lines, std::size_t pictures,
                          bool last, Spare* spare) {
    Piece piece;
    if (spare != nullptr) {
        if (auto it = spare->pieces.find(keyOf(from, to, last)); it != spare->pieces.end()) {
            piece = std::move(it->second);
            spare->pieces.erase(it);
        }
    }
    piece.from = from;
    piece.to = to;
    piece.imageBase = pictures_;
    piece.imageCount = pictures;
    pictures_ += pictures;
    piece.lines = lines;
    piece.filled = false;
    piece.links.clear();
    const bool first = pieces_.empty();
    if (piece.doc) {
        piece.doc->page = owner_;
        piece.doc->imageBase = piece.imageBase;
        piece.doc->imageCount = piece.imageCount;
        if (piece.doc->textWidth() != width_) {
            piece.stale = true;
        }
        if (piece.first != first || piece.last != last) {
            piece.first = first;
            piece.last = last;
            applyMargins(piece);
            piece.stale = true;
        }
        if (!piece.sized) {
            // Its pictures' sizes come from this page's headers, which may have changed.
            piece.doc->markContentsDirty(0, piece.doc->characterCount());
            piece.stale = true;
        }
    } else {
        piece.first = first;
        piece.last = last;
    }
    pieces_.push_back(std::move(piece));
}

void PagePieces::fill(Piece& piece) {
    if (piece.filled) {
        return;
    }
    piece.filled = true;
    RenderMarkup render;
    if (pieces_.size() == 1) {
        render = prepareMarkup(*source_);
        render.html = linesAsBlocks(render.html);
        piece.imageCount = render.images.size();
        pictures_ = render.images.size();
    } else {
        std::string markup = head_;
        markup += blockLines(*source_, piece.from, piece.to, piece.last);
        if (piece.last) {
            markup.append(*source_, piece.to, std::string::npos);
        }
        render = prepareMarkup(markup);
    }
    // The pictures beyond those counted (none, but for markup the blocks read otherwise)
    // are not the page's: they show the placeholder.
    render.images.resize(std::min(render.images.size(), piece.imageCount));
    piece.sized = true;
    for (const MarkupImage& image : render.images) {
        piece.sized = piece.sized && image.width && image.height;
    }
    piece.links.reserve(render.links.size());
    for (const std::string& href : render.links) {
        piece.links.push_back(linkAddress(href));
    }
    if (!piece.doc) {
        piece.html = std::move(render.html);
    }
    if (fill_) {
        fill_(render.images, piece.imageBase);
    }
}

void PagePieces::fillPicture(std::size_t index) {
    auto it = std::upper_bound(pieces_.begin(), pieces_.end(), index,
                               [](std::size_t i, const Piece& p) { return i < p.imageBase; });
    if (it != pieces_.begin()) {
        fill(*(it - 1));
    }
}

void PagePieces::applyMargins(Piece& piece) {
    QTextFrame* root = piece.doc->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    // Where two pieces meet, neither has a margin: the lines stack as in one document.
    format.setTopMargin(piece.first ? piece.topMargin : 0);
    format.setBottomMargin(piece.last ? piece.bottomMargin : 0);
    root->setFrameFormat(format);
}

void PagePieces::setTextWidth(qreal width) {
    if (width == width_) {
        return;
    }
    width_ = width;
    for (Piece& piece : pieces_) {
        piece.stale = true;  // laid out again at the new width when next needed
    }
}

bool PagePieces::layOut(std::size_t index) {
    Piece& piece = pieces_[index];
    fill(piece);
    if (piece.size && !piece.stale) {
        return false;
    }
    if (!piece.doc) {
        piece.doc = std::make_unique<PageDocument>(owner_);
        piece.doc->imageBase = piece.imageBase;
        piece.doc->imageCount = piece.imageCount;
        piece.doc->setUndoRedoEnabled(false);
        piece.doc->documentLayout()->registerHandler(QTextFormat::ImageObject, handler_);
        piece.doc->setTextWidth(width_);
        piece.doc->setHtml(QString::fromUtf8(piece.html.data(), qsizetype(piece.html.size())));
        std::string().swap(piece.html);
        ++gImports;
        if (pieces_.size() > 1) {
            const QTextFrameFormat format = piece.doc->rootFrame()->frameFormat();
            piece.topMargin = format.topMargin();
            piece.bottomMargin = format.bottomMargin();
            applyMargins(piece);
        }
    }
    if (piece.doc->textWidth() != width_) {
        piece.doc->setTextWidth(width_);
    }
    piece.size = piece.doc->documentLayout()->documentSize();
    piece.stale = false;
    return true;
}

void PagePieces::measure() {
    if (pieces_.empty()) {
        return;
    }
    // The ends first: the estimate of the rest comes from the first piece's lines, and
    // the last piece holds what ends the page, which may be like no other line.
    layOut(0);
    layOut(pieces_.size() - 1);
}

std::vector<qreal> PagePieces::tops() const {
    // The lines laid out are the measure of the others, but for the last piece's: it
    // holds what ends the page (an empty last line, say), like no other line.
    qreal laidOut = 0, last = 0;
    long long laidOutLines = 0, lastLines = 0;
    for (const Piece& piece : pieces_) {
        if (!piece.size) {
            continue;
        }
        const qreal h = piece.size->height() - (piece.first ? piece.topMargin : 0) -
                        (piece.last ? piece.bottomMargin : 0);
        if (!piece.last) {
            laidOut += h;
            laidOutLines += piece.lines;
        } else {
            last += h;
            lastLines += piece.lines;
        }
    }
    const qreal perLine = laidOutLines > 0 ? laidOut / qreal(laidOutLines)
                          : lastLines > 0  ? last / qreal(lastLines)
                                           : 0;
    // Each piece starts on a whole pixel: its pictures are drawn sharp, and a piece
    // above whose height becomes known moves the one in view by whole pixels. The end
    // is where the last piece really ends.
    std::vector<qreal> out;
    out.reserve(pieces_.size() + 1);
    qreal y = 0;
    out.push_back(y);
    for (const Piece& piece : pieces_) {
        y += piece.size ? piece.size->height()
                        : piece.lines * perLine + (piece.first ? kDocumentMargin : 0) +
                              (piece.last ? kDocumentMargin : 0);
        out.push_back(std::round(y));
    }
    out.back() = y;
    return out;
}

std::size_t PagePieces::pieceAt(const std::vector<qreal>& tops, qreal y) const {
    // The last piece whose top is at or above y.
    auto it = std::upper_bound(tops.begin(), tops.end() - 1, y);
    return it == tops.begin() ? 0 : std::size_t(it - tops.begin()) - 1;
}

QSizeF PagePieces::size() {
    measure();
    const std::vector<qreal> y = tops();
    qreal width = width_;
    for (const Piece& piece : pieces_) {
        if (piece.size) {
            width = std::max(width, piece.size->width());
        }
    }
    return QSizeF(width, y.back());
}

PagePieces::Settled PagePieces::layOutAround(const QRectF& visible, qreal margin) {
    Settled settled;
    measure();
    if (pieces_.size() == 1) {
        settled.changed = layOut(0);
        return settled;
    }
    std::vector<qreal> y = tops();
    const std::size_t anchor = pieceAt(y, visible.top());
    const qreal anchorTop = y[anchor];
    // Each piece laid out corrects the estimate of the others, the piece at the top of
    // the view moves with them and the part in view with it; a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        const qreal top = visible.top() + (y[anchor] - anchorTop);
        const qreal from = top - margin;
        const qreal to = top + visible.height() + margin;
        bool any = false;
        for (std::size_t i = pieceAt(y, from); i < pieces_.size() && y[i] <= to; ++i) {
            any = layOut(i) || any;
        }
        if (!any) {
            break;
        }
        settled.changed = true;
        y = tops();
    }
    if (settled.changed) {
        settled.shift = y[anchor] - anchorTop;
    }
    return settled;
}

void PagePieces::draw(QPainter* painter, const QAbstractTextDocumentLayout::PaintContext& context,
                      const std::function<void(const QRectF&)>& entering) {
    measure();
    std::vector<qreal> y = tops();
    const QRectF clip = context.clip;
    for (std::size_t i = pieceAt(y, clip.top()); i < pieces_.size() && y[i] < clip.bottom(); ++i) {
        if (layOut(i)) {
            y = tops();
        }
        QAbstractTextDocumentLayout::PaintContext local = context;
        local.clip = clip.translated(0, -y[i]);
        if (entering) {
            entering(local.clip);
        }
        painter->save();
        painter->translate(0, y[i]);
        pieces_[i].doc->documentLayout()->draw(painter, local);
        painter->restore();
    }
}

const PagePieces::Piece* PagePieces::at(QPointF pos, QPointF* local) {
    measure();
    if (pieces_.empty()) {
        return nullptr;
    }
    std::vector<qreal> y = tops();
    std::size_t i = pieceAt(y, pos.y());
    if (layOut(i)) {
        y = tops();
    }
    *local = pos - QPointF(0, y[i]);
    return &pieces_[i];
}

void PagePieces::contentsChanged() {
    for (Piece& piece : pieces_) {
        if (piece.doc) {
            // The layout asks the handler for the sizes again.
            piece.doc->markContentsDirty(0, piece.doc->characterCount());
            piece.stale = true;
        }
    }
}

void PagePieces::retire(Spare& spare) {
    if (pieces_.size() < 2) {
        return;
    }
    spare.clear();
    spare.source = source_;
    spare.head = head_;
    for (Piece& piece : pieces_) {
        if (piece.doc) {
            piece.doc->page = nullptr;
            const std::string_view key = keyOf(piece.from, piece.to, piece.last);
            spare.pieces.emplace(key, std::move(piece));
        }
    }
    pieces_.clear();
}

}  // namespace qtui
