#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mainwindow/form1.h"
#include "qt/browser/picture_pipeline.h"
#include "qt/command_line.h"
#include "qt/deferred_icon_style.h"
#include "qt/display_size.h"
#include "qt/guarded.h"
#include "qt/qt_platform.h"
#include "qt/qt_services.h"
#include "qt/start_ahead.h"
#include "qt/test_report.h"
#include "qt/window_binding.h"
#include "quadrivo_version.h"
#include "showlist/show_list.h"

namespace {

// The one application id: the desktop entry, the metainfo and the icon carry this name,
// so a taskbar finds the entry (and its icon) of the running window.
const QString kApplicationId = QStringLiteral("io.github.quadrivo.Quadrivo");

QIcon applicationIcon() {
    QIcon fallback;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        fallback.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    }
    // The theme's copy when installed, else the one built into the program.
    return QIcon::fromTheme(kApplicationId, fallback);
}

// Runs `then` from the event loop once `window` has first been painted on the screen (at
// once without a window): the turn after its native window is exposed and the window has
// painted. A window mapped with its painting held (its first picture on its way) is
// exposed before it paints, so the expose alone does not tell.
class AfterFirstPaint : public QObject {
  public:
    AfterFirstPaint(QWidget* window, std::function<void()> then)
        : window_(window), then_(std::move(then)) {
        if (window_ == nullptr) {
            QTimer::singleShot(0, this, then_);
            return;
        }
        window_->installEventFilter(this);
        if (window_->windowHandle() != nullptr) {
            watch(window_->windowHandle());
        }
    }
    ~AfterFirstPaint() override {
        if (window_ != nullptr) {
            window_->removeEventFilter(this);
        }
        if (native_ != nullptr) {
            native_->removeEventFilter(this);
        }
    }
    AfterFirstPaint(const AfterFirstPaint&) = delete;
    AfterFirstPaint& operator=(const AfterFirstPaint&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::WinIdChange &&
            window_->windowHandle() != nullptr && native_ == nullptr) {
            watch(window_->windowHandle());
        } else if (watched == window_ && event->type() == QEvent::Paint) {
            painted_ = true;
            settle();
        } else if (watched == native_ && event->type() == QEvent::Expose && native_->isExposed()) {
            exposed_ = true;
            settle();
        }
        return false;
    }

  private:
    void watch(QWindow* native) {
        native_ = native;
        native_->installEventFilter(this);
        exposed_ = native_->isExposed();
        settle();
    }
    // Posted from the paint or the expose, so it runs once the paint and its flush to the
    // screen are done.
    void settle() {
        if (!painted_ || !exposed_ || done_) {
            return;
        }
        done_ = true;
        window_->removeEventFilter(this);
        if (native_ != nullptr) {
            native_->removeEventFilter(this);
            native_ = nullptr;
        }
        QTimer::singleShot(0, this, then_);
    }

    QPointer<QWidget> window_;
    QPointer<QWindow> native_;
    std::function<void()> then_;
    bool painted_ = false;
    bool exposed_ = false;
    bool done_ = false;
};

// Every name of the folder of `path`, a picture's path named as the program names it.
std::string folderSpecOf(const std::string& path) {
    return path.substr(0, path.rfind('/')) + "/*.*";
}

}  // namespace

// quadrivo [options] [FILE | FOLDER | URL]: see quadrivo --help.
int main(int argc, char** argv) {
    // Read before QApplication exists: it would take Qt's own options out of argv,
    // file names that look like them included, and it needs a display that --help
    // and --version do not.
    const qtui::CommandLine command = qtui::parseCommandLine(
        std::vector<std::string>(argv, argv + argc), qtui::systemPathProbe());
    switch (command.action) {
        case qtui::CommandLine::Action::Help:
        case qtui::CommandLine::Action::Version:
            std::fputs(command.message.c_str(), stdout);
            return 0;
        case qtui::CommandLine::Action::Error:
            std::fputs(command.message.c_str(), stderr);
            return command.exitCode;
        case qtui::CommandLine::Action::Open:
            break;
    }

    // The picture named starts decoding now, beside the toolkit's start, for the screen
    // the display guesses; it is taken if the screen the toolkit finds agrees.
    const qtui::FirstPictureStart early =
        command.kind == qtui::CommandLine::PathKind::File
            ? qtui::PicturePipeline::startFirstPicture(command.path)
            : qtui::FirstPictureStart();
    // The picture's folder is read meanwhile too, every name of it, as the show's load
    // asks for it, and its pictures chosen and put in order there: the load takes what
    // was read if it asks for that folder.
    qtui::FolderAhead folderAhead;
    if (!early.name().empty()) {
        folderAhead = qtui::QtPlatform::readFolderAhead(folderSpecOf(early.name()),
                                                        quadrivo::ShowList::prepareNames);
    }
    // And the fonts' configuration, which the window's first caption needs, and the
    // session bus, which the first control built waits for.
    const qtui::FontsAhead fonts;
    const qtui::SessionBusAhead sessionBus;
    // And the toolkit's platform plugin, once every other thread is under way: a library
    // loading holds the lock that starting a thread waits for.
    const qtui::PlatformAhead platformAhead(qtui::platformLibrariesAhead(
        qtui::environmentValue, command.qtArguments,
        QFile::encodeName(QLibraryInfo::path(QLibraryInfo::PluginsPath)).toStdString()));

    // QApplication keeps argc and argv for its whole life: they live as long as main.
    std::vector<std::string> qtStrings = command.qtArguments;
    std::vector<char*> qtArgv;
    for (std::string& s : qtStrings) {
        qtArgv.push_back(s.data());
    }
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtStrings.size());
    QApplication app(qtArgc, qtArgv.data());
    // Before the first widget: the menu bar reads its extension button's icon when built.
    QApplication::setStyle(new qtui::DeferredIconStyle);
    // The faces of the first window, its menus' and its controls', looked up in the font
    // database while the window is built.
    const qtui::FontDatabaseAhead faces(
        {QApplication::font().toString(), qtui::designFont().toString()});
    QApplication::setApplicationName(QStringLiteral("Quadrivo"));
    QApplication::setApplicationVersion(QStringLiteral(QUADRIVO_VERSION));
    QGuiApplication::setDesktopFileName(kApplicationId);
    qtui::installQtItalianTranslation();

    qtui::QtPlatform platform;
    platform.adoptFolderAhead(std::move(folderAhead));
    // The picture named is shown first, in a window at its natural size: its pixels are
    // read while the window is built.
    if (command.kind == qtui::CommandLine::PathKind::File) {
        platform.pictures().requestFirstPicture(command.path, early);
    }
    int rc = 0;
    {
        quadrivo::Form1 form1(platform.get());
        qtui::guarded([&] {
            switch (command.kind) {
                case qtui::CommandLine::PathKind::None:
                    form1.start();
                    break;
                case qtui::CommandLine::PathKind::File:
                    form1.start(command.path);
                    break;
                case qtui::CommandLine::PathKind::Folder:
                    form1.start();
                    form1.openFolderFromCommandLine(command.path);
                    break;
            }
        });
        // Had the start not loaded that folder, its names are not kept.
        platform.dropFolderAhead();
        if (form1.visible()) {
            QWidget* window = platform.windowSystem().topLevel(&form1);
            // Looking the icon up in the icon themes takes a while (7-10 ms of a start):
            // it is done once the window is on the screen with its picture, and the
            // window manager takes it then.
            const AfterFirstPaint icon(window,
                                       [] { QApplication::setWindowIcon(applicationIcon()); });
            const std::unique_ptr<qtui::TestReport> report =
                qtui::TestReport::fromEnvironment(form1, window);
            rc = QApplication::exec();
        } else {
            std::fprintf(stderr, "quadrivo: impossibile aprire la finestra principale\n");
            rc = 1;
        }
        platform.shutdown();
    }
    return rc;
}
