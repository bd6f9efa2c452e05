#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/control.h"

namespace browserview {

// ReadyState values the program waits on.
constexpr int kReadyStateLoading = 1;
constexpr int kReadyStateComplete = 4;

class Element {
  public:
    virtual ~Element() = default;
    // The element's markup exactly as last written (or as the page was built).
    virtual std::string innerHTML() const = 0;
    // Replaces the element's content; the view redraws it.
    virtual void setInnerHTML(const std::string& html) = 0;
    // The default value: for a link, its address as a file URL; nothing otherwise.
    virtual std::optional<std::string> value() const = 0;
};

class ImageElement {
  public:
    virtual ~ImageElement() = default;
    // The picture's natural size in pixels (orientation applied).
    virtual long long width() const = 0;
    virtual long long height() const = 0;
};

// The document of a view. One object per view for the whole run; it always reflects
// the page the view holds now.
class Document {
  public:
    virtual ~Document() = default;
    // The page body, or after a click on a link, that link.
    virtual Element& activeElement() = 0;
    // Image element `index` of the page, or nullptr when there is none.
    virtual ImageElement* image(int index) = 0;
    virtual long long bodyScrollHeight() = 0;
    virtual void setBodyContentEditable(bool editable) = 0;
    virtual void scrollTo(int x, int y) = 0;
    virtual std::string bgColor() = 0;
    virtual void setBgColor(const std::string& color) = 0;

    // Raised for a click anywhere in the page; the handler's answer false keeps the
    // view from following a clicked link.
    std::function<bool()> onclick;
};

// The body the program writes into the page of a picture once that page completes, in
// the mode in force when it was asked: given the picture's tag as the page holds it after
// the navigation (what activeElement().innerHTML() reads) and its natural size (what
// images(0) reports), the markup written; nothing when that cannot be told ahead. It
// keeps no reference into the program, so it may be kept and called at any later time.
using PageForecast = std::function<std::optional<std::string>(
    const std::string& imageTag, long long naturalWidth, long long naturalHeight)>;

// The pictures the program expects to show next, most likely first, and how their pages
// will be drawn. Only a hint: a view may prepare them ahead or ignore it; nothing it
// reports (pages, sizes, completions) ever depends on it.
struct PrefetchHint {
    std::vector<std::string> paths;
    PageForecast page;
};

// What a view's implementation provides: the toolkit's real view, or a test double.
class Engine {
  public:
    virtual ~Engine() = default;
    // Starts loading address (a file path or "about:blank") and returns at once; the
    // engine later calls BrowserView::raiseDocumentComplete from the event loop.
    virtual void navigate(const std::string& address) = 0;
    virtual int readyState() = 0;
    virtual Document& document() = 0;
    // Replaces the previous hint. Returns at once.
    virtual void prefetch(const PrefetchHint& hint) { (void)hint; }
};

// A browser view control: placed, shown and focused like any control; pages come from
// its engine, which the window system sets when it attaches the window.
class BrowserView : public forms::Control {
  public:
    BrowserView(forms::Window* window, std::string name);
    forms::Kind kind() const override { return forms::Kind::BrowserView; }

    void setEngine(Engine* engine) { engine_ = engine; }
    Engine* engine() const { return engine_; }

    // All three fail when no engine is set.
    void Navigate2(const std::string& address);
    int ReadyState();
    Document& GetDocument();
    // Tells the engine what comes next; without an engine the hint is simply dropped.
    void Prefetch(const PrefetchHint& hint);

    std::function<void(const std::string& url)> onDocumentComplete;
    void raiseDocumentComplete(const std::string& url);

    // Raised when the user asks the view to zoom its page (the mouse wheel turned with
    // Ctrl held), in whole steps: more than 0 to enlarge, less than 0 to reduce, one per
    // notch of the wheel. The view never zooms by itself; without a handler, the wheel
    // with Ctrl scrolls the page.
    std::function<void(int steps)> onZoom;
    void raiseZoom(int steps);

    // Whether a drag on a page larger than the view scrolls the page with the pointer.
    // Such a drag is no click: onclick is raised only for a press and release that stay
    // in place. Off, every press and release is a click wherever it moved in between.
    bool pansByDrag() const { return pansByDrag_; }
    void setPansByDrag(bool on) { pansByDrag_ = on; }

  private:
    Engine& requireEngine();
    Engine* engine_ = nullptr;
    bool pansByDrag_ = false;
};

}  // namespace browserview
