#include "qt/browser/browser_page.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "browserview/file_url.h"

namespace qtui {

namespace {

const QColor kPlaceholderFill(0xc0, 0xc0, 0xc0);
const QColor kPlaceholderInk(0x60, 0x60, 0x60);
const QColor kLoadingInk(0xd8, 0xd8, 0xd8);

}  // namespace

void drawPlaceholder(QPainter* p, const QRectF& r) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->fillRect(r, kPlaceholderFill);
    p->setPen(QPen(kPlaceholderInk, 1));
    p->setBrush(Qt::NoBrush);
    // A pen one unit wide is centred on its path, so half a unit inwards keeps the stroke inside
    // r: from 0 to 100, not -0.5 to 100.5.
    QRectF in = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p->drawRect(in);
    p->drawLine(in.topLeft(), in.bottomRight());
    p->drawLine(in.topRight(), in.bottomLeft());
    p->restore();
}

void drawLoading(QPainter* p, const QRectF& r) {
    p->save();
    p->setPen(QPen(kLoadingInk, 1));
    p->setBrush(Qt::NoBrush);
    p->drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    p->restore();
}

quint64 nextPageId() {
    static quint64 next = 0;  // the user-interface thread only
    // Counted up before it is returned, so the first id is 1.
    return ++next;
}

// The page a navigation to a picture file makes: one tag naming it.
std::string navigationMarkup(const std::string& address) {
    std::string url = address.rfind("file://", 0) == 0 ? address : browserview::fileUrl(address);
    // The address goes into the markup as an attribute value: whatever it holds, it
    // stays one.
    return "<IMG src=\"" + browserview::escapeMarkup(url) + "\">";
}

int indexAfterPrefix(const QString& name, const char* prefix) {
    QLatin1String p(prefix);
    if (!name.startsWith(p)) {
        return -1;
    }
    bool ok = false;
    // The whole rest must be a number: after prefix "x", "x12" gives 12, but "x" and "x1a" give
    // -1.
    int index = name.mid(p.size()).toInt(&ok);
    return ok ? index : -1;
}

std::optional<std::string> linkAt(Page& page, QPointF point) {
    QPointF pos;
    const PagePieces::Piece* piece = page.pieces.at(point, &pos);
    if (piece == nullptr || piece->links.empty() || !piece->doc) {
        return std::nullopt;
    }
    const PageDocument* doc = piece->doc.get();
    int cursor = doc->documentLayout()->hitTest(pos, Qt::FuzzyHit);
    if (cursor < 0) {
        return std::nullopt;
    }
    // The nearest cursor position lies before or after the character under the point;
    // the character (a picture or a letter) must really cover the point.
    for (int at : {cursor, cursor - 1}) {
        // On the right half of character 5 the cursor is 6, so 5 is tried second; cursor 0 leaves
        // -1 here.
        if (at < 0) {
            continue;
        }
        QTextBlock block = doc->findBlock(at);
        int offset = at - block.position();
        // A block's length counts its separator: "abc" has length 4, and only offsets 0 to 2 are
        // characters.
        if (!block.isValid() || offset < 0 || offset >= block.length() - 1) {
            continue;
        }
        QTextLayout* layout = block.layout();
        QTextLine line = layout->lineForTextPosition(offset);
        if (!line.isValid()) {
            continue;
        }
        QPointF origin = layout->position();
        qreal x1 = origin.x() + line.cursorToX(offset);
        qreal x2 = origin.x() + line.cursorToX(offset + 1);
        // In right-to-left text x2 lies left of x1: 40 and 32 give a cell from 32, 8 wide.
        QRectF cell(std::min(x1, x2), origin.y() + line.y(), std::abs(x2 - x1), line.height());
        if (!cell.contains(pos)) {
            continue;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            if (fragment.contains(at)) {
                int link = indexAfterPrefix(fragment.charFormat().anchorHref(), kLinkPrefix);
                // "-3" parses as a number too, so the sign is checked before the cast.
                if (link >= 0 && static_cast<std::size_t>(link) < piece->links.size()) {
                    return piece->links[static_cast<std::size_t>(link)];
                }
                break;
            }
        }
    }
    return std::nullopt;
}

}  // namespace qtui
