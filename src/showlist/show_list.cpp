#include "showlist/show_list.h"

namespace quadrivo {

ShowList::ShowList(const Controls& c, platform::Platform& platform, ShowListEvents& events)
    : window_(c.window),
      DoveShow(c.DoveShow),
      labelShow(c.labelShow),
      Slab(c.Slab),
      Tastiera(c.Tastiera),
      menuFileScegli(c.menuFileScegli),
      menuView(c.menuView),
      menuSlShow(c.menuSlShow),
      menuStrumenti(c.menuStrumenti),
      WebBrwI(c.WebBrwI),
      WebBrwT(c.WebBrwT),
      platform_(platform),
      events_(events) {}

std::int64_t ShowList::indexOf(const std::string& path) const {
    const std::int64_t count = DoveShow.listCount();
    std::int64_t i = 0;
    while (i < count && DoveShow.list(i) != path) {
        ++i;
    }
    return i;
}

void ShowList::removeEntry(std::int64_t index) {
    DoveShow.removeItem(index);
}

void ShowList::stepTo(std::int64_t position) {
    showAtt_ = position;
    Slab[2].setCaption(showAtt_ == showTot_ ? "FINE" : "Att=" + forms::str(showAtt_));
}

void ShowList::setCurrent(std::int64_t position) {
    showAtt_ = position;
    Slab[2].setCaption("Att=" + forms::str(showAtt_));
}

void ShowList::standBefore(std::int64_t position) {
    showAtt_ = position - 1;
}

void ShowList::runPastEnd() {
    ++showAtt_;
}

void ShowList::recount(std::int64_t total, std::int64_t shift) {
    showTot_ = total;
    Slab[1].setCaption("Tot=" + forms::str(showTot_));
    showAtt_ += shift;
    Slab[2].setCaption(showAtt_ < showTot_ ? "Att=" + forms::str(showAtt_) : "FINE");
}

}  // namespace quadrivo
