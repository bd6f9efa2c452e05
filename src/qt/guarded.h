#pragma once

#include <QtGlobal>
#include <exception>
#include <utility>

#include "forms/failure.h"

namespace qtui {

// Every entry from Qt into the program goes through here: a handler's failure ends the
// handler, never the program, and no exception may unwind through Qt's event loop.
template <class F>
void guarded(F&& f) noexcept {
    try {
        std::forward<F>(f)();
    } catch (const forms::Failure&) {
    } catch (const std::exception& e) {
        qWarning("Quadrivo: unexpected error in an event handler: %s", e.what());
    } catch (...) {
        qWarning("Quadrivo: unexpected error in an event handler");
    }
}

}  // namespace qtui
