#include "qt/window_binding.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "browserview/browser_view.h"
#include "qt/browser/qt_browser_view.h"
#include "qt/guarded.h"
#include "qt/item_list_model.h"

namespace qtui {

namespace {

using forms::Kind;
using forms::Property;

// Model-to-widget updates: widget signals raised meanwhile are not the user's.
class Updating {
  public:
    explicit Updating(int& counter) : counter_(counter) { ++counter_; }
    ~Updating() { --counter_; }
    Updating(const Updating&) = delete;
    Updating& operator=(const Updating&) = delete;

  private:
    int& counter_;
};

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// A combo box whose drop-down list opens on the entry its edit text names, so the list
// of a large folder opens where the show stands, not at its first picture.
class ComboOpeningOnItsText : public QComboBox {
  public:
    ComboOpeningOnItsText(forms::ComboBox& combo, int& updating, QWidget* parent)
        : QComboBox(parent), combo_(combo), updating_(updating) {}

    void showPopup() override {
        const long long found = combo_.items().find(combo_.text());
        if (found >= 0 && found < count() && found != currentIndex()) {
            Updating u(updating_);
            const QString text = currentText();
            setCurrentIndex(static_cast<int>(found));
            if (isEditable()) {
                setEditText(text);
            }
        }
        QComboBox::showPopup();
    }

  private:
    forms::ComboBox& combo_;
    int& updating_;
};

// Captions are shown as written: "&" marks no mnemonic in them.
QString literalCaption(const std::string& s) {
    QString text = qs(s);
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

// System colours 0x800000nn by their Windows index, as palette roles of this desktop.
std::optional<QPalette::ColorRole> systemRole(unsigned index) {
    switch (index) {
        case 0:
            return QPalette::Mid;  // scroll bar
        case 1:
            return QPalette::Dark;  // desktop
        case 2:
            return QPalette::Highlight;  // active caption
        case 3:
            return QPalette::Mid;  // inactive caption
        case 4:
            return QPalette::Window;  // menu
        case 5:
            return QPalette::Base;  // window background
        case 6:
            return QPalette::Shadow;  // window frame
        case 7:
            return QPalette::WindowText;  // menu text
        case 8:
            return QPalette::Text;  // window text
        case 9:
            return QPalette::HighlightedText;  // caption text
        case 10:
            return QPalette::Window;  // active border
        case 11:
            return QPalette::Window;  // inactive border
        case 12:
            return QPalette::Mid;  // application workspace
        case 13:
            return QPalette::Highlight;  // highlight
        case 14:
            return QPalette::HighlightedText;  // highlighted text
        case 15:
            return QPalette::Button;  // button face
        case 16:
            return QPalette::Dark;  // button shadow
        case 17:
            return QPalette::PlaceholderText;  // grey text
        case 18:
            return QPalette::ButtonText;  // button text
        case 19:
            return QPalette::PlaceholderText;  // inactive caption text
        case 20:
            return QPalette::Light;  // button highlight
        case 21:
            return QPalette::Shadow;  // 3D dark shadow
        case 22:
            return QPalette::Midlight;  // 3D light
        case 23:
            return QPalette::ToolTipText;  // tool tip text
        case 24:
            return QPalette::ToolTipBase;  // tool tip background
        default:
            return std::nullopt;
    }
}

std::optional<QColor> toQColor(forms::Color c) {
    if (c == forms::kDefaultColor) {
        return std::nullopt;
    }
    if ((c & 0xFF000000u) == 0x80000000u) {
        if (auto role = systemRole(c & 0xFFu)) {
            return QApplication::palette().color(*role);
        }
        return std::nullopt;
    }
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

QFont toQFont(const forms::Font& font) {
    QFont f;
    if (!font.name.empty()) {
        f.setFamilies({qs(font.name)});
    }
    if (font.size > 0) {
        f.setPointSizeF(font.size);
    }
    if (font.bold) {
        f.setBold(true);
    }
    return f;
}

Qt::Alignment toQAlignment(forms::Alignment a) {
    switch (a) {
        case forms::Alignment::Center:
            return Qt::AlignHCenter | Qt::AlignTop;
        case forms::Alignment::Right:
            return Qt::AlignRight | Qt::AlignTop;
        case forms::Alignment::Left:
            break;
    }
    return Qt::AlignLeft | Qt::AlignTop;
}

Qt::WindowStates toQtState(forms::WindowState s) {
    switch (s) {
        case forms::WindowState::Minimized:
            return Qt::WindowMinimized;
        case forms::WindowState::Maximized:
            return Qt::WindowMaximized;
        case forms::WindowState::FullScreen:
            return Qt::WindowFullScreen;
        case forms::WindowState::Normal:
            break;
    }
    return Qt::WindowNoState;
}

forms::WindowState fromQtState(Qt::WindowStates s) {
    if (s.testFlag(Qt::WindowMinimized)) {
        return forms::WindowState::Minimized;
    }
    if (s.testFlag(Qt::WindowFullScreen)) {
        return forms::WindowState::FullScreen;
    }
    if (s.testFlag(Qt::WindowMaximized)) {
        return forms::WindowState::Maximized;
    }
    return forms::WindowState::Normal;
}

int px(int twips) {
    return twips / forms::kTwipsPerPixel;
}

constexpr double kDesignPointSize = 8.25;

// A picture file's bytes, whatever its name's encoding.
QImage loadPicture(const std::string& path, QSize scaledTo) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    QByteArray bytes;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes = QByteArray::fromStdString(data);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (scaledTo.isValid() && !scaledTo.isEmpty()) {
        reader.setScaledSize(scaledTo);
    }
    return reader.read();
}

}  // namespace

// ---- construction

WindowBinding::WindowBinding(forms::Window& window, bool isMain)
    : window_(window), isMain_(isMain) {
    buildTopLevel();
    for (forms::Control* c : window_.controls()) {
        if (c->kind() != Kind::Timer && c->kind() != Kind::MenuItem) {
            buildControl(*c);
        }
    }
    // Controls earlier in the window's list lie above the later ones.
    const auto& controls = window_.controls();
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        if (QWidget* w = widgetFor(**it)) {
            w->raise();
        }
    }
    buildMenus();

    window_.setObserver(this);
    observed_.push_back(&window_);
    for (auto& [control, b] : bound_) {
        b.control->setObserver(this);
        observed_.push_back(b.control);
    }
    for (auto& [item, action] : actions_) {
        const_cast<forms::MenuItem*>(item)->setObserver(this);
        observed_.push_back(const_cast<forms::MenuItem*>(item));
    }

    {
        Updating u(updating_);
        top_->setWindowTitle(qs(window_.caption()));
        top_->setEnabled(window_.enabled());
        applyWindowGeometry();
        if (window_.windowState() != forms::WindowState::Normal) {
            applyWindowState();
        }
        for (auto& [control, b] : bound_) {
            applyAll(b);
        }
    }
    if (forms::Control* focused = window_.focusedControl()) {
        if (QWidget* w = widgetFor(*focused)) {
            w->setFocus(Qt::OtherFocusReason);
        }
    }
    top_->installEventFilter(this);
    client_->installEventFilter(this);

    // A window is shown when the program makes it visible. One that is visible from its
    // creation and that its load handler leaves so is shown when events next run.
    QTimer::singleShot(0, this, [this] {
        if (!dying_ && top_ && window_.visible() && !top_->isVisible()) {
            Updating u(updating_);
            top_->show();
        }
    });
}

WindowBinding::~WindowBinding() {
    dying_ = true;
    for (forms::Control* c : observed_) {
        if (c->observer() == this) {
            c->setObserver(nullptr);
        }
    }
    if (top_) {
        top_->removeEventFilter(this);
        client_->removeEventFilter(this);
        // The browser views give their controls back their engine slot here, while the
        // model still exists.
        delete top_.data();
    }
}

void WindowBinding::buildTopLevel() {
    if (!window_.menuBar().empty()) {
        mainWindow_ = new QMainWindow();
        client_ = new QWidget(mainWindow_);
        mainWindow_->setCentralWidget(client_);
        top_ = mainWindow_;
    } else {
        Qt::WindowFlags flags = Qt::Window;
        if (window_.fixedDialog()) {
            flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                    Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
        }
        top_ = new QWidget(nullptr, flags);
        client_ = top_;
    }
    top_->setObjectName(qs(window_.name()));
    client_->setAutoFillBackground(true);
    // The windows are laid out in pixels for a narrow 8.25-point face: a control without
    // a font of its own gets the desktop's family at that size, condensed where the
    // family has a condensed face, so captions fit their places ("Cartella/File:" ends
    // before the path box begins, "Tot=2000" fits its label). Menus keep the desktop's.
    QFont designFont = QApplication::font();
    designFont.setPointSizeF(kDesignPointSize);
    designFont.setStretch(QFont::SemiCondensed);
    client_->setFont(designFont);
}

QMenuBar* WindowBinding::menuBar() const {
    return mainWindow_ != nullptr ? mainWindow_->menuBar() : nullptr;
}

void WindowBinding::buildControl(forms::Control& c) {
    QWidget* parent = client_;
    if (c.parent() != nullptr) {
        if (QWidget* p = widgetFor(*c.parent())) {
            parent = p;
        }
    }
    Bound b;
    b.control = &c;
    QWidget* w = nullptr;
    switch (c.kind()) {
        case Kind::Label: {
            auto* label = new QLabel(parent);
            label->setTextFormat(Qt::PlainText);
            label->setMargin(0);
            label->setIndent(0);
            w = label;
            break;
        }
        case Kind::TextBox: {
            auto& box = static_cast<forms::TextBox&>(c);
            if (box.multiLine()) {
                auto* edit = new QPlainTextEdit(parent);
                connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, &box] {
                    if (!echo()) {
                        guarded([&] { box.userSetText(edit->toPlainText().toStdString()); });
                    }
                });
                w = edit;
            } else {
                auto* edit = new QLineEdit(parent);
                connect(edit, &QLineEdit::textEdited, this, [this, &box](const QString& text) {
                    if (!echo()) {
                        guarded([&] { box.userSetText(text.toStdString()); });
                    }
                });
                w = edit;
            }
            break;
        }
        case Kind::ComboBox: {
            auto& combo = static_cast<forms::ComboBox&>(c);
            auto* box = new ComboOpeningOnItsText(combo, updating_, parent);
            auto* model = new ItemListModel(combo, box);
            box->setModel(model);
            // A folder can hold 100,000 names: no sizing by contents, no per-row measuring.
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            if (auto* list = qobject_cast<QListView*>(box->view())) {
                list->setUniformItemSizes(true);
            }
            box->setEditable(combo.style() == forms::ComboBox::Style::DropDownCombo);
            box->setInsertPolicy(QComboBox::NoInsert);
            if (box->isEditable()) {
                box->setCompleter(nullptr);
                connect(box->lineEdit(), &QLineEdit::textEdited, this,
                        [this, &combo](const QString& text) {
                            if (!echo()) {
                                guarded([&] { combo.userSetText(text.toStdString()); });
                            }
                        });
                box->installEventFilter(this);
            }
            connect(box, &QComboBox::activated, this, [this, &combo](int index) {
                if (!echo()) {
                    guarded([&] { combo.userPick(index); });
                }
            });
            b.items = model;
            w = box;
            break;
        }
        case Kind::ListBox: {
            auto& listBox = static_cast<forms::ListBox&>(c);
            auto* view = new QListView(parent);
            auto* model = new ItemListModel(listBox, view);
            view->setModel(model);
            view->setUniformItemSizes(true);
            view->setSelectionMode(QAbstractItemView::SingleSelection);
            view->setEditTriggers(QAbstractItemView::NoEditTriggers);
            connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                    [this, &listBox](const QModelIndex& current) {
                        if (!echo() && current.isValid()) {
                            guarded([&] { listBox.userPick(current.row()); });
                        }
                    });
            b.items = model;
            w = view;
            break;
        }
        case Kind::CheckBox: {
            auto& check = static_cast<forms::CheckBox&>(c);
            auto* box = new QCheckBox(parent);
            connect(box, &QCheckBox::clicked, this, [this, &check, box] {
                if (echo()) {
                    return;
                }
                guarded([&] { check.userClick(); });
                // The handler decides; the box shows what the model holds.
                Updating u(updating_);
                box->setChecked(check.value() != 0);
            });
            w = box;
            break;
        }
        case Kind::Button: {
            auto& button = static_cast<forms::Button&>(c);
            auto* push = new QPushButton(parent);
            push->setAutoDefault(false);
            connect(push, &QPushButton::clicked, this, [this, &button] {
                if (!echo()) {
                    guarded([&] { button.userClick(); });
                }
            });
            w = push;
            break;
        }
        case Kind::Frame: {
            auto* frame = new QFrame(parent);
            // A frame hides what lies below it (FrameShow covers DoveShow's edit area).
            frame->setAutoFillBackground(true);
            w = frame;
            break;
        }
        case Kind::Line: {
            auto* line = new QFrame(parent);
            line->setFrameShadow(QFrame::Plain);
            line->setLineWidth(1);
            w = line;
            break;
        }
        case Kind::ImageBox: {
            auto* label = new QLabel(parent);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            w = label;
            break;
        }
        case Kind::BrowserView:
            w = qtui::createBrowserView(static_cast<browserview::BrowserView&>(c), parent);
            break;
        case Kind::Window:
        case Kind::Timer:
        case Kind::MenuItem:
            return;
    }
    if (w == nullptr) {
        return;
    }
    QString name = qs(c.name());
    if (c.index() >= 0) {
        name += QStringLiteral("(%1)").arg(c.index());
    }
    w->setObjectName(name);
    b.widget = w;
    bound_[&c] = b;
    controlOf_[w] = &c;
    if (b.items != nullptr) {
        b.items->afterReset = [this, control = &c] {
            Updating u(updating_);
            if (Bound* bb = bound(*control)) {
                applyListIndex(*bb);
                applyText(*bb);
            }
        };
    }
}

void WindowBinding::buildMenus() {
    QMenuBar* bar = menuBar();
    if (bar == nullptr) {
        return;
    }
    bar->setNativeMenuBar(false);
    for (forms::MenuItem* m : window_.menuBar()) {
        buildMenuItem(*m, bar);
    }
    updateShortcuts();
}

void WindowBinding::updateShortcuts() {
    // A shortcut acts only while its item and every menu above it are enabled and
    // visible. Qt would still let the key trigger an enabled item of a disabled menu
    // (and so keep it from the window), so the key is bound only while it can act.
    for (forms::MenuItem* item : shortcutItems_) {
        if (QAction* action = actionFor(*item)) {
            const QKeySequence key =
                item->available() ? QKeySequence(qs(item->shortcut())) : QKeySequence();
            if (action->shortcut() != key) {
                action->setShortcut(key);
            }
        }
    }
}

QAction* WindowBinding::buildMenuItem(forms::MenuItem& item, QWidget* into) {
    const QString text = literalCaption(item.caption());
    QAction* action = nullptr;
    if (item.parentMenu() == nullptr || !item.items().empty()) {
        auto* menu = new QMenu(text, into);
        menu->setObjectName(qs(item.name()));
        for (forms::MenuItem* child : item.items()) {
            buildMenuItem(*child, menu);
        }
        action = menu->menuAction();
        // Opening a menu is its click, as the program's menus have always had it.
        connect(menu, &QMenu::aboutToShow, this, [this, &item] {
            if (!echo()) {
                guarded([&] { item.userClick(); });
            }
        });
    } else {
        // A separator with a text is drawn as a titled section by some styles: the "-"
        // caption only says "separator".
        action = new QAction(item.separator() ? QString() : text, into);
        action->setSeparator(item.separator());
        connect(action, &QAction::triggered, this, [this, &item, action] {
            if (echo()) {
                return;
            }
            guarded([&] { item.userClick(); });
            // Qt flips a checkable action itself; the model's mark is what counts.
            Updating u(updating_);
            action->setCheckable(item.checked());
            action->setChecked(item.checked());
        });
        if (!item.shortcut().empty()) {
            action->setShortcutContext(Qt::WindowShortcut);
            // Also on the window itself, so the key works while the menu bar is hidden
            // (full-screen state).
            top_->addAction(action);
            shortcutItems_.push_back(&item);
        }
    }
    action->setObjectName(qs(item.name()));
    into->addAction(action);
    actions_[&item] = action;
    Updating u(updating_);
    action->setEnabled(item.enabled());
    action->setVisible(item.visible());
    action->setCheckable(item.checked());
    action->setChecked(item.checked());
    return action;
}

// ---- lookups

WindowBinding::Bound* WindowBinding::bound(const forms::Control& control) {
    auto it = bound_.find(&control);
    return it == bound_.end() ? nullptr : &it->second;
}

QWidget* WindowBinding::widgetFor(const forms::Control& control) const {
    auto it = bound_.find(&control);
    return it == bound_.end() ? nullptr : it->second.widget;
}

QAction* WindowBinding::actionFor(const forms::MenuItem& item) const {
    auto it = actions_.find(&item);
    return it == actions_.end() ? nullptr : it->second;
}

forms::Control* WindowBinding::controlAt(const QWidget* widget) const {
    for (const QWidget* w = widget; w != nullptr && w != top_; w = w->parentWidget()) {
        auto it = controlOf_.find(w);
        if (it != controlOf_.end()) {
            return it->second;
        }
    }
    return nullptr;
}

// ---- model to widgets

void WindowBinding::controlChanged(forms::Control& control, forms::Property what) {
    if (dying_ || !top_) {
        return;
    }
    Updating u(updating_);
    if (&control == &window_) {
        windowChanged(what);
        return;
    }
    if (control.kind() == Kind::MenuItem) {
        applyMenuItem(static_cast<forms::MenuItem&>(control), what);
        return;
    }
    Bound* b = bound(control);
    if (b == nullptr) {
        return;
    }
    switch (what) {
        case Property::Caption:
        case Property::Text:
        case Property::Value:
            applyText(*b);
            break;
        case Property::Enabled:
            b->widget->setEnabled(control.enabled());
            break;
        case Property::Visible:
            applyVisible(*b);
            break;
        case Property::Geometry:
            applyGeometry(*b);
            break;
        case Property::Items:
            applyItems(*b);
            break;
        case Property::ListIndex:
            applyListIndex(*b);
            break;
        case Property::Appearance:
            applyAppearance(*b);
            break;
        case Property::Picture:
            applyPicture(*b);
            break;
        case Property::Focus:
            b->widget->setFocus(Qt::OtherFocusReason);
            break;
        case Property::Checked:
        case Property::Interval:
        case Property::WindowState:
            break;
    }
}

void WindowBinding::applyAll(Bound& b) {
    applyAppearance(b);
    applyText(b);
    applyItems(b);
    if (b.items != nullptr) {
        b.items->flush();
    }
    applyListIndex(b);
    applyPicture(b);
    b.widget->setEnabled(b.control->enabled());
    applyGeometry(b);
    applyVisible(b);
}

void WindowBinding::applyGeometry(Bound& b) {
    forms::Control& c = *b.control;
    if (c.kind() == Kind::Line) {
        const auto& line = static_cast<const forms::Line&>(c);
        auto* frame = static_cast<QFrame*>(b.widget);
        const int x = std::min(line.x1(), line.x2());
        const int y = std::min(line.y1(), line.y2());
        const int w = std::abs(line.x2() - line.x1()) + 1;
        const int h = std::abs(line.y2() - line.y1()) + 1;
        frame->setFrameShape(w >= h ? QFrame::HLine : QFrame::VLine);
        frame->setGeometry(x, y, w, h);
        return;
    }
    if (c.kind() == Kind::Label) {
        auto& label = static_cast<forms::Label&>(c);
        if (label.autoSize()) {
            // The label's size follows its text, in the model too, as the program's
            // labels have always done.
            const QFontMetrics metrics(b.widget->font());
            const int w = metrics.horizontalAdvance(qs(label.caption()));
            const int h = metrics.height();
            if (w != label.width() || h != label.height()) {
                label.setGeometry(label.left(), label.top(), w, h);
                return;  // the change comes back here with the new size
            }
        }
    }
    b.widget->setGeometry(c.left(), c.top(), std::max(0, c.width()), std::max(0, c.height()));
    if (c.kind() == Kind::ImageBox) {
        applyPicture(b);
    }
}

void WindowBinding::applyVisible(Bound& b) {
    const bool visible = b.control->visible();
    if (visible && b.textStale) {
        applyText(b);
    }
    b.widget->setVisible(visible);
}

void WindowBinding::applyAppearance(Bound& b) {
    forms::Control& c = *b.control;
    QWidget* w = b.widget;
    if (c.kind() == Kind::BrowserView) {
        return;  // the view draws its pages itself
    }
    w->setToolTip(qs(c.toolTip()));
    w->setFont(toQFont(c.font()));

    const std::optional<QColor> fore = toQColor(c.foreColor());
    const std::optional<QColor> back = toQColor(c.backColor());
    QPalette p;
    auto set = [&](const std::optional<QColor>& color,
                   std::initializer_list<QPalette::ColorRole> roles) {
        if (color) {
            for (QPalette::ColorRole r : roles) {
                p.setColor(r, *color);
            }
        }
    };
    bool fill = back.has_value();
    switch (c.kind()) {
        case Kind::TextBox: {
            set(back, {QPalette::Base});
            set(fore, {QPalette::Text});
            fill = false;
            const bool border = c.border();
            if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                edit->setFrame(border);
            } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
                auto& box = static_cast<forms::TextBox&>(c);
                plain->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
                plain->setVerticalScrollBarPolicy(box.verticalScrollBar() ? Qt::ScrollBarAlwaysOn
                                                                          : Qt::ScrollBarAlwaysOff);
                plain->setReadOnly(false);
            }
            break;
        }
        case Kind::ComboBox: {
            auto& combo = static_cast<forms::ComboBox&>(c);
            auto* box = static_cast<QComboBox*>(w);
            set(back, {QPalette::Base, QPalette::Button});
            set(fore, {QPalette::Text, QPalette::ButtonText, QPalette::WindowText});
            fill = false;
            const bool editable = combo.style() == forms::ComboBox::Style::DropDownCombo;
            if (box->isEditable() != editable) {
                box->setEditable(editable);
                if (editable) {
                    box->setCompleter(nullptr);
                }
            }
            break;
        }
        case Kind::ListBox:
            set(back, {QPalette::Base});
            set(fore, {QPalette::Text});
            fill = false;
            static_cast<QListView*>(w)->setFrameShape(c.border() ? QFrame::StyledPanel
                                                                 : QFrame::NoFrame);
            break;
        case Kind::Button:
            set(back, {QPalette::Button});
            set(fore, {QPalette::ButtonText});
            fill = false;
            break;
        case Kind::Label: {
            auto& label = static_cast<forms::Label&>(c);
            set(back, {QPalette::Window});
            set(fore, {QPalette::WindowText});
            fill = back.has_value() && !label.transparent();
            static_cast<QLabel*>(w)->setAlignment(toQAlignment(label.alignment()));
            break;
        }
        case Kind::Frame:
            set(back, {QPalette::Window});
            set(fore, {QPalette::WindowText});
            fill = true;
            static_cast<QFrame*>(w)->setFrameShape(c.border() ? QFrame::Box : QFrame::NoFrame);
            break;
        case Kind::Line:
            set(fore, {QPalette::WindowText});
            fill = false;
            break;
        case Kind::ImageBox:
            set(back, {QPalette::Window});
            static_cast<QLabel*>(w)->setFrameShape(c.border() ? QFrame::Box : QFrame::NoFrame);
            break;
        case Kind::CheckBox:
            set(back, {QPalette::Window, QPalette::Button});
            set(fore, {QPalette::WindowText});
            break;
        default:
            break;
    }
    w->setPalette(p);
    w->setAutoFillBackground(fill);
    if (c.kind() == Kind::Label || c.kind() == Kind::ImageBox) {
        applyGeometry(b);
    }
}

void WindowBinding::applyText(Bound& b) {
    forms::Control& c = *b.control;
    switch (c.kind()) {
        case Kind::Label: {
            auto& label = static_cast<forms::Label&>(c);
            static_cast<QLabel*>(b.widget)->setText(qs(label.caption()));
            if (label.autoSize()) {
                applyGeometry(b);
            }
            break;
        }
        case Kind::TextBox: {
            auto& box = static_cast<forms::TextBox&>(c);
            if (auto* edit = qobject_cast<QLineEdit*>(b.widget)) {
                const QString text = qs(box.text());
                if (edit->text() != text) {
                    edit->setText(text);
                }
            } else if (auto* plain = qobject_cast<QPlainTextEdit*>(b.widget)) {
                if (!box.visible()) {
                    b.textStale = true;
                    break;
                }
                b.textStale = false;
                const QString text = qs(box.text());
                if (plain->toPlainText() != text) {
                    plain->setPlainText(text);
                }
            }
            break;
        }
        case Kind::ComboBox: {
            auto& combo = static_cast<forms::ComboBox&>(c);
            auto* box = static_cast<QComboBox*>(b.widget);
            if (box->isEditable()) {
                const QString text = qs(combo.text());
                if (box->currentText() != text) {
                    box->setEditText(text);
                }
            } else {
                applyListIndex(b);
            }
            break;
        }
        case Kind::CheckBox: {
            auto& check = static_cast<forms::CheckBox&>(c);
            auto* box = static_cast<QCheckBox*>(b.widget);
            box->setText(literalCaption(check.caption()));
            box->setChecked(check.value() != 0);
            break;
        }
        case Kind::Button:
            static_cast<QPushButton*>(b.widget)->setText(
                literalCaption(static_cast<forms::Button&>(c).caption()));
            break;
        default:
            break;
    }
}

void WindowBinding::applyItems(Bound& b) {
    if (b.items != nullptr) {
        b.items->itemsChanged();
    }
}

void WindowBinding::applyListIndex(Bound& b) {
    if (b.items == nullptr) {
        return;
    }
    auto& list = static_cast<forms::ListControl&>(*b.control);
    const long long index = list.listIndex();
    if (b.items->stale() && index >= b.items->rowCount()) {
        b.items->flush();  // puts the selection back itself
        return;
    }
    if (auto* box = qobject_cast<QComboBox*>(b.widget)) {
        if (box->currentIndex() != index) {
            box->setCurrentIndex(static_cast<int>(index));
        }
        if (box->isEditable()) {
            const QString text = qs(static_cast<forms::ComboBox&>(list).text());
            if (box->currentText() != text) {
                box->setEditText(text);
            }
        }
    } else if (auto* view = qobject_cast<QListView*>(b.widget)) {
        QItemSelectionModel* selection = view->selectionModel();
        if (index < 0) {
            selection->clear();
        } else {
            const QModelIndex mi = b.items->index(static_cast<int>(index));
            selection->setCurrentIndex(mi, QItemSelectionModel::ClearAndSelect);
            view->scrollTo(mi);
        }
    }
}

void WindowBinding::applyPicture(Bound& b) {
    if (b.control->kind() != Kind::ImageBox) {
        return;
    }
    auto& box = static_cast<forms::ImageBox&>(*b.control);
    auto* label = static_cast<QLabel*>(b.widget);
    if (box.picture().empty()) {
        label->clear();
        return;
    }
    const QSize size =
        box.stretch() ? QSize(std::max(1, box.width()), std::max(1, box.height())) : QSize();
    const QImage image = loadPicture(box.picture(), size);
    label->setScaledContents(box.stretch());
    if (image.isNull()) {
        label->clear();
    } else {
        label->setPixmap(QPixmap::fromImage(image));
    }
}

void WindowBinding::applyMenuItem(forms::MenuItem& item, forms::Property what) {
    QAction* action = actionFor(item);
    if (action == nullptr) {
        return;
    }
    switch (what) {
        case Property::Caption:
            action->setSeparator(item.separator() && item.items().empty() &&
                                 item.parentMenu() != nullptr);
            action->setText(action->isSeparator() ? QString() : literalCaption(item.caption()));
            break;
        case Property::Enabled:
            action->setEnabled(item.enabled());
            updateShortcuts();
            break;
        case Property::Visible:
            action->setVisible(item.visible());
            updateShortcuts();
            break;
        case Property::Checked:
            action->setCheckable(item.checked());
            action->setChecked(item.checked());
            break;
        default:
            break;
    }
}

// ---- the window itself

void WindowBinding::windowChanged(forms::Property what) {
    switch (what) {
        case Property::Caption:
            top_->setWindowTitle(qs(window_.caption()));
            break;
        case Property::Geometry:
            applyWindowGeometry();
            break;
        case Property::WindowState:
            applyWindowState();
            break;
        case Property::Enabled:
            top_->setEnabled(window_.enabled());
            break;
        case Property::Visible:
            if (window_.visible()) {
                top_->show();
                shownOnce_ = true;
            } else {
                top_->hide();
            }
            break;
        case Property::Focus:
            top_->activateWindow();
            top_->raise();
            break;
        default:
            break;
    }
}

void WindowBinding::applyWindowGeometry() {
    const forms::WindowState state = window_.windowState();
    if (state != forms::WindowState::Normal) {
        return;  // kept for when the window is normal again
    }
    const int w = px(window_.width());
    const int h = px(window_.height());
    top_->move(px(window_.left()), px(window_.top()));
    if (w > 0 && h > 0) {
        if (window_.fixedDialog()) {
            top_->setFixedSize(w, h);
        } else {
            top_->resize(w, h);
        }
    }
}

QSize WindowBinding::expectedInnerSize(forms::WindowState state) const {
    const QScreen* screen =
        top_->screen() != nullptr ? top_->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return {};
    }
    const bool full = state == forms::WindowState::FullScreen;
    const QRect area = full ? screen->geometry() : screen->availableGeometry();
    QMargins frame;
    if (!full && top_->windowHandle() != nullptr) {
        frame = top_->windowHandle()->frameMargins();
    }
    int menu = 0;
    if (QMenuBar* bar = menuBar(); bar != nullptr && !full) {
        menu = bar->heightForWidth(area.width() - frame.left() - frame.right());
        if (menu <= 0) {
            menu = bar->sizeHint().height();
        }
    }
    return {area.width() - frame.left() - frame.right(),
            area.height() - frame.top() - frame.bottom() - menu};
}

void WindowBinding::applyWindowState() {
    const forms::WindowState state = window_.windowState();
    if (QMenuBar* bar = menuBar()) {
        // Full screen shows the client area alone, as the program lays it out.
        bar->setVisible(state != forms::WindowState::FullScreen);
    }
    top_->setWindowState(toQtState(state));
    if (state == forms::WindowState::Normal) {
        applyWindowGeometry();
    }
    // The load handler maximises the window before it is shown and reads its inner
    // size at once: give it the size the window will have. Real resizes correct it.
    if (!top_->isVisible() &&
        (state == forms::WindowState::Maximized || state == forms::WindowState::FullScreen)) {
        const QSize inner = expectedInnerSize(state);
        if (inner.isValid()) {
            window_.hostResized(inner.width(), inner.height());
        }
    }
}

void WindowBinding::reportInnerSize() {
    const QSize size = client_->size();
    if (size.width() == window_.innerWidth() && size.height() == window_.innerHeight()) {
        return;
    }
    guarded([&] { window_.hostResized(size.width(), size.height()); });
}

void WindowBinding::reportWindowState() {
    const forms::WindowState state = fromQtState(top_->windowState());
    if (QMenuBar* bar = menuBar()) {
        bar->setVisible(state != forms::WindowState::FullScreen);
    }
    if (state != window_.windowState()) {
        guarded([&] { window_.hostStateChanged(state); });
    }
}

bool WindowBinding::eventFilter(QObject* watched, QEvent* event) {
    if (dying_) {
        return false;
    }
    if (watched == client_ && event->type() == QEvent::Resize && top_->isVisible()) {
        reportInnerSize();
    }
    if (watched == top_) {
        switch (event->type()) {
            case QEvent::WindowStateChange:
                if (updating_ == 0) {
                    reportWindowState();
                }
                break;
            case QEvent::Show:
                // The first real size may equal the one reported before showing.
                QTimer::singleShot(0, this, [this] {
                    if (!dying_ && top_ && top_->isVisible()) {
                        reportInnerSize();
                    }
                });
                break;
            case QEvent::Close: {
                bool mayClose = true;
                guarded([&] { mayClose = window_.hostClose(); });
                if (!mayClose) {
                    event->ignore();
                    return true;
                }
                guarded([&] { window_.setVisible(false); });
                if (isMain_) {
                    QCoreApplication::quit();
                }
                break;
            }
            default:
                break;
        }
    }
    if (event->type() == QEvent::KeyPress && qobject_cast<QComboBox*>(watched) != nullptr) {
        // Enter in an editable combo would pick the item matching its text and raise its
        // click; the key is the window's (the forward step), not a pick.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            return true;
        }
    }
    return false;
}

// ---- user input

void WindowBinding::keyPressed(QWidget* widget, int keyCode, int shift) {
    if (window_.keyPreview()) {
        window_.hostKeyDown(keyCode, shift);
    }
    forms::Control* c = controlAt(widget);
    if (c != nullptr && c->kind() == Kind::TextBox) {
        static_cast<forms::TextBox*>(c)->userKeyDown(keyCode, shift);
    }
}

void WindowBinding::focusChangedTo(QWidget* now) {
    if (dying_) {
        return;
    }
    forms::Control* c = controlAt(now);
    if (c != window_.focusedControl()) {
        guarded([&] { window_.hostFocusChanged(c); });
    }
}

}  // namespace qtui
