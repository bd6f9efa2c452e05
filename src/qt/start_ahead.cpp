#include "qt/start_ahead.h"

#include <fontconfig/fontconfig.h>

#include <QDBusConnection>
#include <QThread>
#include <utility>

namespace qtui {

StartAhead::StartAhead(std::function<void()> work)
    : done_(std::make_shared<std::atomic<bool>>(false)) {
    thread_ = std::thread([done = done_, work = std::move(work)] {
        work();
        done->store(true);
    });
}

StartAhead::~StartAhead() {
    if (done_->load()) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

FontsAhead::FontsAhead() : StartAhead([] { FcInit(); }) {}

namespace {

// The toolkit takes the first thread that asks for its thread data for its main thread,
// and the bus's first use asks: the thread that starts the program asks first.
std::function<void()> sessionBusWork() {
    QThread::currentThread();
    return [] { QDBusConnection::sessionBus(); };
}

}  // namespace

SessionBusAhead::SessionBusAhead() : StartAhead(sessionBusWork()) {}

}  // namespace qtui
