/*
 * Runs FcInit on a thread that destruction joins if finished, else detaches.
 */
#include "qt/fonts_ahead.h"

#include <fontconfig/fontconfig.h>

namespace qtui {

FontsAhead::FontsAhead() : done_(std::make_shared<std::atomic<bool>>(false)) {
    // The captured copy keeps the flag alive after a detach.
    thread_ = std::thread([done = done_] {
        FcInit();
        done->store(true);
    });
}

FontsAhead::~FontsAhead() {
    if (done_->load()) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

}  // namespace qtui
