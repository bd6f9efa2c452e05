#include "setaside/set_aside.h"

#include "forms/numeric.h"

namespace quadrivo {

namespace {
constexpr int kSetAsideKey = 65;
constexpr int kDeleteKey = 90;
}  // namespace

SetAside::SetAside(platform::Platform& platform, const Controls& c, ShowList& showList,
                   Slideshow& slideshow, ThumbStrip& thumbStrip)
    : platform_(platform),
      window_(c.window),
      DoveShow(c.DoveShow),
      Slab(c.Slab),
      TempoSlide(c.TempoSlide),
      WebBrwI(c.WebBrwI),
      menuBin(c.menuBin),
      menuNobin(c.menuNobin),
      WebBrwT(c.WebBrwT),
      showList_(showList),
      slideshow_(slideshow),
      thumbStrip_(thumbStrip) {}

SetAside::~SetAside() {
    release();
}

void SetAside::release() {
    if (form2_ && attached_) {
        attached_ = false;
        platform_.windows.detach(*form2_);
    }
}

Form2& SetAside::form2() {
    if (!form2_) {
        form2_ = std::make_unique<Form2>();
        wireManager(*form2_);
        platform_.windows.attach(*form2_);
        attached_ = true;
        form2_->Form_Load();
    }
    return *form2_;
}

void SetAside::clearLists() {
    form2().ListSI.clear();
    form2().ListNO.clear();
    setAsideFrom_.clear();
}

void SetAside::addName(const std::string& name) {
    form2().ListSI.addItem(name);
}

void SetAside::showTotals() {
    Form2& f2 = form2();
    f2.TotSI.setCaption(forms::str(f2.ListSI.listCount()));
    f2.TotNO.setCaption(forms::str(f2.ListNO.listCount()));
}

void SetAside::putAside(const std::string& name) {
    form2().ListNO.addItem(name);
    setAsideFrom_[name] = showList_.FolderPath;
}

std::optional<std::string> SetAside::setAsideFolder(const std::string& name) const {
    auto it = setAsideFrom_.find(name);
    if (it == setAsideFrom_.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool SetAside::hasCurrentPicture() {
    const std::int64_t ShowAtt = showList_.ShowAtt;
    if (ShowAtt < 1 || ShowAtt > showList_.ShowTot || ShowAtt > DoveShow.listCount()) {
        return false;
    }
    // The path box is editable and a thumbnail outside the show can be shown: what is
    // set aside or deleted is only ever the show's own entry, and only while the path box
    // names it, so a typed or stray path is never touched.
    return DoveShow.text() == DoveShow.list(ShowAtt - 1);
}

void SetAside::sposta(int aaa) {
    if (TempoSlide.timerEnabled()) {
        slideshow_.pause();
    }
    if (!hasCurrentPicture()) {
        slideshow_.pause();
        return;
    }
    std::int64_t& ShowAtt = showList_.ShowAtt;
    Form2& f2 = form2();
    const std::string current = DoveShow.text();
    bool leaves = true;

    if (aaa == kSetAsideKey) {
        const std::int64_t nameLength = static_cast<std::int64_t>(current.size()) -
                                        static_cast<std::int64_t>(showList_.FolderPath.size()) - 1;
        putAside(nameLength > 0 ? current.substr(current.size() - nameLength) : std::string());
    } else if (aaa == kDeleteKey) {
        slideshow_.pause();
        if (menuBin.checked()) {
            RecycleFile(current);
        } else {
            platform::MessageRequest question;
            question.owner = &window_;
            question.text = "Sei sicuro ?";
            question.title = "CANCELLARE DAL DISCO";
            question.buttons = platform::MessageButtons::YesNo;
            question.icon = platform::MessageIcon::None;
            question.defaultButton = platform::MessageAnswer::Yes;
            if (platform_.messages.show(question) == platform::MessageAnswer::Yes) {
                // A refusal (gone, read-only folder, in use) fails here: the picture
                // stays current and in the show.
                platform_.files.deleteFile(current);
            } else {
                // Kept: the forward step below lands on the same picture and shows it anew.
                --ShowAtt;
                leaves = false;
            }
        }
    }

    if (ShowAtt < showList_.ShowTot) {
        slideshow_.menuSAvanti_Click();
    } else {
        WebBrwI.Navigate2("about:blank");
        DoveShow.setText("");
        ++ShowAtt;
    }
    if (TempoSlide.timerEnabled()) {
        slideshow_.pause();
    }

    if (leaves) {
        const std::int64_t removed = ShowAtt - 2;
        f2.ListSI.removeItem(removed);
        showList_.removeEntry(removed);
        --ShowAtt;
    }

    showList_.ShowTot = f2.ListSI.listCount();
    Slab[1].setCaption("Tot=" + forms::str(showList_.ShowTot));
    Slab[2].setCaption(ShowAtt < showList_.ShowTot ? "Att=" + forms::str(ShowAtt) : "FINE");
    showTotals();
}

void SetAside::SwapDeleteRule() {
    const bool toBin = !menuBin.checked();
    menuBin.setChecked(toBin);
    menuNobin.setChecked(!toBin);
}

void SetAside::RecycleFile(const std::string& path) {
    platform_.trash.recycle(path);
}

}  // namespace quadrivo
