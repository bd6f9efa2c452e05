#include "qt/qt_window_system.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QThread>
#include <QWidget>
#include <algorithm>

#include "qt/guarded.h"
#include "qt/key_codes.h"

namespace qtui {

QtWindowSystem::QtWindowSystem(PicturePipeline* pictures)
    : ownPictures_(pictures != nullptr ? nullptr : std::make_unique<PicturePipeline>()),
      pictures_(pictures != nullptr ? pictures : ownPictures_.get()) {
    // The main window hides while the manager window is open, and the program ends only
    // when its close handler lets it: Qt must not end it when no window is visible.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QApplication::focusChanged, this, &QtWindowSystem::onFocusChanged);
}

QtWindowSystem::~QtWindowSystem() {
    detachAll();
}

void QtWindowSystem::attach(forms::Window& window) {
    if (!filterInstalled_) {
        qApp->installEventFilter(this);
        filterInstalled_ = true;
    }
    const bool isMain = bindings_.empty();
    bindings_.push_back(std::make_unique<WindowBinding>(window, isMain, *pictures_));
}

void QtWindowSystem::quit() {
    QCoreApplication::quit();
}

void QtWindowSystem::detach(forms::Window& window) {
    auto it = std::find_if(bindings_.begin(), bindings_.end(),
                           [&](const auto& b) { return &b->window() == &window; });
    if (it == bindings_.end()) {
        return;
    }
    // Out of the list first, so focus changes while the widgets go reach no binding.
    std::unique_ptr<WindowBinding> going = std::move(*it);
    bindings_.erase(it);
    going.reset();
}

void QtWindowSystem::detachAll() {
    // Out of the list first, so focus changes while the widgets go reach no binding.
    std::vector<std::unique_ptr<WindowBinding>> going;
    going.swap(bindings_);
    while (!going.empty()) {
        going.pop_back();
    }
}

WindowBinding* QtWindowSystem::binding(const forms::Window& window) const {
    for (const auto& b : bindings_) {
        if (&b->window() == &window) {
            return b.get();
        }
    }
    return nullptr;
}

QWidget* QtWindowSystem::topLevel(const forms::Window* window) const {
    if (window == nullptr) {
        return nullptr;
    }
    WindowBinding* b = binding(*window);
    return b != nullptr ? b->topLevel() : nullptr;
}

WindowBinding* QtWindowSystem::bindingOfWidget(const QWidget* widget) const {
    if (widget == nullptr) {
        return nullptr;
    }
    const QWidget* top = widget->window();
    for (const auto& b : bindings_) {
        if (b->topLevel() == top) {
            return b.get();
        }
    }
    return nullptr;
}

std::vector<QtWindowSystem::KeyInDelivery>::iterator QtWindowSystem::stepOf(const QObject* watched,
                                                                            const QKeyEvent* key) {
    // Qt hands an ignored key press to the parent of the widget that just had it.
    for (auto it = keysInDelivery_.end(); it != keysInDelivery_.begin();) {
        --it;
        if (it->event == key && it->timestamp == key->timestamp() && it->key == key->key() &&
            it->modifiers == key->modifiers() && it->receiver != nullptr &&
            it->receiver->parent() == watched) {
            return it;
        }
    }
    return keysInDelivery_.end();
}

void QtWindowSystem::startDelivery(QObject* watched, const QKeyEvent* key) {
    const int loopLevel = thread()->loopLevel();
    std::erase_if(keysInDelivery_, [&](const KeyInDelivery& k) {
        // A press from an event loop that has ended was delivered in it; one at the address
        // of this live event is gone.
        return k.loopLevel > loopLevel || k.event == key;
    });
    // A press accepted on its way leaves its record behind; the oldest go first.
    constexpr std::size_t kMostRecords = 64;
    if (keysInDelivery_.size() >= kMostRecords) {
        keysInDelivery_.erase(keysInDelivery_.begin());
    }
    keysInDelivery_.push_back(
        {key, key->timestamp(), key->key(), key->modifiers(), watched, loopLevel});
}

bool QtWindowSystem::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const auto step = stepOf(watched, key);
    if (step != keysInDelivery_.end()) {
        // Every press that came in after this one was delivered within its earlier steps,
        // and that is over.
        keysInDelivery_.erase(step + 1, keysInDelivery_.end());
        if (static_cast<QWidget*>(watched)->isWindow()) {
            keysInDelivery_.pop_back();  // a press goes no further than its window
        } else {
            step->receiver = watched;
        }
        return false;
    }
    startDelivery(watched, key);
    if (static_cast<QWidget*>(watched)->isWindow()) {
        keysInDelivery_.pop_back();
    }

    auto* widget = static_cast<QWidget*>(watched);
    WindowBinding* b = bindingOfWidget(widget);
    if (b == nullptr) {
        return false;
    }
    static const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    const int code = virtualKeyCode(key->key(), key->modifiers(), key->nativeScanCode(), x11);
    if (code == 0) {
        return false;
    }
    guarded([&] { b->keyPressed(widget, code, shiftState(key->modifiers())); });
    return false;
}

void QtWindowSystem::onFocusChanged(QWidget*, QWidget* now) {
    if (WindowBinding* b = bindingOfWidget(now)) {
        b->focusChangedTo(now);
    }
}

}  // namespace qtui
