#include "qt/backing_store_ahead.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <thread>

namespace qtui {

void prepareBackingStore(QWidget& window, QSize size) {
#ifdef MADV_POPULATE_WRITE
    // A Wayland buffer is the compositor's to hand out, once the window is configured.
    if (!window.isWindow() || size.isEmpty() ||
        QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return;
    }
    window.winId();
    QBackingStore* store = window.backingStore();
    if (store == nullptr) {
        return;
    }
    store->resize(size);
    store->beginPaint(QRegion());
    const auto* image = dynamic_cast<const QImage*>(store->paintDevice());
    std::uintptr_t start = 0;
    std::uintptr_t length = 0;
    if (image != nullptr) {
        start = reinterpret_cast<std::uintptr_t>(image->constBits());
        length = static_cast<std::uintptr_t>(image->sizeInBytes());
    }
    store->endPaint();
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + length) / page * page;
    if (start == 0 || end <= first) {
        return;
    }
    // Faulting pages in writes nothing to them: should the toolkit let the buffer go and
    // something else be mapped there meanwhile, that is left as it was (or the call fails).
    std::thread([first, end] {
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    }).detach();
#else
    (void)window;
    (void)size;
#endif
}

}  // namespace qtui
