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

}  // namespace quadrivo
