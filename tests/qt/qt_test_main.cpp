#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include "asan_options.h"

int main(int argc, char** argv) {
    // The tests never need a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Thumbnails the tests' strips decode go to a cache of the run's own, never into the
    // desktop's.
    QTemporaryDir thumbnailCache;
    setenv("XDG_CACHE_HOME", thumbnailCache.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
