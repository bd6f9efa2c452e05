#pragma once

// A page's layout, kept as pieces of consecutive lines, each a QTextDocument of its own.
// A flat page (the strip's thousands of thumbnails) is cut at the ends of its picture
// lines; a piece is imported and laid out only when it comes near the part in view, and
// the height of one not laid out yet is estimated from the lines laid out. Any other page
// is one piece, laid out as a whole. Inside the view only.

#include <QAbstractTextDocumentLayout>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qt/browser/page_markup.h"

class QObject;
class QPainter;

namespace qtui {

struct Page;

// QTextDocument fetches resources itself for what it cannot find (style sheets,
// background images, and images when no handler of ours is asked): a page never
// fetches anything, local or remote. The names of a piece's pictures count from its own
// first one: imageBase places them among the page's.
class PageDocument : public QTextDocument {
  public:
    explicit PageDocument(Page* owner) : page(owner) {}
    Page* page;
    std::size_t imageBase = 0;
    std::size_t imageCount = 0;

  protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

class PagePieces {
  public:
    struct Piece {
        // Its lines in the page's markup, [from, to); the last piece's copy ends with the
        // page's tail.
        std::size_t from = 0;
        std::size_t to = 0;
        std::string html;  // the rendering copy, until the document is made from it
        std::unique_ptr<PageDocument> doc;
        std::size_t imageBase = 0;
        std::size_t imageCount = 0;
        std::vector<std::string> links;  // each link's address
        // Its pictures and links are read from the markup when the piece is first needed.
        bool filled = false;
        int lines = 1;
        bool first = true;
        bool last = true;
        bool sized = true;  // every picture has both sides in the markup
        // The document's own margins above and below, kept only at the page's ends.
        qreal topMargin = 0;
        qreal bottomMargin = 0;
        // As laid out; unknown until then. A stale one (the width or the pictures changed)
        // is laid out again when next needed, and is the best estimate until then.
        std::optional<QSizeF> size;
        bool stale = false;
    };
    // The pieces of pages let go, kept for the next page the program writes.
    struct Spare {
        std::unordered_map<std::string_view, Piece> pieces;  // by their keys
        std::shared_ptr<const std::string> source;           // which the keys lie in
        std::string head;                                    // that page's head
        void clear() {
            pieces.clear();
            source.reset();
            head.clear();
        }
    };

    // What a layout pass did: whether sizes became known, and how far the content at the
    // top of the part in view moved with them.
    struct Settled {
        bool changed = false;
        qreal shift = 0;
    };

    // Told the pictures of a piece, from the first of them in the page's order, when
    // their piece is first needed.
    using Fill = std::function<void(std::vector<MarkupImage>& images, std::size_t first)>;

    // Cuts `markup` into pieces and answers how many pictures the page has. A page of
    // one piece has its pictures filled in at once, any other when each piece is first
    // needed. Pieces `spare` holds with the same lines are taken from it as they are.
    // Nothing of the markup is copied: a piece's rendering copy is written from it when
    // the piece is first needed.
    std::size_t build(std::shared_ptr<const std::string> markup, Page* owner, QObject* handler,
                      qreal width, Spare* spare, Fill filler);
    // Fills in the piece holding the page's picture `index`.
    void fillPicture(std::size_t index);

    qreal textWidth() const { return width_; }
    void setTextWidth(qreal width);
    // The page's size: the pieces laid out as they are, the others estimated.
    QSizeF size();
    // Lays out the pieces within `margin` of `visible` (in the page's coordinates).
    Settled layOutAround(const QRectF& visible, qreal margin);
    // Draws the pieces the clip crosses; `entering` is told the part of each in view, in
    // its own coordinates, before it is drawn.
    void draw(QPainter* painter, const QAbstractTextDocumentLayout::PaintContext& context,
              const std::function<void(const QRectF&)>& entering);
    // The piece under `pos` (page coordinates), laid out, with `pos` in its coordinates.
    const Piece* at(QPointF pos, QPointF* local);
    // The pictures' sizes changed: what is laid out is laid out afresh when next needed.
    void contentsChanged();
    // The page is let go: its documents wait in `spare` for the next page (a page of one
    // piece keeps nothing worth it).
    void retire(Spare& spare);

    std::size_t count() const { return pieces_.size(); }
    // How many documents all views have made from pieces (for tests and benchmarks).
    static long long imports();
    // Whether a line's own text lets it end a piece (past the fewest lines a piece holds).
    static bool mayEnd(std::string_view line);

  private:
    void addPiece(std::size_t from, std::size_t to, int lines, std::size_t pictures, bool last,
                  Spare* spare);
    // A piece's lines, and for the last piece the tail, as the page holds them: a later
    // page holding the same lines after the same head takes its document as it is.
    std::string_view keyOf(std::size_t from, std::size_t to, bool last) const;
    void fill(Piece& piece);
    void measure();
    bool layOut(std::size_t index);
    void applyMargins(Piece& piece);
    std::vector<qreal> tops() const;
    std::size_t pieceAt(const std::vector<qreal>& tops, qreal y) const;

    std::shared_ptr<const std::string> source_;  // the page's markup
    std::string head_;                           // what starts each piece's copy: the page's head
    std::vector<Piece> pieces_;
    std::size_t pictures_ = 0;
    Fill fill_;
    Page* owner_ = nullptr;
    QObject* handler_ = nullptr;
    qreal width_ = 1;
};

}  // namespace qtui
