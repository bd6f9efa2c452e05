// The manager window: the names in the show and the names set aside, moving one from
// list to list, the preview of the name last clicked, and opening and closing the window.
#include "forms/failure.h"
#include "forms/item_list.h"
#include "forms/numeric.h"
#include "setaside/set_aside.h"

namespace quadrivo {

namespace {
// The preview's longer side, in twips.
constexpr float kPreviewSide = 1935.0f;

// After a move neither list shows a pick: the moved name left its list, and a highlight
// left on a name of the other list would look picked while the buttons follow the list
// clicked last; the next click on any name, that one included, picks it.
void clearPicks(Form2& f2) {
    forms::resumeNext([&] { f2.ListSI.setListIndex(-1); });
    forms::resumeNext([&] { f2.ListNO.setListIndex(-1); });
}
}  // namespace

void SetAside::wireManager(Form2& f2) {
    f2.ListNO.onClick = [this] { ListNO_Click(); };
    f2.ListSI.onClick = [this] { ListSI_Click(); };
    f2.ComNo.onClick = [this] { ComNo_Click(); };
    f2.ComSi.onClick = [this] { ComSi_Click(); };
    f2.onUnload = [this](std::int16_t& Cancel) { Form2_Unload(Cancel); };
    f2.Minia.onPictureRead = [this](const std::string& path, int width, int height) {
        previewRead(path, width, height);
    };
}

void SetAside::menuGestAcc_Click() {
    slideshow_.pause();
    c_.window.setVisible(false);
    form2().setVisible(true);
}

void SetAside::Form2_Unload(std::int16_t& Cancel) {
    if (Quitting) {
        return;
    }
    Cancel = 1;
    form2().setVisible(false);
    c_.window.setVisible(true);
    menuGestAccRitorno();
}

void SetAside::menuGestAccRitorno() {
    thumbStrip_.BuildThumbsPage();
    forms::resumeNext([&] { c_.WebBrwT.Navigate2("about:blank"); });
    forms::resumeNext([&] {
        if (thumbStrip_.HDocBrwT == nullptr) {
            throw forms::Failure("the strip has no document yet");
        }
        thumbStrip_.writePage();
    });
}

void SetAside::ListNO_Click() {
    if (Disposing) {
        return;
    }
    Form2& f2 = form2();
    // A selection taken away from code raises the click too; there is nothing to show.
    if (f2.ListNO.listIndex() < 0) {
        return;
    }
    f2.LisClic = f2.ListNO.text();
    ShowPreview();
    f2.ComNo.setEnabled(false);
    f2.ComSi.setEnabled(true);
}

void SetAside::ListSI_Click() {
    Form2& f2 = form2();
    if (f2.ListSI.listIndex() < 0) {
        return;
    }
    f2.LisClic = f2.ListSI.text();
    ShowPreview();
    f2.ComNo.setEnabled(true);
    f2.ComSi.setEnabled(false);
}

void SetAside::ShowPreview() {
    Form2& f2 = form2();
    f2.Minia.setStretch(false);
    f2.Minia.setPicture(showList_.FolderPath + showList_.PathSep + f2.LisClic);
    // The toolkit reads the file away from the window; previewRead sizes the box once
    // the picture's own size is known.
}

void SetAside::previewRead(const std::string& path, int width, int height) {
    Form2& f2 = form2();
    forms::ImageBox& Minia = f2.Minia;
    if (Minia.stretch()) {
        return;  // the scaled drawing of a preview already sized
    }
    if (width <= 0 || height <= 0) {
        // Not a picture (gone, unreadable, not an image): an empty box of its design size.
        Minia.setPicture("");
        Minia.setGeometry(Minia.left(), Minia.top(), forms::px(1935), forms::px(1935));
        Minia.setStretch(true);
        return;
    }
    // Without stretching the box has taken the picture's own size.
    const float h = static_cast<float>(Minia.height() * forms::kTwipsPerPixel);
    const float w = static_cast<float>(Minia.width() * forms::kTwipsPerPixel);
    float r = h / kPreviewSide;
    if (w / kPreviewSide > r) {
        r = w / kPreviewSide;
    }
    const double heightTwips = h / r;
    const double widthTwips = w / r;
    Minia.setGeometry(Minia.left(), Minia.top(), forms::toInt32(widthTwips / forms::kTwipsPerPixel),
                      forms::toInt32(heightTwips / forms::kTwipsPerPixel));
    Minia.setStretch(true);
    Minia.setPicture(path);
}

void SetAside::ComNo_Click() {
    Form2& f2 = form2();
    const long long index = f2.ListSI.listIndex();
    if (index < 0) {
        return;
    }
    if (index == showList_.ShowAtt() - 1) {
        sposta(65);
        clearPicks(f2);
        return;
    }
    const std::string name = f2.ListSI.list(index);
    putAside(name);
    showList_.removeEntry(index);
    f2.ListSI.removeItem(index);
    // Whether the entry lay before the current picture, in the order the list keeps. An
    // empty path box (the show has run out) lies before every entry.
    const std::string path = showList_.FolderPath + showList_.PathSep + name;
    showList_.recount(f2.ListSI.listCount(),
                      forms::compareNames(c_.DoveShow.text(), path) > 0 ? -1 : 0);
    showTotals();
    clearPicks(f2);
}

void SetAside::ComSi_Click() {
    Form2& f2 = form2();
    const long long index = f2.ListNO.listIndex();
    if (index < 0) {
        return;
    }
    const std::string name = f2.ListNO.list(index);
    const std::string path = showList_.FolderPath + showList_.PathSep + name;
    f2.ListSI.addItem(name);
    c_.DoveShow.addItem(path);
    showList_.recount(f2.ListSI.listCount(),
                      forms::compareNames(c_.DoveShow.text(), path) > 0 ? 1 : 0);
    f2.ListNO.removeItem(index);
    setAsideFrom_.erase(name);
    showTotals();
    clearPicks(f2);
}

}  // namespace quadrivo
