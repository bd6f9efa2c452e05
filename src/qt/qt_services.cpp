#include "qt/qt_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QSpacerItem>
#include <QTranslator>
#include <algorithm>

#include "forms/window.h"
#include "qt/guarded.h"
#include "qt/qt_window_system.h"

namespace qtui {

// ---- QtEventPump

void QtEventPump::processEvents() {
    QCoreApplication::processEvents();
}

// ---- QtScheduler

QtScheduler::~QtScheduler() {
    detachAll();
}

void QtScheduler::attach(forms::Timer& timer) {
    auto qtimer = std::make_unique<QTimer>();
    qtimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(qtimer.get(), &QTimer::timeout, [&timer] { guarded([&] { timer.tick(); }); });
    timers_[&timer] = std::move(qtimer);
    timer.setObserver(this);
    sync(timer);
}

void QtScheduler::detach(forms::Timer& timer) {
    auto it = timers_.find(&timer);
    if (it == timers_.end()) {
        return;
    }
    it->second->stop();
    if (timer.observer() == this) {
        timer.setObserver(nullptr);
    }
    timers_.erase(it);
}

void QtScheduler::detachAll() {
    for (auto& [timer, qtimer] : timers_) {
        qtimer->stop();
        if (timer->observer() == this) {
            timer->setObserver(nullptr);
        }
    }
    timers_.clear();
}

const QTimer* QtScheduler::qtTimer(const forms::Timer& timer) const {
    auto it = timers_.find(const_cast<forms::Timer*>(&timer));
    return it == timers_.end() ? nullptr : it->second.get();
}

void QtScheduler::controlChanged(forms::Control& control, forms::Property what) {
    if (what == forms::Property::Enabled || what == forms::Property::Interval) {
        sync(static_cast<forms::Timer&>(control));
    }
}

void QtScheduler::sync(forms::Timer& timer) {
    auto it = timers_.find(&timer);
    if (it == timers_.end()) {
        return;
    }
    // Enabling or a new interval starts the count afresh, as the program expects of a
    // timer: every image gets one full interval from the moment it was requested.
    if (timer.running()) {
        it->second->start(timer.interval());
    } else {
        it->second->stop();
    }
}

// ---- QtScreen, QtLocale

namespace {
QSize primarySize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->size() : QSize(0, 0);
}
}  // namespace

int QtScreen::widthTwips() {
    return primarySize().width() * forms::kTwipsPerPixel;
}
int QtScreen::heightTwips() {
    return primarySize().height() * forms::kTwipsPerPixel;
}

std::string QtLocale::decimalSeparator() {
    return QLocale().decimalPoint().toStdString();
}

// ---- where dialogs open

namespace {
// The window a dialog belongs to as the user sees it: its owner while shown, otherwise
// the window in front (the manager window while the main one is hidden).
const QWidget* shownOwner(const QWidget* owner) {
    if (owner != nullptr && owner->isVisible()) {
        return owner;
    }
    return QApplication::activeWindow();
}

QRect availableAround(const QWidget* over) {
    const QScreen* screen = over != nullptr ? over->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}
}  // namespace

// Window managers differ in where they put a transient window, and some put it in the
// screen's corner, far from the window it speaks of: the program places its dialogs itself,
// centred over their window and wholly on its screen.
void centreOverOwner(QWidget& dialog, const QWidget* owner) {
    const QWidget* over = shownOwner(owner);
    const QRect screen = availableAround(over);
    const QRect area = over != nullptr ? over->frameGeometry() : screen;
    QRect placed(QPoint(0, 0), dialog.size());
    placed.moveCenter(area.center());
    if (!screen.isEmpty()) {
        placed.moveLeft(
            std::max(screen.left(), std::min(placed.left(), screen.right() + 1 - placed.width())));
        placed.moveTop(
            std::max(screen.top(), std::min(placed.top(), screen.bottom() + 1 - placed.height())));
    }
    dialog.move(placed.topLeft());
}

QSize fileDialogSize(const QWidget* owner, QSize least) {
    const QRect screen = availableAround(shownOwner(owner));
    if (screen.isEmpty()) {
        return least;
    }
    return QSize(std::max(least.width(), screen.width() * 2 / 3),
                 std::max(least.height(), screen.height() * 2 / 3))
        .boundedTo(screen.size());
}

// ---- QtMessageBox

namespace {
// A message box placed over its window once it has taken its own size, which it does as
// it is shown, before it reaches the screen.
class PlacedMessageBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        centreOverOwner(*this, parentWidget());
    }
};

// A box sized for a short text is narrower than its title: the window manager cuts the
// title ("Azioni sulle...ccantonate"). The box is made as wide as the title in the
// desktop's font, plus room for the title bar's icon and buttons. QMessageBox fixes its
// own size from its layout, so the room goes into the layout.
void keepTitleReadable(QMessageBox& box) {
    const QFontMetrics metrics(QApplication::font());
    int width = metrics.horizontalAdvance(box.windowTitle()) + 6 * metrics.height();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        width = std::min(width, screen->availableGeometry().width());
    }
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        box.setMinimumWidth(width);
        return;
    }
    const QMargins margins = grid->contentsMargins();
    grid->addItem(new QSpacerItem(std::max(0, width - margins.left() - margins.right()), 0,
                                  QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}
}  // namespace

platform::MessageAnswer QtMessageBox::show(const platform::MessageRequest& request) {
    PlacedMessageBox box(windows_.topLevel(request.owner));
    box.setWindowTitle(QString::fromStdString(request.title));
    box.setTextFormat(Qt::PlainText);
    // The program's texts break lines with CR LF; a label shows a lone CR as a glyph.
    QString text = QString::fromStdString(request.text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(text);
    box.setIcon(request.icon == platform::MessageIcon::Critical ? QMessageBox::Critical
                                                                : QMessageBox::NoIcon);
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    QPushButton* ok = nullptr;
    if (request.buttons == platform::MessageButtons::YesNo) {
        yes = box.addButton(QStringLiteral("Sì"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
        box.setDefaultButton(request.defaultButton == platform::MessageAnswer::No ? no : yes);
        box.setEscapeButton(request.escapeAnswer == platform::MessageAnswer::Yes ? yes : no);
    } else {
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
    }
    keepTitleReadable(box);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (request.buttons == platform::MessageButtons::YesNo) {
        return clicked == yes ? platform::MessageAnswer::Yes : platform::MessageAnswer::No;
    }
    return platform::MessageAnswer::Ok;
}

// ---- Qt's own texts

bool installQtItalianTranslation() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return false;
    }
    const QString name = QStringLiteral("qtbase_it");
    if (app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly) != nullptr) {
        return true;
    }
    auto* translator = new QTranslator(app);
    translator->setObjectName(name);
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

// ---- QtFileDialog

QString caseInsensitivePattern(const std::string& pattern) {
    QString out;
    for (QChar c : QString::fromStdString(pattern)) {
        if (c.isLetter() && c.toLower() != c.toUpper()) {
            out += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        } else {
            out += c;
        }
    }
    return out;
}

QString nameFilter(const platform::FileType& type) {
    QStringList patterns;
    for (const std::string& p : type.patterns) {
        patterns << caseInsensitivePattern(p);
    }
    return QString::fromStdString(type.description) + QStringLiteral(" (") +
           patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

int nameFilterIndex(const QStringList& filters, const QString& selected) {
    for (qsizetype i = 0; i < filters.size(); ++i) {
        // With the details hidden, Qt 6.4 names the selected filter by its description.
        if (filters[i] == selected || filters[i].startsWith(selected + QStringLiteral(" ("))) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void keepQtSettingsOffDisk() {
    // Qt's file dialog keeps its history, its last folder and its column widths in the
    // user's Qt settings ("QtProject"), read when it opens and written when it goes. This
    // program stores nothing between runs: those settings of this process live where no
    // file can ever be made, so nothing is read from or written to the user's folders.
    static const bool done = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("/dev/null"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
        return true;
    }();
    (void)done;
}

QtFileDialog::QtFileDialog(QtWindowSystem& windows) : windows_(windows) {
    keepQtSettingsOffDisk();
}

platform::FileDialogResult QtFileDialog::openFile(const platform::FileDialogRequest& request) {
    QWidget* owner = windows_.topLevel(request.owner);
    QFileDialog dialog(owner, QString::fromStdString(request.title),
                       QFile::decodeName(QByteArray::fromStdString(request.initialDir)));
    // Qt's own dialog: native ones apply name filters in their own way (and not always
    // regardless of case), and this one behaves the same on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The descriptions already say what they offer; the bracket patterns stay hidden.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);

    QStringList filters;
    for (const platform::FileType& type : request.types) {
        filters << nameFilter(type);
    }
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int preselect =
            (request.typeIndex >= 1 && request.typeIndex <= filters.size()) ? request.typeIndex : 1;
        dialog.selectNameFilter(filters.at(preselect - 1));
    }

    // Room for the folder's names and columns: two thirds of the screen, over its window.
    dialog.resize(fileDialogSize(owner, dialog.minimumSizeHint()));
    centreOverOwner(dialog, owner);

    platform::FileDialogResult result;
    const bool accepted = dialog.exec() == QDialog::Accepted;
    const int selected = nameFilterIndex(filters, dialog.selectedNameFilter());
    result.typeIndex = selected >= 0 ? selected + 1 : (filters.isEmpty() ? 0 : 1);
    if (accepted && !dialog.selectedFiles().isEmpty()) {
        result.accepted = true;
        result.path = QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
    }
    return result;
}

}  // namespace qtui
