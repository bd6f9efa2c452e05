/*
 * Holds the 1-based position and the total, and writes both captions from them. Callers look an
 * entry up with indexOf, whose answer is 0-based, and add one before setting the position.
 * Removing an entry leaves both counters alone until recount is called.
 */
#include "showlist/show_list.h"

namespace quadrivo {

ShowList::ShowList(const Controls& c, platform::Platform& platform, ShowListEvents& events)
    : c_(c), platform_(platform), events_(events) {}

std::int64_t ShowList::indexOf(const std::string& path) const {
    const long long found = c_.DoveShow.items().find(path);
    return found >= 0 ? found : c_.DoveShow.listCount();
}

void ShowList::removeEntry(std::int64_t index) {
    c_.DoveShow.removeItem(index);
}

void ShowList::stepTo(std::int64_t position) {
    showAtt_ = position;
    c_.Slab[2].setCaption(showAtt_ == showTot_ ? "FINE" : "Att=" + forms::str(showAtt_));
}

void ShowList::setCurrent(std::int64_t position) {
    showAtt_ = position;
    c_.Slab[2].setCaption("Att=" + forms::str(showAtt_));
}

void ShowList::standBefore(std::int64_t position) {
    showAtt_ = position - 1;
}

void ShowList::runPastEnd() {
    ++showAtt_;
}

void ShowList::setTotal(std::int64_t total) {
    showTot_ = total;
    c_.Slab[1].setCaption("Tot=" + forms::str(showTot_));
}

void ShowList::recount(std::int64_t total, std::int64_t shift) {
    setTotal(total);
    showAtt_ += shift;
    // Chosen after the shift: with a total of 4, position 3 gives "Att=3", while 4 or 5 gives
    // "FINE".
    c_.Slab[2].setCaption(showAtt_ < showTot_ ? "Att=" + forms::str(showAtt_) : "FINE");
}

}  // namespace quadrivo
