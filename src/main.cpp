#include <QApplication>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "mainwindow/form1.h"
#include "qt/guarded.h"
#include "qt/qt_platform.h"

// quadrivo [FILE]: with a picture file, its folder is loaded and the picture shown first.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quadrivo"));

    // Qt has taken its own options out of argv by now. The name stays the bytes given.
    std::optional<std::string> file;
    if (argc > 1) {
        file = std::string(argv[1]);
    }

    qtui::QtPlatform platform;
    int rc = 0;
    {
        quadrivo::Form1 form1(platform.get());
        qtui::guarded([&] { form1.start(file); });
        if (form1.visible()) {
            rc = QApplication::exec();
        } else {
            std::fprintf(stderr, "quadrivo: the main window could not be opened\n");
            rc = 1;
        }
        platform.shutdown();
    }
    return rc;
}
