#include "qt/binders/combo_box_binder.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>

#include "qt/binders/conversions.h"
#include "qt/guarded.h"
#include "qt/item_list_model.h"

namespace qtui {

namespace {

bool editableStyle(const forms::ComboBox& combo) {
    return combo.style() == forms::ComboBox::Style::DropDownCombo;
}

// A combo box whose drop-down list opens on the entry its edit text names, so the list
// of a large folder opens where the show stands, not at its first picture.
class ComboOpeningOnItsText : public QComboBox {
  public:
    ComboOpeningOnItsText(forms::ComboBox& combo, SignalOrigin& origin, QWidget* parent)
        : QComboBox(parent),
          combo_(combo),
          origin_(origin),
          enterIsTheWindows_(editableStyle(combo)) {}

    void showPopup() override {
        const long long found = combo_.items().find(combo_.text());
        if (found >= 0 && found < count() && found != currentIndex()) {
            SignalOrigin::ModelWriting writing(origin_);
            const QString text = currentText();
            setCurrentIndex(static_cast<int>(found));
            if (isEditable()) {
                setEditText(text);
            }
        }
        QComboBox::showPopup();
    }

  protected:
    bool event(QEvent* event) override {
        if (enterIsTheWindows_ && event->type() == QEvent::KeyPress) {
            // Enter in an editable combo would pick the item matching its text and raise
            // its click; the key is the window's (the forward step), not a pick.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                return true;
            }
        }
        return QComboBox::event(event);
    }

  private:
    forms::ComboBox& combo_;
    SignalOrigin& origin_;
    // Set for a combo built editable.
    bool enterIsTheWindows_;
};

}  // namespace

ComboBoxBinder::ComboBoxBinder(forms::ComboBox& combo, SignalOrigin& origin)
    : ListBinder(combo, origin), combo_(combo) {}

QWidget* ComboBoxBinder::createWidget(QWidget* parent) {
    auto* box = new ComboOpeningOnItsText(combo_, origin(), parent);
    box->setModel(makeItems(box));
    // A folder can hold 100,000 names: no sizing by contents, no per-row measuring.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (auto* list = qobject_cast<QListView*>(box->view())) {
        list->setUniformItemSizes(true);
    }
    box->setEditable(editableStyle(combo_));
    box->setInsertPolicy(QComboBox::NoInsert);
    if (box->isEditable()) {
        box->setCompleter(nullptr);
        QObject::connect(box->lineEdit(), &QLineEdit::textEdited, box, [this](const QString& text) {
            if (origin().fromUser()) {
                guarded([&] { combo_.userSetText(text.toStdString()); });
            }
        });
    }
    QObject::connect(box, &QComboBox::activated, box, [this](int index) {
        if (origin().fromUser()) {
            guarded([&] { combo_.userPick(index); });
        }
    });
    return box;
}

void ComboBoxBinder::applyText() {
    auto* box = static_cast<QComboBox*>(widget());
    if (box->isEditable()) {
        const QString text = shownLine(combo_.text());
        if (box->currentText() != text) {
            box->setEditText(text);
        }
    } else {
        applyListIndex();
    }
}

void ComboBoxBinder::applyStyle() {
    auto* box = static_cast<QComboBox*>(widget());
    const bool editable = editableStyle(combo_);
    if (box->isEditable() != editable) {
        box->setEditable(editable);
        if (editable) {
            box->setCompleter(nullptr);
        }
    }
}

bool ComboBoxBinder::paint(QPalette& palette, const Colours& colours) const {
    setRoles(palette, colours.back, {QPalette::Base, QPalette::Button});
    setRoles(palette, colours.fore, {QPalette::Text, QPalette::ButtonText, QPalette::WindowText});
    return false;
}

void ComboBoxBinder::showListIndex(long long index) {
    auto* box = static_cast<QComboBox*>(widget());
    if (box->currentIndex() != index) {
        box->setCurrentIndex(static_cast<int>(index));
    }
    if (box->isEditable()) {
        const QString text = shownLine(combo_.text());
        if (box->currentText() != text) {
            box->setEditText(text);
        }
    }
}

}  // namespace qtui
