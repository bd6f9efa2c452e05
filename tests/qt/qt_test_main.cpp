#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "asan_options.h"

int main(int argc, char** argv) {
    // The tests never need a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
