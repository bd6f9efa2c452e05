// A window's menu bar built under the program's style reads no picture through the
// toolkit's image plugins, and its extension button, once the menus no longer fit and it
// shows, draws the very icon the desktop's style gives.
//
// deferred_icon_helper (on the offscreen platform). Exits 0 when both hold, 1 naming the
// one that does not.

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolButton>
#include <cstdio>

#include "asan_options.h"
#include "qt/deferred_icon_style.h"

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

bool anImagePluginIsLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

// The desktop's style, counting how often it is asked for the extension button's icon.
class CountingStyle : public QProxyStyle {
  public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (icon == SP_ToolBarHorizontalExtensionButton) {
            ++asked;
        }
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    mutable int asked = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    auto* counting = new CountingStyle;
    QApplication::setStyle(new qtui::DeferredIconStyle(counting));

    QMainWindow window;
    for (const char* title : {"File", "Visualizza", "Strumenti", "Immagini", "Aiuto"}) {
        window.menuBar()->addMenu(QString::fromLatin1(title));
    }
    if (anImagePluginIsLoaded()) {
        return fail("building a menu bar loaded an image plugin");
    }
    if (counting->asked != 0) {
        return fail("the extension button's icon was read when the menu bar was built");
    }

    // Too narrow for its menus: the bar shows the extension button.
    window.resize(60, 80);
    window.show();
    QApplication::processEvents();
    (void)window.grab();
    const auto* extension =
        window.menuBar()->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    if (extension == nullptr || !extension->isVisible()) {
        return fail("the menus fit a bar 60 pixels wide");
    }
    if (counting->asked == 0) {
        return fail("the extension button was drawn without its icon");
    }
    const QImage drawn = extension->icon().pixmap(QSize(16, 16)).toImage();
    const QImage own = counting->baseStyle()
                           ->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton)
                           .pixmap(QSize(16, 16))
                           .toImage();
    if (drawn.isNull() || drawn != own) {
        return fail("the extension button's icon is not the desktop style's");
    }
    return 0;
}
