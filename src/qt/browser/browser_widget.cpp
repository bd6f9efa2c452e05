#include "qt/browser/browser_widget.h"

#include <QAbstractTextDocumentLayout>
#include <QFutureWatcher>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>

#include "browserview/file_url.h"
#include "qt/browser/line_blocks.h"
#include "qt/browser/page_markup.h"
#include "qt/browser/picture_store.h"
#include "qt/browser/qt_browser_view.h"

namespace qtui {

namespace {

constexpr int kMaxDecodesInFlight = 4;
// Requests beyond this are the oldest ones, for places scrolled past; a later paint asks
// again for what is still in view.
constexpr std::size_t kMaxQueuedDecodes = 64;
// The longest the previous page stays on screen while the new one's pictures decode.
constexpr int kHoldMs = 3000;

const QColor kPlaceholderFill(0xc0, 0xc0, 0xc0);
const QColor kPlaceholderInk(0x60, 0x60, 0x60);
const QColor kLoadingInk(0xd8, 0xd8, 0xd8);

void drawPlaceholder(QPainter* p, const QRectF& r) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->fillRect(r, kPlaceholderFill);
    p->setPen(QPen(kPlaceholderInk, 1));
    p->setBrush(Qt::NoBrush);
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

int indexAfterPrefix(const QString& name, const char* prefix) {
    QLatin1String p(prefix);
    if (!name.startsWith(p)) {
        return -1;
    }
    bool ok = false;
    int index = name.mid(p.size()).toInt(&ok);
    return ok ? index : -1;
}

}  // namespace

struct PageImage {
    MarkupImage markup;
    std::optional<std::string> path;  // the local file, when the source names one
    bool naturalRead = false;
    std::optional<QSize> natural;
};

// QTextDocument fetches resources itself for what it cannot find (style sheets,
// background images, and images when no handler of ours is asked): a page never
// fetches anything, local or remote.
class PageDocument : public QTextDocument {
  public:
    explicit PageDocument(Page* owner) : page(owner) {}
    Page* page;

  protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

struct Page {
    std::unique_ptr<PageDocument> doc;
    std::vector<PageImage> images;
    std::vector<std::string> links;  // each link's address
    // Pictures this page has drawn or will draw: held here too, so a picture larger than
    // the cache's whole budget still shows, and a page never loses what it shows.
    QHash<QString, QImage> pictures;
    QSet<QString> failed;
    QSet<QString> wanted;
    QPoint scroll;
};

class BrowserWidget::Body : public browserview::Element {
  public:
    explicit Body(BrowserWidget& view) : view_(view) {}
    std::string innerHTML() const override { return view_.markup_; }
    void setInnerHTML(const std::string& html) override { view_.setPage(html, false); }
    std::optional<std::string> value() const override { return std::nullopt; }

  private:
    BrowserWidget& view_;
};

// The link last clicked. Only its address is kept apart from the page: its markup is
// part of the body's, so it reads as empty and writing into it changes nothing.
class BrowserWidget::Link : public browserview::Element {
  public:
    explicit Link(BrowserWidget& view) : view_(view) {}
    std::string innerHTML() const override { return {}; }
    void setInnerHTML(const std::string&) override {}
    std::optional<std::string> value() const override { return view_.activeLink_; }

  private:
    BrowserWidget& view_;
};

class BrowserWidget::Image : public browserview::ImageElement {
  public:
    long long width() const override { return size.width(); }
    long long height() const override { return size.height(); }
    QSize size;
};

// ---- ImageObjectHandler

ImageObjectHandler::ImageObjectHandler(BrowserWidget* view) : QObject(view), view_(view) {}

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

// ---- BrowserWidget

BrowserWidget::BrowserWidget(browserview::BrowserView& control, QWidget* parent)
    : QAbstractScrollArea(parent),
      control_(control),
      handler_(new ImageObjectHandler(this)),
      body_(std::make_unique<Body>(*this)),
      link_(std::make_unique<Link>(*this)),
      image_(std::make_unique<Image>()) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pagePalette_.setColor(QPalette::Text, Qt::black);
    pagePalette_.setColor(QPalette::Link, QColor(0, 0, 0xee));
    holdTimer_.setSingleShot(true);
    holdTimer_.setInterval(kHoldMs);
    connect(&holdTimer_, &QTimer::timeout, this, [this] { showCurrent(); });
    current_ = buildPage({});
    shown_ = current_;
    control_.setEngine(this);
}

BrowserWidget::~BrowserWidget() {
    if (control_.engine() == this) {
        control_.setEngine(nullptr);
    }
    // The documents refer to the handler, a child destroyed after this body.
    shown_.reset();
    current_.reset();
}

void BrowserWidget::navigate(const std::string& address) {
    readyState_ = browserview::kReadyStateLoading;
    quint64 navigation = ++navigation_;
    // The context object drops the completion if this view is gone by then.
    QTimer::singleShot(0, this,
                       [this, navigation, address] { completeNavigation(navigation, address); });
}

void BrowserWidget::completeNavigation(quint64 navigation, const std::string& address) {
    if (navigation != navigation_) {
        return;  // a later navigation replaced this one
    }
    if (address == "about:blank") {
        setPage({}, true);
    } else {
        std::string url =
            address.rfind("file://", 0) == 0 ? address : browserview::fileUrl(address);
        setPage("<IMG src=\"" + url + "\">", true);
    }
    readyState_ = browserview::kReadyStateComplete;
    try {
        control_.raiseDocumentComplete(address);
    } catch (...) {
        // A failure ends the program's handler, never the program.
    }
}

browserview::Element& BrowserWidget::activeElement() {
    if (activeLink_) {
        return *link_;
    }
    return *body_;
}

browserview::ImageElement* BrowserWidget::image(int index) {
    if (!current_ || index < 0 || index >= static_cast<int>(current_->images.size())) {
        return nullptr;
    }
    image_->size = naturalOrPlaceholder(current_->images[static_cast<std::size_t>(index)]);
    return image_.get();
}

long long BrowserWidget::bodyScrollHeight() {
    if (!current_) {
        return 0;
    }
    return static_cast<long long>(
        std::ceil(current_->doc->documentLayout()->documentSize().height()));
}

void BrowserWidget::scrollTo(int x, int y) {
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
    current_->scroll = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void BrowserWidget::setBgColor(const std::string& color) {
    bgColor_ = color;
    refresh();
}

std::shared_ptr<Page> BrowserWidget::buildPage(const std::string& markup) {
    auto page = std::make_shared<Page>();
    RenderMarkup render = prepareMarkup(markup);
    render.html = linesAsBlocks(render.html);
    page->images.reserve(render.images.size());
    for (MarkupImage& m : render.images) {
        PageImage image;
        image.path = localPathOfSource(m.source);
        image.markup = std::move(m);
        page->images.push_back(std::move(image));
    }
    for (const std::string& href : render.links) {
        page->links.push_back(linkAddress(href));
    }
    page->doc = std::make_unique<PageDocument>(page.get());
    page->doc->setUndoRedoEnabled(false);
    page->doc->documentLayout()->registerHandler(QTextFormat::ImageObject, handler_);
    page->doc->setTextWidth(std::max(1, viewport()->width()));
    page->doc->setHtml(QString::fromUtf8(render.html.data(), qsizetype(render.html.size())));
    return page;
}

void BrowserWidget::setPage(const std::string& markup, bool navigated) {
    markup_ = markup;
    // The link clicked last is no longer part of the page.
    activeLink_.reset();
    QPoint keep = navigated || !current_ ? QPoint() : current_->scroll;
    current_ = buildPage(markup_);
    current_->scroll = keep;
    updateScrollBars();
    if (!isVisible() || probe(*current_, false)) {
        showCurrent();
        return;
    }
    // Decoding starts from the event loop: the program often rewrites a page it has just
    // been given (an image page gets its size at once), and only the rewrite is worth it.
    scheduleProbe();
    if (!holdTimer_.isActive()) {
        holdTimer_.start();
    }
}

void BrowserWidget::layoutPages() {
    int width = std::max(1, viewport()->width());
    for (Page* page : {current_.get(), shown_.get()}) {
        if (page != nullptr && page->doc->textWidth() != width) {
            page->doc->setTextWidth(width);
        }
    }
}

void BrowserWidget::updateScrollBars() {
    if (layingOut_ || !current_) {
        return;
    }
    layingOut_ = true;
    // A scroll bar that appears or goes narrows or widens the page, which can change its
    // height in turn; a few rounds settle it.
    for (int round = 0; round < 3; ++round) {
        layoutPages();
        QSize vp = viewport()->size();
        QSizeF size = current_->doc->documentLayout()->documentSize();
        QScrollBar* v = verticalScrollBar();
        QScrollBar* h = horizontalScrollBar();
        v->setRange(0, std::max(0, int(std::ceil(size.height())) - vp.height()));
        v->setPageStep(std::max(1, vp.height()));
        v->setSingleStep(20);
        h->setRange(0, std::max(0, int(std::ceil(size.width())) - vp.width()));
        h->setPageStep(std::max(1, vp.width()));
        h->setSingleStep(20);
        h->setValue(current_->scroll.x());
        v->setValue(current_->scroll.y());
        current_->scroll = QPoint(h->value(), v->value());
        if (viewport()->size() == vp) {
            break;
        }
    }
    layingOut_ = false;
}

bool BrowserWidget::probe(Page& page, bool request) {
    if (page.images.empty()) {
        return true;
    }
    // A paint of the page into nothing: the layout calls the handler for exactly the
    // pictures a real paint would draw, which tells what is missing.
    Probe state{&page, request, true};
    probe_ = &state;
    {
        QImage device(4, 4, QImage::Format_ARGB32_Premultiplied);
        device.setDevicePixelRatio(devicePixelRatioF());
        QPainter painter(&device);
        painter.translate(-page.scroll);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(QPointF(page.scroll), QSizeF(viewport()->size()));
        context.palette = pagePalette_;
        page.doc->documentLayout()->draw(&painter, context);
    }
    probe_ = nullptr;
    return state.ready;
}

void BrowserWidget::scheduleProbe() {
    if (probeScheduled_) {
        return;
    }
    probeScheduled_ = true;
    QTimer::singleShot(0, this, [this] { tryShow(); });
}

void BrowserWidget::tryShow() {
    probeScheduled_ = false;
    if (!current_ || current_ == shown_) {
        return;
    }
    if (probe(*current_, true)) {
        showCurrent();
    }
}

void BrowserWidget::showCurrent() {
    holdTimer_.stop();
    shown_ = current_;
    refresh();
}

void BrowserWidget::refresh() {
    lastPaintComplete_ = false;
    viewport()->update();
}

void BrowserWidget::requestDecode(Page& page, const QString& key, const std::string& path,
                                  QSize target) {
    page.wanted.insert(key);
    if (inFlight_.contains(key)) {
        return;
    }
    auto queued = std::find_if(queue_.begin(), queue_.end(),
                               [&](const DecodeRequest& r) { return r.key == key; });
    if (queued != queue_.end()) {
        if (queued != queue_.begin()) {
            DecodeRequest r = std::move(*queued);
            queue_.erase(queued);
            queue_.push_front(std::move(r));
        }
    } else {
        // Newest first: what is asked last is what is on screen now.
        queue_.push_front({key, path, target});
        if (queue_.size() > kMaxQueuedDecodes) {
            queue_.pop_back();
        }
    }
    dispatchDecodes();
}

bool BrowserWidget::wanted(const QString& key) const {
    return (current_ && current_->wanted.contains(key)) || (shown_ && shown_->wanted.contains(key));
}

void BrowserWidget::dispatchDecodes() {
    while (inFlight_.size() < kMaxDecodesInFlight && !queue_.empty()) {
        DecodeRequest r = std::move(queue_.front());
        queue_.pop_front();
        if (!wanted(r.key)) {
            continue;
        }
        inFlight_.insert(r.key);
        // The watcher is a child of this view: destroyed with it, it reports nothing, and
        // the decode's result is simply dropped.
        auto* watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key = r.key] {
            QImage picture = watcher->future().result();
            watcher->deleteLater();
            pictureDecoded(key, picture);
        });
        watcher->setFuture(QtConcurrent::run(&decodePool(), &decodePicture, r.path, r.target));
    }
}

void BrowserWidget::pictureDecoded(const QString& key, const QImage& picture) {
    inFlight_.remove(key);
    if (!picture.isNull()) {
        PictureCache::instance().insert(key, picture);
    }
    for (Page* page : {current_.get(), shown_.get()}) {
        if (page != nullptr && page->wanted.contains(key)) {
            if (picture.isNull()) {
                page->failed.insert(key);
            } else {
                page->pictures.insert(key, picture);
            }
        }
    }
    if (current_ != shown_) {
        scheduleProbe();
    } else {
        refresh();
    }
    dispatchDecodes();
}

QSize BrowserWidget::naturalOrPlaceholder(PageImage& image) {
    if (!image.naturalRead) {
        image.naturalRead = true;
        if (image.path) {
            image.natural = readNaturalSize(*image.path);
        }
    }
    return image.natural.value_or(QSize(kPlaceholderWidth, kPlaceholderHeight));
}

QSizeF BrowserWidget::objectSize(QTextDocument* doc, const QTextFormat& format) {
    auto* pageDoc = dynamic_cast<PageDocument*>(doc);
    int index = indexAfterPrefix(format.toImageFormat().name(), kImageNamePrefix);
    if (pageDoc == nullptr || index < 0 ||
        index >= static_cast<int>(pageDoc->page->images.size())) {
        return QSizeF(kPlaceholderWidth, kPlaceholderHeight);
    }
    PageImage& image = pageDoc->page->images[static_cast<std::size_t>(index)];
    const auto& w = image.markup.width;
    const auto& h = image.markup.height;
    if (w && h) {
        return QSizeF(*w, *h);
    }
    QSize natural = naturalOrPlaceholder(image);
    // One side given: the other keeps the picture's proportion, as in browsers.
    if (w) {
        return QSizeF(*w, std::round(double(*w) * natural.height() / natural.width()));
    }
    if (h) {
        return QSizeF(std::round(double(*h) * natural.width() / natural.height()), *h);
    }
    return QSizeF(natural);
}

void BrowserWidget::drawPicture(QPainter* painter, const QRectF& rect, QTextDocument* doc,
                                const QTextFormat& format) {
    auto* pageDoc = dynamic_cast<PageDocument*>(doc);
    if (pageDoc == nullptr || rect.width() < 0.5 || rect.height() < 0.5) {
        return;
    }
    Page& page = *pageDoc->page;
    bool probing = probe_ != nullptr && probe_->page == &page;
    int index = indexAfterPrefix(format.toImageFormat().name(), kImageNamePrefix);
    const PageImage* image = index >= 0 && index < static_cast<int>(page.images.size())
                                 ? &page.images[static_cast<std::size_t>(index)]
                                 : nullptr;
    if (image == nullptr || !image->path) {
        if (!probing) {
            drawPlaceholder(painter, rect);
        }
        return;
    }
    qreal ratio = painter->device()->devicePixelRatioF();
    QSize target(std::max(1, int(std::lround(rect.width() * ratio))),
                 std::max(1, int(std::lround(rect.height() * ratio))));
    QString key = pictureKey(*image->path, target);
    if (page.failed.contains(key)) {
        if (!probing) {
            drawPlaceholder(painter, rect);
        }
        return;
    }
    QImage picture = page.pictures.value(key);
    if (picture.isNull()) {
        picture = PictureCache::instance().find(key);
        if (!picture.isNull()) {
            page.pictures.insert(key, picture);
        }
    }
    if (picture.isNull()) {
        if (probing) {
            probe_->ready = false;
            if (probe_->request) {
                requestDecode(page, key, *image->path, target);
            }
        } else {
            requestDecode(page, key, *image->path, target);
            drawLoading(painter, rect);
            paintMissed_ = true;
        }
        return;
    }
    if (probing) {
        return;
    }
    painter->save();
    if (picture.size() != target) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
    }
    painter->drawImage(rect, picture);
    painter->restore();
}

void BrowserWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    QColor background(QString::fromStdString(bgColor_));
    painter.fillRect(event->rect(), background.isValid() ? background : QColor(Qt::white));
    if (!shown_) {
        return;
    }
    paintMissed_ = false;
    painter.translate(-shown_->scroll);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(event->rect().translated(shown_->scroll));
    context.palette = pagePalette_;
    shown_->doc->documentLayout()->draw(&painter, context);
    lastPaintComplete_ = !paintMissed_;
    if (shown_ == current_ && lastPaintComplete_) {
        emit picturesPainted();
    }
}

void BrowserWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    lastPaintComplete_ = false;
    if (current_ != shown_) {
        scheduleProbe();
    }
}

void BrowserWidget::scrollContentsBy(int, int) {
    if (!current_) {
        return;
    }
    current_->scroll = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    if (current_ == shown_) {
        refresh();
    } else {
        scheduleProbe();
    }
}

void BrowserWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
    }
    event->accept();
}

void BrowserWidget::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !pressed_) {
        return;
    }
    pressed_ = false;
    activeLink_ =
        shown_ ? linkAt(*shown_, event->position() + QPointF(shown_->scroll)) : std::nullopt;
    if (onclick) {
        try {
            // The answer only says whether to follow a link; the view never does.
            (void)onclick();
        } catch (...) {
            // A failure ends the program's handler, never the program.
        }
    }
}

std::optional<std::string> BrowserWidget::linkAt(const Page& page, QPointF pos) const {
    if (page.links.empty()) {
        return std::nullopt;
    }
    int cursor = page.doc->documentLayout()->hitTest(pos, Qt::FuzzyHit);
    if (cursor < 0) {
        return std::nullopt;
    }
    // The nearest cursor position lies before or after the character under the point;
    // the character (a picture or a letter) must really cover the point.
    for (int at : {cursor, cursor - 1}) {
        if (at < 0) {
            continue;
        }
        QTextBlock block = page.doc->findBlock(at);
        int offset = at - block.position();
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
        QRectF cell(std::min(x1, x2), origin.y() + line.y(), std::abs(x2 - x1), line.height());
        if (!cell.contains(pos)) {
            continue;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            if (fragment.contains(at)) {
                int link = indexAfterPrefix(fragment.charFormat().anchorHref(), kLinkPrefix);
                if (link >= 0 && link < static_cast<int>(page.links.size())) {
                    return page.links[static_cast<std::size_t>(link)];
                }
                break;
            }
        }
    }
    return std::nullopt;
}

QWidget* createBrowserView(browserview::BrowserView& control, QWidget* parent) {
    return new BrowserWidget(control, parent);
}

}  // namespace qtui
