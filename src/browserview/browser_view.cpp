/*
 * Passes page requests to an attached engine and its events back to the program's handlers;
 * loading, state and document calls share one check that throws without an engine, while a
 * prefetch hint is then dropped.
 */
#include "browserview/browser_view.h"

#include "forms/failure.h"

namespace browserview {

BrowserView::BrowserView(forms::Window* window, std::string name)
    : forms::Control(window, nullptr, std::move(name)) {}

Engine& BrowserView::requireEngine() {
    if (engine_ == nullptr) {
        throw forms::Failure(name() + ": no browser engine");
    }
    return *engine_;
}

void BrowserView::Navigate2(const std::string& address) {
    requireEngine().navigate(address);
}

int BrowserView::ReadyState() {
    return requireEngine().readyState();
}

Document& BrowserView::GetDocument() {
    return requireEngine().document();
}

void BrowserView::Prefetch(const PrefetchHint& hint) {
    if (engine_ != nullptr) {
        engine_->prefetch(hint);
    }
}

void BrowserView::raiseDocumentComplete(const std::string& url) {
    if (onDocumentComplete) {
        onDocumentComplete(url);
    }
}

void BrowserView::raiseZoom(int steps) {
    // Zero steps ask for no zoom either way, so a handler gets only a clear direction.
    if (onZoom && steps != 0) {
        onZoom(steps);
    }
}

}  // namespace browserview
