#pragma once

#include <QSize>

class QWidget;

namespace qtui {

// Makes the backing store of the top-level `window` (created with it if need be) `size`
// device-independent pixels large, and has its memory faulted in on a thread of its own.
// A fresh backing store's first paint otherwise faults in its whole buffer (8 MB for a
// full-HD window, about 4 ms of the window's first paint) on the user-interface thread; a
// store made a little larger than the window will be is kept by the toolkit at the first
// paint's size. Nothing is waited for: the first paint may fault in what the thread has not.
void prepareBackingStore(QWidget& window, QSize size);

}  // namespace qtui
