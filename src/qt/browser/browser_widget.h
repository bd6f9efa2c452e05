#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPalette>
#include <QSet>
#include <QTextObjectInterface>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browserview/browser_view.h"
#include "qt/browser/animation_clock.h"
#include "qt/browser/browser_pieces.h"
#include "qt/browser/picture_ahead.h"
#include "qt/browser/picture_pipeline.h"
#include "qt/browser/picture_requests.h"
#include "qt/browser/picture_store.h"

class QTextDocument;

namespace qtui {

class BrowserWidget;
struct Page;
struct PageImage;
struct MarkupImage;
struct SourceInfo;

// Sizes and draws the pictures of a page in place of QTextDocument's own image
// handling, which would load every picture of the page at layout time: this one is asked
// for sizes (no decoding) for all and to draw only what is painted.
class ImageObjectHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

  public:
    explicit ImageObjectHandler(BrowserWidget* view);
    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

  private:
    BrowserWidget* view_;
};

// The real browser view: the engine and the document of one BrowserView control.
//
// The page is the markup last written, kept as text. What is painted is made from a
// rendering copy of it, laid out in pieces of lines (browser_pieces.*); when a new page
// would show pictures not decoded yet, the page on screen stays until they are ready (or
// until a short hold runs out), so stepping through pictures never flashes an empty view.
// The document interface always answers for the newest page.
//
// Nothing here touches a file: headers and pixels are read through the picture pipeline
// the view is given (picture_pipeline.h), and their answers come back through the event
// loop. Its parts, each in a file of its own: the page structures (browser_page.*) and
// their layout (browser_pieces.*, browser_layout.cpp), the
// drawing of pictures (browser_drawing.cpp), the decode requests (browser_decodes.cpp),
// the pictures ahead (browser_ahead.cpp, carrying out what the planner of
// picture_ahead.h says), the mouse (browser_input.cpp) and the
// animation clock (animation_clock.*). A navigation completes once the
// headers its layout needs are read (an IMG with both WIDTH and HEIGHT needs none); a
// header always answers, if need be with "did not answer" once its file system is seen
// to hang, and only that, never a wait of the program's own, shows the placeholder.
//
// The picture a view is sent to (the image view's) comes first: its headers and pixels
// go before everything else on the picture workers, and while it is on its way other
// views put off their navigations until it is painted, so that a page of thousands of
// thumbnails laid out meanwhile never holds it back.
class BrowserWidget : public QAbstractScrollArea,
                      public browserview::Engine,
                      public browserview::Document,
                      private PictureRequests::Client {
    Q_OBJECT

  public:
    BrowserWidget(browserview::BrowserView& control, QWidget* parent, PicturePipeline& pictures);
    ~BrowserWidget() override;

    // browserview::Engine
    void navigate(const std::string& address) override;
    int readyState() override { return readyState_; }
    browserview::Document& document() override { return *this; }
    // The pictures named are decoded ahead, at the size and in the part their forecast
    // pages would draw them, as far as the memory kept for pictures allows and only with
    // the workers the page on screen leaves free. What the view reports never changes.
    void prefetch(const browserview::PrefetchHint& hint) override;

    // browserview::Document
    browserview::Element& activeElement() override;
    // Sizes are the natural ones from the file header. A source that names no picture
    // that can be read (missing, empty, corrupt, not a local file) still is an image of
    // the page, sized as its placeholder, so the program draws that at a visible size.
    browserview::ImageElement* image(int index) override;
    long long bodyScrollHeight() override;
    void setBodyContentEditable(bool editable) override { contentEditable_ = editable; }
    void scrollTo(int x, int y) override;
    std::string bgColor() override { return bgColor_; }
    void setBgColor(const std::string& color) override;

    // Whether the newest page is the one on screen and its last paint drew every picture
    // in view (none was still being decoded or its header read).
    bool settled() const { return shown_ == current_ && lastPaintComplete_; }

    // The longest another view's navigation is put off for the picture on its way.
    static constexpr int kYieldAtMostMs = 1000;

    // The keys of the pictures decoded ahead and kept in the cache now, most likely first,
    // and of those the page on screen drew last (for tests and benchmarks).
    QList<QByteArray> preparedAhead() const;
    QList<QByteArray> drawnKeys() const;

    // Whether the view was sent to a picture and has not had one ready to show yet: its
    // window waits for it before it first appears, so that it never shows the empty page.
    bool awaitingFirstPicture() const { return pictureNavigation_ && !firstPictureReady_; }

  signals:
    // After a paint of the newest page that drew every picture in view.
    void picturesPainted();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    // The mouse: a press that moves farther than the desktop's drag distance is a drag,
    // which pans the page in a view that pans by drag, and is no click.
    bool pannable() const;
    void updateHandCursor();
    void zoomByWheel(const QWheelEvent& event);
    void scrollSideways(QWheelEvent& event);
    bool dragging_ = false;
    QPoint pressAt_;  // where the press was, in the viewport
    QPoint dragAt_;   // where the drag last moved the page to
    // The wheel's turn with Ctrl not yet made into a zoom step (120 is one notch).
    int zoomTurn_ = 0;
    enum class HandCursor { None, Open, Closed };
    HandCursor handCursor_ = HandCursor::None;

  private:
    friend class ImageObjectHandler;
    class Body;
    class Link;
    class Image;
    class AheadPages;
    using Ahead = AheadPlanner::Picture;

    void setPage(const std::string& markup, bool navigated);
    void startNavigation(quint64 navigation, const std::string& address, bool waited = false);
    void finishNavigation();
    void yieldOver();
    void setPictureOnItsWay(bool on);
    std::shared_ptr<Page> buildPage(std::shared_ptr<const std::string> markup, bool navigated);
    void fillPictures(Page& page, std::vector<MarkupImage>& images, std::size_t first);
    void layoutPages();
    void updateScrollBars();
    void layOutNear(Page& page, QSize size, bool painting, bool ahead);
    void letGo(std::shared_ptr<Page> page);
    bool probe(Page& page, bool request, Ahead* ahead = nullptr, QSize viewport = {});
    void scheduleProbe();
    void tryShow();
    void showCurrent();
    void refresh();
    bool waitsForHeaders(const Page& page) const;
    void readHeader(const std::shared_ptr<SourceInfo>& info,
                    std::optional<PictureJobs::Priority> priority = std::nullopt);
    void sizesChanged(const SourceInfo& info);
    void requestDecode(Page& page, const QByteArray& key, const DecodeRequest& request,
                       const std::shared_ptr<SourceInfo>& info);
    // PictureRequests::Client: the view's side of its requests.
    bool aheadWants(const QByteArray& key) const override { return ahead_.wants(key); }
    PictureJobs::Priority priority() const override;
    void letGoForOthers() override;
    const PictureDecode* nextAhead(const std::function<bool(const QByteArray&)>& skip) override;
    void aheadStarted() override { ahead_.started(); }
    void headerRead(const std::shared_ptr<SourceInfo>& info) override;
    void decoded(const PictureDecode& decode, const Decoded& answer,
                 PictureRequests::Outcome outcome, bool resized) override;
    void scheduleAhead();
    void planAhead();
    QSize viewportFor(Page& page);
    QSize naturalOrPlaceholder(const PageImage& image);

    QSizeF objectSize(QTextDocument* doc, const QTextFormat& format);
    void drawPicture(QPainter* painter, const QRectF& rect, QTextDocument* doc,
                     const QTextFormat& format);

    browserview::BrowserView& control_;
    PicturePipeline& pictures_;
    ImageObjectHandler* handler_;
    std::unique_ptr<Body> body_;
    std::unique_ptr<Link> link_;
    std::unique_ptr<Image> image_;

    std::shared_ptr<const std::string> markup_ = std::make_shared<const std::string>();
    std::optional<std::string> activeLink_;
    std::string bgColor_ = "#ffffff";
    bool contentEditable_ = false;
    int readyState_ = browserview::kReadyStateComplete;
    quint64 navigation_ = 0;
    // The navigation whose completion waits for headers, and its address.
    std::optional<std::string> completing_;
    // A navigation put off while another view's picture is on its way.
    std::optional<std::pair<quint64, std::string>> putOff_;
    QTimer yieldTimer_;
    bool pictureOnItsWay_ = false;

    std::shared_ptr<Page> current_;  // the newest page: what the document reports
    std::shared_ptr<Page> shown_;    // the page painted
    PagePieces::Spare spare_;        // the pieces of the last large page let go
    bool scrollBarsScheduled_ = false;
    bool aheadLayoutScheduled_ = false;
    QTimer holdTimer_;
    bool probeScheduled_ = false;
    bool layingOut_ = false;
    bool pressed_ = false;
    bool lastPaintComplete_ = false;
    bool paintMissed_ = false;
    struct Probe {
        Page* page;
        bool request;
        bool ready;
        Ahead* ahead = nullptr;  // planning a picture ahead: its decodes are noted there
    };
    Probe* probe_ = nullptr;
    QRectF visible_;  // the part of the page being painted or probed, in its coordinates
    QPalette pagePalette_;

    // The pictures this view's pages wait for, and the order of their decodes.
    PictureRequests decodes_;

    // Animated pictures of the pages, and the timer that paints their next frames.
    AnimationClock animations_;
    QTimer animationTimer_;

    browserview::PageForecast forecast_;
    // What to read and decode for the pictures ahead; the picture ahead a navigation is
    // going to keeps what was prepared for it (an animated picture's frames) until its
    // page is shown.
    AheadPlanner ahead_;
    bool aheadScheduled_ = false;
    bool aheadWaits_ = false;  // planning waits for the page on screen to settle
    // Nothing is prepared ahead before the first picture is on screen: until then all
    // the workers are its own.
    bool pictureShown_ = false;
    bool pictureNavigation_ = false;  // the last navigation was to a picture
    bool firstPictureReady_ = false;
    // Tells the pipeline whether this view awaits its first picture now.
    void noteAwaiting();
    // Shown, or part of a window about to be shown: pages are laid out and decoded.
    bool inView() const;
    void settleGeometry();
};

}  // namespace qtui
