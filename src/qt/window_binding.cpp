#include "qt/window_binding.h"

#include <xcb/xcb.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "qt/backing_store_ahead.h"
#include "qt/binders/binder_registry.h"
#include "qt/binders/conversions.h"
#include "qt/browser/picture_pipeline.h"
#include "qt/browser/qt_browser_view.h"
#include "qt/guarded.h"

namespace qtui {

namespace {

using forms::Kind;
using forms::Property;

// Full screen keeps the maximised flag the window has. Dropped, the window manager puts
// the window back to its normal size on the way into full screen and again on the way
// out, before the size it is going to: the screen shows the desktop behind the small
// window for a few frames each time.
Qt::WindowStates toQtState(forms::WindowState s, Qt::WindowStates current) {
    switch (s) {
        case forms::WindowState::Minimized:
            return Qt::WindowMinimized;
        case forms::WindowState::Maximized:
            return Qt::WindowMaximized;
        case forms::WindowState::FullScreen:
            return Qt::WindowFullScreen | (current & Qt::WindowMaximized);
        case forms::WindowState::Normal:
            break;
    }
    return Qt::WindowNoState;
}

// A full-screen window may be maximised under it as well: full screen is what it shows.
forms::WindowState fromQtState(Qt::WindowStates s) {
    if (s.testFlag(Qt::WindowMinimized)) {
        return forms::WindowState::Minimized;
    }
    if (s.testFlag(Qt::WindowFullScreen)) {
        return forms::WindowState::FullScreen;
    }
    if (s.testFlag(Qt::WindowMaximized)) {
        return forms::WindowState::Maximized;
    }
    return forms::WindowState::Normal;
}

// The connection to the X server, on the xcb platform only: others (offscreen among them)
// may offer the interface without a connection of a window manager's.
xcb_connection_t* x11Connection() {
    static const bool xcb = QGuiApplication::platformName() == QLatin1String("xcb");
    auto* x11 = xcb ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

// On X11, Qt changes a window's state by first taking away the states it had: a
// maximised window going full screen is unmaximised, and the window manager puts it back
// to its normal size before it covers the screen. Asked for full screen first, through
// the message the window manager reads, it covers the screen at once; Qt's own messages
// that follow then change nothing that shows.
void askX11FullScreen(QWidget& top) {
    QWindow* handle = top.windowHandle();
    xcb_connection_t* c = x11Connection();
    if (c == nullptr || handle == nullptr || !top.isVisible()) {
        return;
    }
    const auto intern = [c](const char* name) -> xcb_atom_t {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        if (reply == nullptr) {
            return XCB_ATOM_NONE;
        }
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    };
    const xcb_atom_t state = intern("_NET_WM_STATE");
    const xcb_atom_t fullScreen = intern("_NET_WM_STATE_FULLSCREEN");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (state == XCB_ATOM_NONE || fullScreen == XCB_ATOM_NONE || screen == nullptr) {
        return;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(handle->winId());
    event.type = state;
    event.data.data32[0] = 1;  // add
    event.data.data32[1] = fullScreen;
    event.data.data32[3] = 1;  // from an application
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

// Sends the X server what Qt has asked of it so far. Qt sends its requests when events
// next run; a window mapped before a long piece of work is then mapped only after it.
void flushX11() {
    if (xcb_connection_t* c = x11Connection()) {
        xcb_flush(c);
    }
}

constexpr double kDesignPointSize = 8.25;

// How long a window shown in a new state may keep its old size before that size is
// taken as its real one (a window manager that leaves it so).
constexpr int kStateSettleMs = 1000;

}  // namespace

QFont designFont() {
    QFont font = QApplication::font();
    font.setPointSizeF(kDesignPointSize);
    font.setStretch(QFont::SemiCondensed);
    return font;
}

// ---- construction

WindowBinding::WindowBinding(forms::Window& window, bool isMain, PicturePipeline& pictures)
    : window_(window), isMain_(isMain), pictures_(pictures) {
    buildTopLevel();
    // The window the program starts with on a picture is mapped before its first paint,
    // which waits for its views' pictures (see showTopLevel). Its views, the timers and
    // what holds them are built now (and the menu items, which the menus bind): the load
    // handler sends the views to their pages.
    // Its other controls, which the program sets through the model alone, are built once
    // it is mapped, while the window manager maps it, and those hidden after its first
    // paint: they are most of the building.
    const bool deferring = isMain_ && pictures_.jobs().firstPictureExpected();
    std::set<const forms::Control*> builtNow;
    for (const forms::Control* c : window_.controls()) {
        if (c->kind() == Kind::BrowserView || c->kind() == Kind::Timer ||
            c->kind() == Kind::MenuItem) {
            for (const forms::Control* p = c; p != nullptr; p = p->parent()) {
                builtNow.insert(p);
            }
        }
    }
    for (forms::Control* c : window_.controls()) {
        if (deferring && builtNow.count(c) == 0) {
            deferred_.push_back(c);
        } else {
            buildControl(*c);
        }
    }
    // Controls earlier in the window's list lie above the later ones.
    for (auto it = binders_.rbegin(); it != binders_.rend(); ++it) {
        (*it)->widget()->raise();
    }
    if (QMenuBar* bar = menuBar()) {
        menus_ = std::make_unique<MenuBinder>(*bar, *top_, origin_);
        menus_->build(window_.menuBar());
    }

    observe(window_);
    for (const auto& b : binders_) {
        observe(b->control());
    }
    // Told of the changes to those left for later too: one shown before the window's
    // first paint is built for it.
    for (forms::Control* c : deferred_) {
        observe(*c);
    }
    if (menus_) {
        for (forms::MenuItem* item : menus_->items()) {
            observe(*item);
        }
    }

    {
        SignalOrigin::ModelWriting writing(origin_);
        top_->setWindowTitle(qs(window_.caption()));
        top_->setEnabled(window_.enabled());
        applyWindowGeometry();
        if (window_.windowState() != forms::WindowState::Normal) {
            applyWindowState();
        }
        for (const auto& b : binders_) {
            b->applyAll();
        }
    }
    if (forms::Control* focused = window_.focusedControl()) {
        if (QWidget* w = widgetFor(*focused)) {
            w->setFocus(Qt::OtherFocusReason);
        }
    }
    top_->installEventFilter(this);
    client_->installEventFilter(this);

    // A window is shown when the program makes it visible. One that is visible from its
    // creation and that its load handler leaves so is shown when events next run.
    QTimer::singleShot(0, this, [this] {
        if (!origin_.closing() && top_ && window_.visible() && !top_->isVisible()) {
            showTopLevel();
        }
    });
}

void WindowBinding::observe(forms::Control& control) {
    control.setObserver(this);
    observed_.push_back(&control);
}

namespace {

// The control shows when its window does: it and everything that holds it are visible.
bool showsWithItsWindow(const forms::Control& control) {
    for (const forms::Control* c = &control; c != nullptr; c = c->parent()) {
        if (!c->visible()) {
            return false;
        }
    }
    return true;
}

}  // namespace

void WindowBinding::buildDeferredControls(bool shownOnly) {
    std::vector<forms::Control*> controls;
    std::vector<forms::Control*> later;
    for (forms::Control* c : deferred_) {
        (shownOnly && !showsWithItsWindow(*c) ? later : controls).push_back(c);
    }
    deferred_ = std::move(later);
    if (controls.empty()) {
        return;
    }
    for (forms::Control* c : controls) {
        buildControl(*c);
    }
    {
        SignalOrigin::ModelWriting writing(origin_);
        for (forms::Control* c : controls) {
            if (ControlBinder* b = binderOf(*c)) {
                b->applyAll();
            }
        }
    }
    // Stacked as if built in the window's order: each new widget, made on top of its
    // siblings, goes directly under the nearest one before it in that order. Those
    // already shown are not restacked, which would paint them again.
    const std::vector<forms::Control*>& all = window_.controls();
    for (forms::Control* c : controls) {
        QWidget* w = widgetFor(*c);
        if (w == nullptr) {
            continue;
        }
        auto at = std::find(all.begin(), all.end(), c);
        while (at != all.begin()) {
            --at;
            QWidget* before = widgetFor(**at);
            if (before != nullptr && before->parentWidget() == w->parentWidget()) {
                w->stackUnder(before);
                break;
            }
        }
    }
    // Reached by Tab in the window's order, the views among them. Each widget that takes
    // the focus goes after the one before it; the first after the client area, made to
    // take the focus for that moment: Qt places a widget only after one that does, and
    // would take the chain's wrapping round through the window for the order asked.
    std::vector<QWidget*> focusable;
    for (forms::Control* c : all) {
        QWidget* w = widgetFor(*c);
        if (w != nullptr && w->focusPolicy() != Qt::NoFocus) {
            focusable.push_back(w);
        }
    }
    if (!focusable.empty()) {
        const Qt::FocusPolicy policy = client_->focusPolicy();
        client_->setFocusPolicy(Qt::TabFocus);
        QWidget::setTabOrder(client_, focusable.front());
        client_->setFocusPolicy(policy);
        for (std::size_t i = 1; i < focusable.size(); ++i) {
            QWidget::setTabOrder(focusable[i - 1], focusable[i]);
        }
    }
    forms::Control* focused = window_.focusedControl();
    if (focused != nullptr &&
        std::find(controls.begin(), controls.end(), focused) != controls.end()) {
        if (QWidget* w = widgetFor(*focused)) {
            w->setFocus(Qt::OtherFocusReason);
        }
    }
}

void WindowBinding::showTopLevel() {
    const QList<QWidget*> children = top_->findChildren<QWidget*>();
    if (shownOnce_ || std::none_of(children.begin(), children.end(), isBrowserView)) {
        buildDeferredControls(false);
        shownOnce_ = true;
        SignalOrigin::ModelWriting writing(origin_);
        top_->show();
        return;
    }
    if (firstShowPending_) {
        return;
    }
    // A window with views first appears with their pictures in place, never with an
    // empty page that the picture then replaces. The program sends the views to their
    // pages after it makes the window visible: they are asked once events run.
    firstShowPending_ = true;
    // A maximised or full-screen window is about as large as its screen: its buffer is
    // made that large now, and its memory readied beside the rest of the start.
    if (window_.windowState() == forms::WindowState::Maximized ||
        window_.windowState() == forms::WindowState::FullScreen) {
        if (const QScreen* screen = top_->screen()) {
            prepareBackingStore(*top_, screen->geometry().size());
        }
    }
    // A window manager takes 5-10 ms to map a window and expose it. When the first
    // picture is decoded already, that is all the window waits for: it is mapped now,
    // while the program goes on (it builds the controls left for now, loads the folder
    // and sends the views to their pages), and its painting is held until the views have
    // their pictures, so that it still first appears with them. Until its first paint the
    // window shows nothing of its own, as any window between its mapping and its first
    // paint.
    if (pictures_.jobs().firstPictureReady() && window_.visible()) {
        SignalOrigin::ModelWriting writing(origin_);
        paintHeld_ = true;
        top_->setUpdatesEnabled(false);
        top_->show();
        flushX11();
    }
    // The controls that show are built now; the hidden ones after the window's first
    // paint, which does not need them, or at the latest after kRestOfControlsMs.
    buildDeferredControls(true);
    if (restAfterFirstPaint()) {
        QTimer::singleShot(kRestOfControlsMs, this, [this] { buildDeferredControls(false); });
    }
    // The bound runs from now, whatever runs before events do and whatever the views
    // and the pictures' workers do meanwhile: the window comes, and the picture follows.
    auto bound = [this] {
        if (!firstShowPending_ || !top_) {
            return;
        }
        firstShowPending_ = false;
        shownOnce_ = true;
        SignalOrigin::ModelWriting writing(origin_);
        if (std::exchange(paintHeld_, false)) {
            top_->setUpdatesEnabled(true);
        }
        if (window_.visible()) {
            top_->show();
        }
    };
    QTimer::singleShot(kFirstPictureWaitMs, this, bound);
    QTimer::singleShot(0, this, [this, bound] {
        if (!top_ || origin_.closing()) {
            return;
        }
        auto waiting = [this] { return pictures_.jobs().firstPictureAwaited(); };
        auto show = bound;
        if (!waiting()) {
            show();
            return;
        }
        // Meanwhile the window is made ready to appear, its native window made with its
        // icon and styled, so that showing it has little left to do but map it.
        top_->winId();
        for (QWidget* child : top_->findChildren<QWidget*>()) {
            child->ensurePolished();
        }
        auto check = [waiting, show] {
            if (!waiting()) {
                show();
            }
        };
        connect(&pictures_.jobs(), &PictureJobs::firstPictureWaitChanged, this, check);
        connect(&pictures_.jobs(), &PictureJobs::firstPictureDecoded, this, check);
    });
}

WindowBinding::~WindowBinding() {
    origin_.windowClosing();
    for (forms::Control* c : observed_) {
        if (c->observer() == this) {
            c->setObserver(nullptr);
        }
    }
    if (top_) {
        top_->removeEventFilter(this);
        client_->removeEventFilter(this);
        // The browser views give their controls back their engine slot here, while the
        // model still exists.
        delete top_.data();
    }
}

void WindowBinding::buildTopLevel() {
    if (!window_.menuBar().empty()) {
        mainWindow_ = new QMainWindow();
        client_ = new QWidget(mainWindow_);
        mainWindow_->setCentralWidget(client_);
        top_ = mainWindow_;
    } else {
        Qt::WindowFlags flags = Qt::Window;
        if (window_.fixedDialog()) {
            flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                    Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
        }
        top_ = new QWidget(nullptr, flags);
        client_ = top_;
    }
    top_->setObjectName(qs(window_.name()));
    client_->setAutoFillBackground(true);
    // The windows are laid out in pixels for a narrow 8.25-point face: a control without
    // a font of its own gets the desktop's family at that size, condensed where the
    // family has a condensed face, so captions fit their places ("Cartella/File:" ends
    // before the path box begins, "Tot=2000" fits its label). Menus keep the desktop's.
    client_->setFont(designFont());
}

QMenuBar* WindowBinding::menuBar() const {
    return mainWindow_ != nullptr ? mainWindow_->menuBar() : nullptr;
}

void WindowBinding::buildControl(forms::Control& c) {
    std::unique_ptr<ControlBinder> binder = makeBinder(c, origin_, pictures_);
    if (!binder) {
        return;
    }
    QWidget* parent = client_;
    if (c.parent() != nullptr) {
        if (QWidget* p = widgetFor(*c.parent())) {
            parent = p;
        }
    }
    binder->build(parent);
    binderOf_[&c] = binder.get();
    binderAt_[binder->widget()] = binder.get();
    binders_.push_back(std::move(binder));
}

// ---- lookups

ControlBinder* WindowBinding::binderOf(const forms::Control& control) const {
    auto it = binderOf_.find(&control);
    return it == binderOf_.end() ? nullptr : it->second;
}

ControlBinder* WindowBinding::binderAt(const QWidget* widget) const {
    for (const QWidget* w = widget; w != nullptr && w != top_; w = w->parentWidget()) {
        auto it = binderAt_.find(w);
        if (it != binderAt_.end()) {
            return it->second;
        }
    }
    return nullptr;
}

QWidget* WindowBinding::widgetFor(const forms::Control& control) const {
    ControlBinder* b = binderOf(control);
    return b != nullptr ? b->widget() : nullptr;
}

QAction* WindowBinding::actionFor(const forms::MenuItem& item) const {
    return menus_ ? menus_->actionFor(item) : nullptr;
}

forms::Control* WindowBinding::controlAt(const QWidget* widget) const {
    ControlBinder* b = binderAt(widget);
    return b != nullptr ? &b->control() : nullptr;
}

// ---- model to widgets

void WindowBinding::controlChanged(forms::Control& control, forms::Property what) {
    if (origin_.closing() || !top_) {
        return;
    }
    SignalOrigin::ModelWriting writing(origin_);
    if (&control == &window_) {
        windowChanged(what);
        return;
    }
    if (control.kind() == Kind::MenuItem) {
        if (menus_) {
            menus_->apply(static_cast<forms::MenuItem&>(control), what);
        }
        return;
    }
    if (ControlBinder* b = binderOf(control)) {
        b->apply(what);
    } else if (what == Property::Visible && restAfterFirstPaint()) {
        // Shown before the window's first paint: it is built for that paint.
        buildDeferredControls(true);
    }
}

// ---- the window itself

void WindowBinding::windowChanged(forms::Property what) {
    switch (what) {
        case Property::Caption:
            top_->setWindowTitle(qs(window_.caption()));
            break;
        case Property::Geometry:
            applyWindowGeometry();
            break;
        case Property::WindowState:
            applyWindowState();
            break;
        case Property::Enabled:
            top_->setEnabled(window_.enabled());
            break;
        case Property::Visible:
            applyVisible();
            break;
        case Property::Focus:
            top_->activateWindow();
            top_->raise();
            break;
        default:
            break;
    }
}

// The program hides its window while it lays it out anew (entering or leaving full
// screen) and shows it again before events run. Unmapping and mapping a window in one go
// makes some window managers drop the state it was shown in, and it flickers: a hide is
// carried out only if the window is still meant to be hidden once events run.
void WindowBinding::applyVisible() {
    if (window_.visible()) {
        if (hidePending_) {
            hidePending_ = false;
            if (staleSize_) {
                settleStaleSize();
            }
            return;
        }
        showTopLevel();
        return;
    }
    if (!top_->isVisible() || hidePending_) {
        return;
    }
    // On Wayland a hidden window is made anew when shown, and the compositor gives the new
    // one the state it asks for. Kept mapped instead, the change from full screen back to
    // maximised commits a frame of the full-screen size against the maximised state, which
    // Weston refuses with a protocol error that ends the program.
    static const bool wayland =
        QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (wayland) {
        top_->hide();
        return;
    }
    hidePending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!hidePending_ || origin_.closing() || !top_) {
            return;
        }
        hidePending_ = false;
        if (!window_.visible()) {
            SignalOrigin::ModelWriting writing(origin_);
            top_->hide();
        }
    });
}

void WindowBinding::settleStaleSize() {
    QTimer::singleShot(kStateSettleMs, this, [this] {
        staleSize_.reset();
        if (!origin_.closing() && top_ && top_->isVisible()) {
            reportInnerSize();
        }
    });
}

void WindowBinding::applyWindowGeometry() {
    const forms::WindowState state = window_.windowState();
    if (state != forms::WindowState::Normal) {
        return;  // kept for when the window is normal again
    }
    const int w = forms::px(window_.width());
    const int h = forms::px(window_.height());
    if (!window_.placedBySystem()) {
        top_->move(forms::px(window_.left()), forms::px(window_.top()));
    }
    if (w > 0 && h > 0) {
        if (window_.fixedDialog()) {
            applyFixedSize();
        } else {
            top_->resize(w, h);
        }
    }
}

void WindowBinding::applyFixedSize() {
    // The model's size is the outer one, frame and title bar included; what the window
    // manager adds is known once the window is shown.
    QMargins frame;
    if (top_->windowHandle() != nullptr) {
        frame = top_->windowHandle()->frameMargins();
    }
    top_->setFixedSize(std::max(1, forms::px(window_.width()) - frame.left() - frame.right()),
                       std::max(1, forms::px(window_.height()) - frame.top() - frame.bottom()));
}

QSize WindowBinding::expectedInnerSize(forms::WindowState state) const {
    const QScreen* screen =
        top_->screen() != nullptr ? top_->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return {};
    }
    const bool full = state == forms::WindowState::FullScreen;
    const QRect area = full ? screen->geometry() : screen->availableGeometry();
    QMargins frame;
    if (!full && top_->windowHandle() != nullptr) {
        frame = top_->windowHandle()->frameMargins();
    }
    int menu = 0;
    if (QMenuBar* bar = menuBar(); bar != nullptr && !full) {
        menu = bar->heightForWidth(area.width() - frame.left() - frame.right());
        if (menu <= 0) {
            menu = bar->sizeHint().height();
        }
    }
    return {area.width() - frame.left() - frame.right(),
            area.height() - frame.top() - frame.bottom() - menu};
}

void WindowBinding::applyWindowState() {
    const forms::WindowState state = window_.windowState();
    if (QMenuBar* bar = menuBar()) {
        // Full screen shows the client area alone, as the program lays it out.
        bar->setVisible(state != forms::WindowState::FullScreen);
    }
    const Qt::WindowStates current = top_->windowState();
    const Qt::WindowStates target = toQtState(state, current);
    if (current.testFlag(Qt::WindowMaximized) && !current.testFlag(Qt::WindowFullScreen) &&
        target.testFlag(Qt::WindowFullScreen)) {
        askX11FullScreen(*top_);
    }
    top_->setWindowState(target);
    if (state == forms::WindowState::Normal) {
        applyWindowGeometry();
    }
    // The load handler maximises the window before it is shown and reads its inner
    // size at once: give it the size the window will have. Real resizes correct it.
    if ((!top_->isVisible() || hidePending_) &&
        (state == forms::WindowState::Maximized || state == forms::WindowState::FullScreen)) {
        const QSize inner = expectedInnerSize(state);
        if (inner.isValid()) {
            // Shown, the window first has the size it had before (the normal one, or that
            // of the state it leaves) until the window manager applies the new state: the
            // program, laid out already for the new size, never sees that one.
            staleSize_ = top_->size();
            window_.hostResized(inner.width(), inner.height());
        }
    }
}

bool WindowBinding::stillStale() {
    if (staleSize_ && top_->size() == *staleSize_) {
        return true;
    }
    staleSize_.reset();
    return false;
}

void WindowBinding::reportInnerSize() {
    const QSize size = client_->size();
    if (size.width() == window_.innerWidth() && size.height() == window_.innerHeight()) {
        return;
    }
    guarded([&] { window_.hostResized(size.width(), size.height()); });
}

void WindowBinding::reportWindowState() {
    const forms::WindowState state = fromQtState(top_->windowState());
    if (QMenuBar* bar = menuBar()) {
        bar->setVisible(state != forms::WindowState::FullScreen);
    }
    if (state != window_.windowState()) {
        guarded([&] { window_.hostStateChanged(state); });
    }
}

bool WindowBinding::eventFilter(QObject* watched, QEvent* event) {
    if (origin_.closing()) {
        return false;
    }
    if (watched == client_ && event->type() == QEvent::Resize && top_->isVisible() &&
        !stillStale()) {
        reportInnerSize();
    }
    if (watched == client_ && event->type() == QEvent::Paint && restAfterFirstPaint()) {
        QTimer::singleShot(0, this, [this] { buildDeferredControls(false); });
    }
    if (watched == top_) {
        switch (event->type()) {
            case QEvent::WindowStateChange:
                if (!origin_.modelWriting()) {
                    reportWindowState();
                }
                break;
            case QEvent::Show:
                // The first real size may equal the one reported before showing. A fixed
                // window is sized again now that its frame is known.
                QTimer::singleShot(0, this, [this] {
                    if (!origin_.closing() && top_ && top_->isVisible() && !stillStale()) {
                        if (window_.fixedDialog() &&
                            window_.windowState() == forms::WindowState::Normal) {
                            applyFixedSize();
                        }
                        reportInnerSize();
                    }
                });
                if (staleSize_) {
                    settleStaleSize();
                }
                break;
            case QEvent::Close: {
                bool mayClose = true;
                guarded([&] { mayClose = window_.hostClose(); });
                if (!mayClose) {
                    event->ignore();
                    return true;
                }
                guarded([&] { window_.setVisible(false); });
                if (isMain_) {
                    QCoreApplication::quit();
                }
                break;
            }
            default:
                break;
        }
    }
    return false;
}

// ---- user input

void WindowBinding::keyPressed(QWidget* widget, int keyCode, int shift) {
    // A key goes to the widget that has the focus as Qt delivers it: the key preview
    // decides by that control (a letter for a text field is no command), so the model
    // learns it first, should a focus change still be on its way to it.
    if (forms::Control* reached = controlAt(widget); reached != window_.focusedControl()) {
        window_.hostFocusChanged(reached);
    }
    if (window_.keyPreview()) {
        window_.hostKeyDown(keyCode, shift);
    }
    if (ControlBinder* b = binderAt(widget)) {
        b->keyPressed(keyCode, shift);
    }
}

void WindowBinding::focusChangedTo(QWidget* now) {
    if (origin_.closing()) {
        return;
    }
    forms::Control* c = controlAt(now);
    if (c != window_.focusedControl()) {
        guarded([&] { window_.hostFocusChanged(c); });
    }
}

}  // namespace qtui
