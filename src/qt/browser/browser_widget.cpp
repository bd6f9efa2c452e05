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
#include "qt/browser/browser_page.h"
#include "qt/browser/page_markup.h"
#include "qt/browser/picture_store.h"
#include "qt/browser/qt_browser_view.h"

namespace qtui {

namespace {

// The longest the previous page stays on screen while the new one's pictures decode.
constexpr int kHoldMs = 3000;
constexpr const char* kDefaultBackground = "#ffffff";

}  // namespace

class BrowserWidget::Body : public browserview::Element {
  public:
    explicit Body(BrowserWidget& view) : view_(view) {}
    std::string innerHTML() const override { return *view_.markup_; }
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

// ---- BrowserWidget

BrowserWidget::BrowserWidget(browserview::BrowserView& control, QWidget* parent,
                             PicturePipeline& pictures)
    : QAbstractScrollArea(parent),
      control_(control),
      pictures_(pictures),
      handler_(new ImageObjectHandler(this)),
      body_(std::make_unique<Body>(*this)),
      link_(std::make_unique<Link>(*this)),
      image_(std::make_unique<Image>()),
      decodes_(pictures, *this) {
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
    connect(&pictures_.jobs(), &PictureJobs::noPictureOnItsWay, this, [this] {
        if (putOff_) {
            // From the event loop: this runs inside a paint, or a navigation. A timer,
            // not an event posted at once: the input and the timers waiting since the
            // picture's paint go before this page, which can be the strip's thousands.
            // Another picture may be on its way by then, and goes first too.
            QTimer::singleShot(1, Qt::PreciseTimer, this, [this] {
                if (!pictures_.jobs().picturesOnTheirWay()) {
                    yieldOver();
                }
            });
        }
    });
    connect(&pictures_.jobs(), &PictureJobs::firstPictureDecoded, this, [this] {
        if (current_ != shown_) {
            scheduleProbe();
        } else {
            refresh();
        }
    });
    animationTimer_.setSingleShot(true);
    connect(&animationTimer_, &QTimer::timeout, this, [this] { viewport()->update(); });
    current_ = buildPage(markup_, true);
    shown_ = current_;
    decodes_.setPages(current_->id, shown_->id);
    // The hand shows over a page that can be dragged, whatever made it larger or smaller.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateHandCursor(); });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateHandCursor(); });
    control_.setEngine(this);
}

BrowserWidget::~BrowserWidget() {
    setPictureOnItsWay(false);
    pictures_.jobs().viewGone(this);
    if (control_.engine() == this) {
        control_.setEngine(nullptr);
    }
    // The documents refer to the handler, a child destroyed after this body.
    ahead_.clear();
    shown_.reset();
    current_.reset();
    spare_.clear();
}

void BrowserWidget::noteAwaiting() {
    pictures_.jobs().viewAwaitsFirstPicture(this, awaitingFirstPicture());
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
    noteAwaiting();
    ahead_.navigating(address);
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
    pictures_.jobs().pictureOnItsWay(on);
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
    if (!waited && !pictureOnItsWay_ && pictures_.jobs().picturesOnTheirWay()) {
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
            (image.info->state == PictureState::ReadingHeader ||
             image.info->state == PictureState::Unknown)) {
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
    current_->pieces.fillPicture(static_cast<std::size_t>(index));
    image_->size = naturalOrPlaceholder(current_->images[static_cast<std::size_t>(index)]);
    return image_.get();
}

long long BrowserWidget::bodyScrollHeight() {
    if (!current_) {
        return 0;
    }
    return static_cast<long long>(std::ceil(current_->pieces.size().height()));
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

std::shared_ptr<Page> BrowserWidget::buildPage(std::shared_ptr<const std::string> markup,
                                               bool navigated) {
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
    page->known = std::move(known);
    Page* raw = page.get();
    const std::size_t pictures = page->pieces.build(
        std::move(markup), raw, handler_, std::max(1, viewport()->width()), &spare_,
        [this, raw](std::vector<MarkupImage>& images, std::size_t first) {
            fillPictures(*raw, images, first);
        });
    page->images.resize(std::max(page->images.size(), pictures));
    if (page->pieces.count() == 1) {
        page->known.clear();  // every picture is filled in already
    }
    return page;
}

void BrowserWidget::setPage(const std::string& markup, bool navigated) {
    if (inView()) {
        settleGeometry();
    }
    markup_ = std::make_shared<const std::string>(markup);
    // The link clicked last is no longer part of the page.
    activeLink_.reset();
    QPoint keep = navigated || !current_ ? QPoint() : current_->scroll;
    std::shared_ptr<Page> page = buildPage(markup_, navigated);
    page->scroll = keep;
    std::swap(current_, page);
    decodes_.setPages(current_->id, shown_->id);
    letGo(std::move(page));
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
        if (page != nullptr) {
            page->pieces.setTextWidth(width);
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
        QSizeF size = current_->pieces.size();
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
    const QSize size = viewportSize.isEmpty() ? viewport()->size() : viewportSize;
    layOutNear(page, size, false, false);
    probe_ = &state;
    {
        QImage device(4, 4, QImage::Format_ARGB32_Premultiplied);
        device.setDevicePixelRatio(devicePixelRatioF());
        QPainter painter(&device);
        painter.translate(-page.scroll);
        QAbstractTextDocumentLayout::PaintContext context;
        visible_ = QRectF(QPointF(page.scroll), QSizeF(size));
        context.clip = visible_;
        context.palette = pagePalette_;
        page.pieces.draw(&painter, context, [this](const QRectF& part) { visible_ = part; });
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
    std::shared_ptr<Page> previous = std::move(shown_);
    shown_ = current_;
    decodes_.setPages(current_->id, shown_->id);
    letGo(std::move(previous));
    refresh();
    // The page holds what was prepared for it now.
    ahead_.shown(shown_->held);
    if (!inView() && readyState_ == browserview::kReadyStateComplete) {
        setPictureOnItsWay(false);  // no paint to wait for
    }
    if (!firstPictureReady_ && pictureNavigation_ && !shown_->images.empty()) {
        firstPictureReady_ = true;
        pictures_.jobs().firstPictureArrived();
        noteAwaiting();
    }
}

void BrowserWidget::refresh() {
    lastPaintComplete_ = false;
    viewport()->update();
}

QList<QByteArray> BrowserWidget::drawnKeys() const {
    return shown_ ? shown_->held.keys() : QList<QByteArray>();
}

void BrowserWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    QColor background(QString::fromStdString(bgColor_));
    painter.fillRect(event->rect(), background.isValid() ? background : QColor(Qt::white));
    if (!shown_) {
        return;
    }
    paintMissed_ = false;
    layOutNear(*shown_, viewport()->size(), true, false);
    painter.translate(-shown_->scroll);
    QAbstractTextDocumentLayout::PaintContext context;
    // The whole view, whatever part is repainted: what is drawn is what the page holds.
    visible_ = QRectF(QPointF(shown_->scroll), QSizeF(viewport()->size()));
    context.clip = visible_;
    context.palette = pagePalette_;
    shown_->previous = std::move(shown_->held);
    shown_->held.clear();
    animations_.startPaint();
    shown_->pieces.draw(&painter, context, [this](const QRectF& part) { visible_ = part; });
    shown_->previous.clear();
    // An animated picture in view is painted again when its next frame is due; the
    // frames of those no page holds any more are let go.
    if (std::optional<qint64> next = animations_.nextChangeMs()) {
        animationTimer_.start(int(std::clamp<qint64>(*next, 1, 60000)));
    }
    const QSet<QByteArray> ahead = ahead_.keys();
    animations_.keepOnly([&](const QByteArray& key) {
        return shown_->held.contains(key) || ahead.contains(key) ||
               (current_ && (current_->held.contains(key) || decodes_.wantedBy(current_->id, key)));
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
    ahead_.replanAll();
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
    // The lines coming into view are laid out now, not in the paint: the scroll bars
    // take the heights they find before anyone moves them again.
    if (!layingOut_ && inView()) {
        layOutNear(*current_, viewport()->size(), false, false);
    }
    if (current_ == shown_) {
        refresh();
    } else {
        scheduleProbe();
    }
}

bool isBrowserView(const QWidget* widget) {
    return qobject_cast<const BrowserWidget*>(widget) != nullptr;
}

QWidget* createBrowserView(browserview::BrowserView& control, QWidget* parent,
                           PicturePipeline& pictures) {
    return new BrowserWidget(control, parent, pictures);
}

}  // namespace qtui
