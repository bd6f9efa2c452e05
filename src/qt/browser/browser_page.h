#pragma once

// What a browser view knows of its pages: their pictures' sources, the documents they
// are laid out in, and what each page holds of its decoded pictures. Inside the view only.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qt/browser/browser_pieces.h"
#include "qt/browser/page_markup.h"
#include "qt/browser/picture_entry.h"
#include "qt/browser/picture_store.h"

class QPainter;

namespace qtui {

struct Page;

struct PageImage {
    MarkupImage markup;
    std::shared_ptr<SourceInfo> info;  // null when the source names no local file
    bool sized() const { return markup.width && markup.height; }
};

// A picture a page draws, or a part of one: where it lies in the drawn picture.
struct Drawn {
    QImage image;
    QRectF covers;     // in the drawn picture's device pixels
    QByteArray whole;  // the key of the whole picture at this size, parts included
    std::shared_ptr<const Animation> animation;  // its frames, when it moves
};

// A name no other page of the process has had.
quint64 nextPageId();

struct Page {
    // Its layout: nothing is laid out before it is needed, so a view that is not shown
    // (the strip, hidden) lays nothing out, however large its page.
    PagePieces pieces;
    // Its pictures in page order; those of a piece not needed yet stay empty.
    std::vector<PageImage> images;
    // What the pages before it knew of their sources, for the pieces filled in later.
    QHash<QByteArray, std::shared_ptr<SourceInfo>> known;
    // What the last paint drew, and what arrived for the next: held here too, so a
    // picture the cache lets go still shows, and what scrolled away is let go.
    QHash<QByteArray, Drawn> held;
    QHash<QByteArray, Drawn> previous;  // during a paint: what the last one drew
    // What it waits for and what failed for it are its view's requests, under this name.
    quint64 id = nextPageId();
    QPoint scroll;
    bool ahead = false;  // a forecast page, never shown: only planned from
};

// The page a navigation to a picture file makes: one tag naming it.
std::string navigationMarkup(const std::string& address);
// The number after `prefix` in a name the page markup gave, or -1.
int indexAfterPrefix(const QString& name, const char* prefix);
// What stands in for a picture that cannot be shown, and for one still on its way.
void drawPlaceholder(QPainter* p, const QRectF& r);
void drawLoading(QPainter* p, const QRectF& r);
// The address of the link under `pos` (in the page's coordinates), if one really covers it.
std::optional<std::string> linkAt(Page& page, QPointF pos);

}  // namespace qtui
