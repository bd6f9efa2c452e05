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
      c_(c),
      showList_(showList),
      slideshow_(slideshow),
      thumbStrip_(thumbStrip) {
    // Nothing can be undone before a picture has gone to the trash.
    c_.menuAnnulla.setEnabled(false);
}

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
        // A set-aside name says how many twins go with it; the item stays the bare name.
        form2_->ListNO.rowText = [this](const std::string& name) {
            auto it = setAsideFrom_.find(name);
            if (it == setAsideFrom_.end() || it->second.twins.empty()) {
                return name;
            }
            return name + " (+" + std::to_string(it->second.twins.size()) + ")";
        };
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

void SetAside::namesOfShow(std::size_t prefixLength) {
    form2().ListSI.followItems(c_.DoveShow, prefixLength);
}

void SetAside::showTotals() {
    Form2& f2 = form2();
    f2.TotSI.setCaption(forms::str(f2.ListSI.listCount()));
    f2.TotNO.setCaption(forms::str(f2.ListNO.listCount()));
}

void SetAside::putAside(const std::string& name) {
    SetAsideName entry{showList_.FolderPath, {}};
    // Known before the name shows in the list, which shows their count. A folder that
    // does not answer leaves the name without twins: its file is not touched here.
    forms::resumeNext([&] { entry.twins = twinsOf(entry.folder, name); });
    setAsideFrom_[name] = std::move(entry);
    form2().ListNO.addItem(name);
}

std::optional<std::string> SetAside::setAsideFolder(const std::string& name) const {
    auto it = setAsideFrom_.find(name);
    if (it == setAsideFrom_.end()) {
        return std::nullopt;
    }
    return it->second.folder;
}

std::vector<std::string> SetAside::setAsideTwins(const std::string& name) const {
    auto it = setAsideFrom_.find(name);
    return it == setAsideFrom_.end() ? std::vector<std::string>() : it->second.twins;
}

bool SetAside::hasCurrentPicture() {
    const std::int64_t ShowAtt = showList_.ShowAtt();
    if (ShowAtt < 1 || ShowAtt > showList_.ShowTot() || ShowAtt > c_.DoveShow.listCount()) {
        return false;
    }
    // The path box is editable and a thumbnail outside the show can be shown: what is
    // set aside or deleted is only ever the show's own entry, and only while the path box
    // names it, so a typed or stray path is never touched.
    return c_.DoveShow.text() == c_.DoveShow.list(ShowAtt - 1);
}

void SetAside::sposta(int aaa) {
    if (c_.TempoSlide.timerEnabled()) {
        slideshow_.pause();
    }
    if (!hasCurrentPicture()) {
        slideshow_.pause();
        return;
    }
    Form2& f2 = form2();
    const std::string current = c_.DoveShow.text();
    bool leaves = true;

    if (aaa == kSetAsideKey) {
        const std::int64_t nameLength = static_cast<std::int64_t>(current.size()) -
                                        static_cast<std::int64_t>(showList_.FolderPath.size()) - 1;
        putAside(nameLength > 0 ? current.substr(current.size() - nameLength) : std::string());
    } else if (aaa == kDeleteKey) {
        slideshow_.pause();
        const bool toTrash = c_.menuBin.checked();
        bool remove = toTrash;
        if (!toTrash) {
            remove = platform_.messages.show(question("Sei sicuro ?", "CANCELLARE DAL DISCO")) ==
                     platform::MessageAnswer::Yes;
        }
        if (remove) {
            // The file is still there after a refusal, so the picture stays current and in
            // the show, and the user learns why.
            if (!removeWithTwins(current, toTrash)) {
                return;
            }
        } else {
            // Kept: the forward step below lands on the same picture and shows it anew.
            showList_.standBefore(showList_.ShowAtt());
            leaves = false;
        }
    }

    if (showList_.ShowAtt() < showList_.ShowTot()) {
        slideshow_.menuSAvanti_Click();
    } else {
        c_.WebBrwI.Navigate2("about:blank");
        c_.DoveShow.setText("");
        showList_.runPastEnd();
    }
    if (c_.TempoSlide.timerEnabled()) {
        slideshow_.pause();
    }

    if (leaves) {
        // The picture that left lies just before the one the step landed on.
        const std::int64_t removed = showList_.ShowAtt() - 2;
        f2.ListSI.removeItem(removed);
        showList_.removeEntry(removed);
    }
    showList_.recount(f2.ListSI.listCount(), leaves ? -1 : 0);
    showTotals();
}

platform::MessageRequest SetAside::question(const std::string& text,
                                            const std::string& title) const {
    platform::MessageRequest request;
    request.owner = &c_.window;
    request.text = text;
    request.title = title;
    request.buttons = platform::MessageButtons::YesNo;
    request.icon = platform::MessageIcon::None;
    request.defaultButton = platform::MessageAnswer::Yes;
    return request;
}

void SetAside::showError(const std::string& text) {
    platform::MessageRequest box;
    box.owner = &c_.window;
    box.text = text;
    box.title = "Errore";
    box.buttons = platform::MessageButtons::Ok;
    box.icon = platform::MessageIcon::Critical;
    box.defaultButton = platform::MessageAnswer::Ok;
    platform_.messages.show(box);
}

void SetAside::SwapDeleteRule() {
    const bool toBin = !c_.menuBin.checked();
    c_.menuBin.setChecked(toBin);
    c_.menuNobin.setChecked(!toBin);
}

platform::TrashedFile SetAside::RecycleFile(const std::string& path) {
    return platform_.trash.recycle(path);
}

std::optional<SetAside::Refusal> SetAside::removeFile(const std::string& path, bool toTrash,
                                                      platform::TrashedFile* trashed) {
    try {
        if (toTrash) {
            platform::TrashedFile where = RecycleFile(path);
            if (trashed != nullptr) {
                *trashed = std::move(where);
            }
        } else {
            platform_.files.deleteFile(path);
        }
        return std::nullopt;
    } catch (const platform::RemovalFailure& failure) {
        return Refusal{path, failure.reason()};
    } catch (const forms::Failure&) {
        return Refusal{path, platform::RemovalRefusal::Other};
    }
}

namespace {

std::string reasonText(platform::RemovalRefusal reason, bool toTrash) {
    using platform::RemovalRefusal;
    switch (reason) {
        case RemovalRefusal::NoTrash:
            return "questo posto non ha un Cestino, o il Cestino lo rifiuta";
        case RemovalRefusal::NotAllowed:
            return toTrash
                       ? "il Cestino lo rifiuta: la cartella o il file non si possono modificare"
                       : "la cartella o il file non si possono modificare";
        case RemovalRefusal::Missing:
            return "il file non c'è più";
        case RemovalRefusal::NameTooLong:
            return toTrash ? "il Cestino lo rifiuta: il nome è troppo lungo"
                           : "il nome è troppo lungo";
        case RemovalRefusal::NoAnswer:
            return "il disco non ha risposto in tempo";
        case RemovalRefusal::Other:
            break;
    }
    return toTrash ? "il Cestino lo rifiuta" : "il sistema lo rifiuta";
}

}  // namespace

void SetAside::reportRefusals(const std::vector<Refusal>& refusals, bool toTrash) {
    if (refusals.empty()) {
        return;
    }
    // A long list of refusals (a whole unreachable folder at closing) stays one readable box.
    constexpr std::size_t kListed = 10;
    std::string text;
    if (refusals.size() == 1) {
        text = std::string(toTrash ? "Impossibile mettere nel Cestino il file\n"
                                   : "Impossibile cancellare il file\n") +
               refusals[0].path + "\n\nMotivo: " + reasonText(refusals[0].reason, toTrash) +
               ".\nIl file resta dov'è.";
    } else {
        text = toTrash ? "Impossibile mettere nel Cestino questi file, che restano dove sono:\n"
                       : "Impossibile cancellare questi file, che restano dove sono:\n";
        for (std::size_t i = 0; i < refusals.size() && i < kListed; ++i) {
            text += "\n" + refusals[i].path + " (" + reasonText(refusals[i].reason, toTrash) + ")";
        }
        if (refusals.size() > kListed) {
            text += "\n... e altri " + std::to_string(refusals.size() - kListed) + ".";
        }
    }
    showError(text);
}

}  // namespace quadrivo
