#include "qt/browser/browser_widget.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

#include "browserview/file_url.h"
#include "qt/browser/decode_sizing.h"
#include "qt/browser/line_blocks.h"
#include "qt/browser/page_markup.h"
#include "qt/browser/picture_store.h"
#include "qt/browser/qt_browser_view.h"

namespace qtui {

namespace {

constexpr int kMaxDecodesInFlight = 6;
// Requests beyond this are the oldest ones, for places scrolled past; a later paint asks
// again for what is still in view.
constexpr std::size_t kMaxQueuedDecodes = 64;
// The longest the previous page stays on screen while the new one's pictures decode.
constexpr int kHoldMs = 3000;
constexpr const char* kDefaultBackground = "#ffffff";

// The views whose picture is on its way (navigated to, not painted yet), and all views,
// which are told when none is any more.
int picturesOnTheirWay = 0;
QSet<BrowserWidget*> allViews;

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
    int index = name.mid(p.size()).toInt(&ok);
    return ok ? index : -1;
}

}  // namespace

// What the pages know of one source file. Pages made from one another share it: a page
// the program rewrites (sizing the picture, say) keeps what was read for the page before,
// even a placeholder for a header that came too late, and a navigation reads the file
// afresh.
struct SourceInfo {
    enum class State { Unknown, Reading, Known, Unreadable };
    explicit SourceInfo(std::string p) : path(std::move(p)) {}
    std::string path;
    State state = State::Unknown;
    std::optional<PictureSource> source;  // when Known
};

struct PageImage {
    MarkupImage markup;
    std::shared_ptr<SourceInfo> info;  // null when the source names no local file
    bool sized() const { return markup.width && markup.height; }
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

// A picture a page draws, or a part of one: where it lies in the drawn picture.
struct Drawn {
    QImage image;
    QRectF covers;     // in the drawn picture's device pixels
    QByteArray whole;  // the key of the whole picture at this size, parts included
    std::shared_ptr<const Animation> animation;  // its frames, when it moves
};

struct Page {
    std::unique_ptr<PageDocument> doc;
    std::vector<PageImage> images;
    std::vector<std::string> links;  // each link's address
    // What the last paint drew, and what arrived for the next: held here too, so a
    // picture the cache lets go still shows, and what scrolled away is let go.
    QHash<QByteArray, Drawn> held;
    QHash<QByteArray, Drawn> previous;  // during a paint: what the last one drew
    QSet<QByteArray> failed;
    QSet<QByteArray> wanted;
    QPoint scroll;
    bool ahead = false;  // a forecast page, never shown: only planned from
    // The markup the document is made from when it is first needed: a view that is not
    // shown (the strip, hidden) lays nothing out, however large its page.
    QString html;
    bool built = false;
};

namespace {

QTextDocument& content(Page& page) {
    if (!page.built) {
        page.built = true;
        page.doc->setHtml(page.html);
        page.html.clear();
    }
    return *page.doc;
}

}  // namespace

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

BrowserWidget::BrowserWidget(browserview::BrowserView& control, QWidget* parent,
                             PicturePipeline& pictures)
    : QAbstractScrollArea(parent),
      control_(control),
      pictures_(pictures),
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
    yieldTimer_.setSingleShot(true);
    yieldTimer_.setInterval(kYieldAtMostMs);
    connect(&yieldTimer_, &QTimer::timeout, this, [this] { yieldOver(); });
    allViews.insert(this);
    connect(&pictures_.jobs(), &PictureJobs::roomFreed, this, [this] { dispatchDecodes(); });
    connect(&pictures_.jobs(), &PictureJobs::firstPictureDecoded, this, [this] {
        if (current_ != shown_) {
            scheduleProbe();
        } else {
            refresh();
        }
    });
    animationTimer_.setSingleShot(true);
    connect(&animationTimer_, &QTimer::timeout, this, [this] { viewport()->update(); });
    current_ = buildPage({}, true);
    shown_ = current_;
    // The hand shows over a page that can be dragged, whatever made it larger or smaller.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateHandCursor(); });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateHandCursor(); });
    control_.setEngine(this);
}

BrowserWidget::~BrowserWidget() {
    setPictureOnItsWay(false);
    allViews.remove(this);
    if (control_.engine() == this) {
        control_.setEngine(nullptr);
    }
    // The documents refer to the handler, a child destroyed after this body.
    ahead_.clear();
    arriving_.reset();
    shown_.reset();
    current_.reset();
}

bool BrowserWidget::inView() const {
    return isVisibleTo(window());
}

void BrowserWidget::settleGeometry() {
    // A widget not shown yet gets its resize event only when shown: until then its
    // viewport keeps the size it was made with. Pages laid out and decoded for a window
    // about to appear need the real one.
    if (testAttribute(Qt::WA_PendingResizeEvent)) {
        setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent event(size(), QSize());
        QCoreApplication::sendEvent(this, &event);
    }
}

void BrowserWidget::navigate(const std::string& address) {
    pictureNavigation_ = address != "about:blank";
    navigatingTo_ = address;
    if (arriving_ && arriving_->path != address) {
        arriving_.reset();
    }
    readyState_ = browserview::kReadyStateLoading;
    quint64 navigation = ++navigation_;
    // A navigation still waiting for its headers is replaced: only the latest completes.
    completing_.reset();
    putOff_.reset();
    setPictureOnItsWay(pictureNavigation_ && inView());
    // The context object drops the start if this view is gone by then.
    QTimer::singleShot(0, this,
                       [this, navigation, address] { startNavigation(navigation, address); });
}

void BrowserWidget::setPictureOnItsWay(bool on) {
    if (on == pictureOnItsWay_) {
        return;
    }
    pictureOnItsWay_ = on;
    picturesOnTheirWay += on ? 1 : -1;
    if (picturesOnTheirWay == 0) {
        for (BrowserWidget* view : allViews) {
            if (view->putOff_) {
                // From the event loop: this runs inside a paint, or a navigation.
                QTimer::singleShot(0, view, [view] { view->yieldOver(); });
            }
        }
    }
}

void BrowserWidget::yieldOver() {
    yieldTimer_.stop();
    if (putOff_) {
        auto [navigation, address] = std::move(*putOff_);
        putOff_.reset();
        startNavigation(navigation, address, true);
    }
}

PictureJobs::Priority BrowserWidget::priority() const {
    return pictureNavigation_ ? PictureJobs::Priority::Shown : PictureJobs::Priority::Other;
}

void BrowserWidget::startNavigation(quint64 navigation, const std::string& address, bool waited) {
    if (navigation != navigation_) {
        return;  // a later navigation replaced this one
    }
    // Another view's picture on its way goes first: this page (the strip's thousands of
    // thumbnails, laid out by its completion) waits until that one is painted, or a
    // second at most.
    if (!waited && !pictureOnItsWay_ && picturesOnTheirWay > 0) {
        putOff_.emplace(navigation, address);
        if (!yieldTimer_.isActive()) {
            yieldTimer_.start();
        }
        return;
    }
    // A page loaded afresh has the default background, whatever the last one was given.
    bgColor_ = kDefaultBackground;
    setPage(address == "about:blank" ? std::string() : navigationMarkup(address), true);
    completing_ = address;
    if (!waitsForHeaders(*current_)) {
        finishNavigation();
    }
}

void BrowserWidget::finishNavigation() {
    if (!completing_) {
        return;
    }
    std::string address = std::move(*completing_);
    completing_.reset();
    readyState_ = browserview::kReadyStateComplete;
    try {
        control_.raiseDocumentComplete(address);
    } catch (...) {
        // A failure ends the program's handler, never the program.
    }
}

bool BrowserWidget::waitsForHeaders(const Page& page) const {
    for (const PageImage& image : page.images) {
        if (image.info && !image.sized() &&
            (image.info->state == SourceInfo::State::Reading ||
             image.info->state == SourceInfo::State::Unknown)) {
            return true;
        }
    }
    return false;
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
        std::ceil(content(*current_).documentLayout()->documentSize().height()));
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

std::shared_ptr<Page> BrowserWidget::buildPage(const std::string& markup, bool navigated) {
    auto page = std::make_shared<Page>();
    // What the pages in use know of their sources, for a page the program rewrites.
    QHash<QByteArray, std::shared_ptr<SourceInfo>> known;
    if (!navigated) {
        for (Page* old : {current_.get(), shown_.get()}) {
            if (old == nullptr) {
                continue;
            }
            for (const PageImage& image : old->images) {
                if (image.info) {
                    QByteArray path = QByteArray::fromStdString(image.info->path);
                    if (!known.contains(path)) {
                        known.insert(path, image.info);
                    }
                }
            }
        }
    }
    QHash<QByteArray, std::shared_ptr<SourceInfo>> fresh;
    RenderMarkup render = prepareMarkup(markup);
    render.html = linesAsBlocks(render.html);
    page->images.reserve(render.images.size());
    for (MarkupImage& m : render.images) {
        PageImage image;
        if (std::optional<std::string> path = localPathOfSource(m.source)) {
            QByteArray key = QByteArray::fromStdString(*path);
            std::shared_ptr<SourceInfo> info = known.value(key);
            if (!info) {
                info = fresh.value(key);
            }
            if (!info) {
                info = std::make_shared<SourceInfo>(*path);
                fresh.insert(key, info);
            }
            image.info = std::move(info);
        }
        image.markup = std::move(m);
        page->images.push_back(std::move(image));
    }
    for (const std::string& href : render.links) {
        page->links.push_back(linkAddress(href));
    }
    // Headers the layout needs are asked for before it asks.
    for (PageImage& image : page->images) {
        if (image.info && !image.sized()) {
            readHeader(image.info);
        }
    }
    page->doc = std::make_unique<PageDocument>(page.get());
    page->doc->setUndoRedoEnabled(false);
    page->doc->documentLayout()->registerHandler(QTextFormat::ImageObject, handler_);
    page->doc->setTextWidth(std::max(1, viewport()->width()));
    page->html = QString::fromUtf8(render.html.data(), qsizetype(render.html.size()));
    return page;
}

void BrowserWidget::setPage(const std::string& markup, bool navigated) {
    if (inView()) {
        settleGeometry();
    }
    markup_ = markup;
    // The link clicked last is no longer part of the page.
    activeLink_.reset();
    QPoint keep = navigated || !current_ ? QPoint() : current_->scroll;
    current_ = buildPage(markup_, navigated);
    current_->scroll = keep;
    // A new picture's page has no size until its header is read: laid out before, the
    // scroll bars would go and come back, repainted each time, while the page on screen
    // stays the same. They follow it once its size is known.
    if (!inView()) {
        // Laid out when shown, or when the document is asked what needs it.
        showCurrent();
        return;
    }
    if (!navigated || !waitsForHeaders(*current_)) {
        updateScrollBars();
    }
    if (probe(*current_, false)) {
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
        QSizeF size = content(*current_).documentLayout()->documentSize();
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

bool BrowserWidget::probe(Page& page, bool request, Ahead* ahead, QSize viewportSize) {
    if (page.images.empty()) {
        return true;
    }
    // A paint of the page into nothing: the layout calls the handler for exactly the
    // pictures a real paint would draw, which tells what is missing.
    Probe state{&page, request, true, ahead};
    probe_ = &state;
    {
        QImage device(4, 4, QImage::Format_ARGB32_Premultiplied);
        device.setDevicePixelRatio(devicePixelRatioF());
        QPainter painter(&device);
        painter.translate(-page.scroll);
        QAbstractTextDocumentLayout::PaintContext context;
        visible_ = QRectF(QPointF(page.scroll),
                          QSizeF(viewportSize.isEmpty() ? viewport()->size() : viewportSize));
        context.clip = visible_;
        context.palette = pagePalette_;
        content(page).documentLayout()->draw(&painter, context);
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
    } else if (aheadWaits_) {
        scheduleAhead();
    }
}

void BrowserWidget::showCurrent() {
    holdTimer_.stop();
    shown_ = current_;
    refresh();
    // The page holds what was prepared for it now.
    if (arriving_ && std::any_of(arriving_->decodes.begin(), arriving_->decodes.end(),
                                 [&](const Queued& q) { return shown_->held.contains(q.key); })) {
        arriving_.reset();
    }
    if (!inView() && readyState_ == browserview::kReadyStateComplete) {
        setPictureOnItsWay(false);  // no paint to wait for
    }
    if (!firstPictureReady_ && pictureNavigation_ && !shown_->images.empty()) {
        firstPictureReady_ = true;
        pictures_.jobs().firstPictureArrived();
        emit firstPictureReady();
    }
}

void BrowserWidget::refresh() {
    lastPaintComplete_ = false;
    viewport()->update();
}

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
    for (const Ahead& a : ahead_) {
        if (a.info == info) {
            aheadHeaderReading_ = false;
            scheduleAhead();
        }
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
           (shown_ && shown_->wanted.contains(key)) || aheadWanted_.contains(key);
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
            aheadQueue_.clear();
            aheadWanted_.clear();
            arriving_.reset();
            for (Ahead& a : ahead_) {
                a.planned = false;
                a.decodes.clear();
            }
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
    while (queue_.empty() && inFlight_.size() + 1 < kMaxDecodesInFlight && !aheadQueue_.empty()) {
        Queued& q = aheadQueue_.front();
        if (!aheadWanted_.contains(q.key) || inFlight_.contains(q.key) || !q.info->source ||
            pictures_.cache().contains(q.key)) {
            aheadQueue_.pop_front();
            continue;
        }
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
        aheadQueue_.pop_front();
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
    if (aheadWanted_.remove(key)) {
        for (Ahead& a : ahead_) {
            if (a.info != info) {
                continue;
            }
            if (changed) {
                a.planned = false;  // planned for the file as it was
            } else if (!usable) {
                a.skipped = true;  // its page will show the placeholder: nothing to prepare
            }
        }
        scheduleAhead();
    }
    if (current_ != shown_) {
        scheduleProbe();
    } else {
        refresh();
    }
    dispatchDecodes();
}

// ---- pictures ahead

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

QList<QByteArray> BrowserWidget::drawnKeys() const {
    return shown_ ? shown_->held.keys() : QList<QByteArray>();
}

QSize BrowserWidget::naturalOrPlaceholder(const PageImage& image) {
    if (image.info) {
        if (image.info->state == SourceInfo::State::Unknown) {
            readHeader(image.info);
        }
        if (image.info->state == SourceInfo::State::Known && image.info->source) {
            return image.info->source->shown;
        }
    }
    return QSize(kPlaceholderWidth, kPlaceholderHeight);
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
    // One side given: the other keeps the picture's proportion, as in browsers; both
    // sides stay within what the markup itself may ask for.
    auto bound = [](double v) { return std::clamp(std::round(v), 0.0, double(kMaxPictureSide)); };
    if (w) {
        return QSizeF(*w, bound(double(*w) * natural.height() / natural.width()));
    }
    if (h) {
        return QSizeF(bound(double(*h) * natural.width() / natural.height()), *h);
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
    switch (info->state) {
        case SourceInfo::State::Unknown:
            if (!probing || probe_->request) {
                readHeader(info);
            }
            missing();
            return;
        case SourceInfo::State::Reading:
            missing();
            return;
        case SourceInfo::State::Unreadable:
            placeholder();
            return;
        case SourceInfo::State::Known:
            break;
    }
    const PictureSource& source = *info->source;
    qreal ratio = painter->device()->devicePixelRatioF();
    const QSize target = drawnTarget(rect.size(), ratio);
    const QRectF seen = visible_.intersected(rect).translated(-rect.topLeft());
    const double sx = target.width() / rect.width();
    const double sy = target.height() / rect.height();
    std::optional<QRect> sized = decodeRegion(
        target, {seen.left() * sx, seen.top() * sy, seen.right() * sx, seen.bottom() * sy});
    if (!sized) {
        return;
    }
    const QRect region = *sized;
    QByteArray whole = pictureKey(info->path, source.identity, target, QRect());
    QByteArray key =
        region.isEmpty() ? whole : pictureKey(info->path, source.identity, target, region);
    if (probing && probe_->ahead != nullptr) {
        DecodePlan plan = planDecode(source, {info->path, target, region});
        if (plan.possible) {
            probe_->ahead->decodes.push_back({key, {info->path, target, region}, info});
            probe_->ahead->bytes += 4LL * plan.scaled.width() * plan.scaled.height();
        }
        return;
    }
    if (page.failed.contains(key)) {
        placeholder();
        return;
    }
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
        if (shownImage->size() != to.size().toSize() * ratio) {
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
        }
        painter->drawImage(to, *shownImage);
        painter->restore();
    };
    std::optional<Drawn> found;
    if (auto it = page.held.find(key); it != page.held.end()) {
        found = *it;
    } else if (auto prev = page.previous.find(key); prev != page.previous.end()) {
        found = *prev;
    } else if (QImage cached = pictures_.cache().find(key); !cached.isNull()) {
        DecodePlan plan = planDecode(source, {info->path, target, region});
        found = Drawn{cached, plan.covers, whole, animations_.animation(key)};
    } else if (auto part =
                   region.isEmpty() ? std::nullopt : pictures_.cache().findPart(whole, region)) {
        // A larger part decoded before covers this one (the first picture, decoded while
        // the window was built).
        DecodePlan plan = planDecode(source, {info->path, target, part->second});
        found = Drawn{part->first, plan.covers, whole, nullptr};
    }
    if (found) {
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
    paintMissed_ = true;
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
    // The whole view, whatever part is repainted: what is drawn is what the page holds.
    visible_ = QRectF(QPointF(shown_->scroll), QSizeF(viewport()->size()));
    context.clip = visible_;
    context.palette = pagePalette_;
    shown_->previous = std::move(shown_->held);
    shown_->held.clear();
    animations_.startPaint();
    content(*shown_).documentLayout()->draw(&painter, context);
    shown_->previous.clear();
    // An animated picture in view is painted again when its next frame is due; the
    // frames of those no page holds any more are let go.
    if (std::optional<qint64> next = animations_.nextChangeMs()) {
        animationTimer_.start(int(std::clamp<qint64>(*next, 1, 60000)));
    }
    QSet<QByteArray> ahead;
    for (const Ahead& a : ahead_) {
        for (const Queued& q : a.decodes) {
            ahead.insert(q.key);
        }
    }
    if (arriving_) {
        for (const Queued& q : arriving_->decodes) {
            ahead.insert(q.key);
        }
    }
    animations_.keepOnly([&](const QByteArray& key) {
        return shown_->held.contains(key) || ahead.contains(key) ||
               (current_ && (current_->held.contains(key) || current_->wanted.contains(key)));
    });
    lastPaintComplete_ = !paintMissed_;
    if (shown_ == current_ && lastPaintComplete_ &&
        readyState_ == browserview::kReadyStateComplete) {
        setPictureOnItsWay(false);
    }
    if (shown_ == current_ && lastPaintComplete_) {
        if (!pictureShown_ && !shown_->images.empty()) {
            pictureShown_ = true;
            scheduleAhead();
        } else if (aheadWaits_) {
            scheduleAhead();
        }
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
    // The parts of large pictures on screen depend on the view's size.
    for (Ahead& a : ahead_) {
        a.planned = false;
    }
    if (!ahead_.empty()) {
        scheduleAhead();
    }
}

void BrowserWidget::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // What was written while hidden is laid out now.
    updateScrollBars();
    refresh();
    if (!ahead_.empty()) {
        scheduleAhead();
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
        dragging_ = false;
        pressAt_ = event->position().toPoint();
    }
    event->accept();
}

void BrowserWidget::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!pressed_ || !(event->buttons() & Qt::LeftButton) || !control_.pansByDrag()) {
        return;
    }
    const QPoint at = event->position().toPoint();
    if (!dragging_) {
        // A hand that shakes a little while clicking still clicks.
        if ((at - pressAt_).manhattanLength() < QApplication::startDragDistance()) {
            return;
        }
        dragging_ = true;
        // The page follows the pointer from where it was grabbed.
        dragAt_ = pressAt_;
        updateHandCursor();
    }
    const QPoint moved = at - dragAt_;
    dragAt_ = at;
    // Step by step rather than from the press: a page that changes under the drag (the
    // show moves on) is dragged on from where it is, not thrown to where the old one was.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - moved.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - moved.y());
}

void BrowserWidget::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !pressed_) {
        return;
    }
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        updateHandCursor();
        return;
    }
    if (shown_) {
        content(*shown_);
    }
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

bool BrowserWidget::pannable() const {
    return control_.pansByDrag() &&
           (horizontalScrollBar()->maximum() > 0 || verticalScrollBar()->maximum() > 0);
}

void BrowserWidget::updateHandCursor() {
    HandCursor wanted = HandCursor::None;
    if (pannable()) {
        wanted = dragging_ ? HandCursor::Closed : HandCursor::Open;
    }
    if (wanted == handCursor_) {
        return;
    }
    handCursor_ = wanted;
    switch (wanted) {
        case HandCursor::None:
            viewport()->unsetCursor();
            break;
        case HandCursor::Open:
            viewport()->setCursor(Qt::OpenHandCursor);
            break;
        case HandCursor::Closed:
            viewport()->setCursor(Qt::ClosedHandCursor);
            break;
    }
}

void BrowserWidget::wheelEvent(QWheelEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if ((modifiers & Qt::ControlModifier) && control_.onZoom) {
        event->accept();
        zoomByWheel(*event);
        return;
    }
    zoomTurn_ = 0;
    if (modifiers & Qt::ShiftModifier) {
        scrollSideways(*event);
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void BrowserWidget::zoomByWheel(const QWheelEvent& event) {
    // One step per notch (120), whether the turn comes in one event or, from a touchpad,
    // in many small ones. The zoom follows the wheel itself, not the desktop's choice of
    // scrolling direction.
    long long turn = event.angleDelta().y();
    if (event.inverted()) {
        turn = -turn;
    }
    if (turn == 0) {
        return;
    }
    // Turning back starts afresh: what was turned the other way is no step.
    if ((zoomTurn_ > 0) != (turn > 0)) {
        zoomTurn_ = 0;
    }
    constexpr int kNotch = 120;
    // However large a turn one event reports, it makes a few steps, not thousands.
    constexpr long long kMostTurn = 10LL * kNotch;
    zoomTurn_ = int(std::clamp(zoomTurn_ + turn, -kMostTurn, kMostTurn));
    const int steps = zoomTurn_ / kNotch;
    zoomTurn_ -= steps * kNotch;
    if (steps == 0) {
        return;
    }
    try {
        control_.raiseZoom(steps);
    } catch (...) {
        // A failure ends the program's handler, never the program.
    }
}

void BrowserWidget::scrollSideways(QWheelEvent& event) {
    // The wheel's turn goes to the horizontal scroll bar, without the Shift that would
    // make it scroll a page at a time; a wheel that already turns sideways stays so.
    const QPoint angle = event.angleDelta();
    const bool turnsSideways = std::llabs(angle.x()) > std::llabs(angle.y());
    auto along = [turnsSideways](QPoint p) {
        return turnsSideways ? QPoint(p.x(), 0) : QPoint(0, p.y());
    };
    QWheelEvent sideways(event.position(), event.globalPosition(), along(event.pixelDelta()),
                         along(angle), event.buttons(), event.modifiers() & ~Qt::ShiftModifier,
                         event.phase(), event.inverted(), event.source(), event.pointingDevice());
    QCoreApplication::sendEvent(horizontalScrollBar(), &sideways);
    event.setAccepted(sideways.isAccepted());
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

QWidget* createBrowserView(browserview::BrowserView& control, QWidget* parent,
                           PicturePipeline& pictures) {
    return new BrowserWidget(control, parent, pictures);
}

}  // namespace qtui
