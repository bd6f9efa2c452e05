#include "thumbnails/thumb_strip.h"

#include "browserview/file_url.h"

namespace quadrivo {

ThumbStrip::ThumbStrip(const Controls& c, ShowList& showList)
    : window_(c.window),
      DoveShow(c.DoveShow),
      ThumbsList(c.ThumbsList),
      menuThumb(c.menuThumb),
      menuView(c.menuView),
      menuSlShow(c.menuSlShow),
      menuStrumenti(c.menuStrumenti),
      WebBrwT(c.WebBrwT),
      WebBrwI(c.WebBrwI),
      Risoluzione(c.Risoluzione),
      showList_(showList) {}

void ThumbStrip::BuildThumbsPage() {
    // The page is written in one pass; a path can never change its markup, because the
    // four characters that could are written as entities. Each entry is a link to the
    // picture around its thumbnail.
    static const std::string kLinkOpen = "<br><A HREF=\"";
    static const std::string kLinkClose = "\" >";
    static const std::string kThumbOpen = "<IMG src=\"";
    static const std::string kThumbClose = "\" WIDTH=50 HEIGHT=50><br>";

    const auto& entries = DoveShow.items().items();
    std::size_t size = kThumbsHead.size() + kThumbsTail.size();
    for (const std::string& path : entries) {
        size += kLinkOpen.size() + kLinkClose.size() + kThumbOpen.size() + kThumbClose.size() +
                2 * path.size() + 16;
    }
    std::string page;
    page.reserve(size);
    page += kThumbsHead;
    for (const std::string& path : entries) {
        std::string safe = browserview::escapeMarkup(path);
        page += kLinkOpen;
        page += safe;
        page += kLinkClose;
        page += kThumbOpen;
        page += safe;
        page += kThumbClose;
    }
    page += kThumbsTail;
    ThumbsList.setText(std::move(page));

    if (DoveShow.listCount() > 0) {
        menuView.setEnabled(true);
        menuSlShow.setEnabled(true);
        menuStrumenti.setEnabled(true);
    }
}

void ThumbStrip::menuThumb_Click() {
    const int SW = window_.innerWidth();
    if (menuThumb.checked()) {
        menuThumb.setChecked(false);
        WebBrwT.setVisible(false);
        WebBrwI.setLeft(4);
        Risoluzione.setLeft(WebBrwI.left() + 2);
        WebBrwI.setWidth(SW - 8);
        return;
    }
    menuThumb.setChecked(true);
    WebBrwT.setVisible(true);
    WebBrwI.setLeft(WebBrwT.width() + 4);
    WebBrwI.setWidth((SW - 8) - WebBrwT.width());
    Risoluzione.setLeft(WebBrwI.left() + 2);
    thumbFollowScroll(WebBrwT.GetDocument(), true);
}

void ThumbStrip::hide() {
    if (menuThumb.checked()) {
        menuThumb_Click();
    }
}

void ThumbStrip::thumbFollowScroll(browserview::Document& document, bool withFocus) {
    const std::int64_t ShowTot = showList_.ShowTot;
    if (ShowTot == 0) {
        return;
    }
    const long long scrollHeight = document.bodyScrollHeight();
    const double offset = static_cast<double>(showList_.ShowAtt - 1) *
                          (static_cast<double>(scrollHeight) / static_cast<double>(ShowTot));
    if (withFocus) {
        WebBrwT.setFocus();
    }
    document.scrollTo(0, forms::toInt32(offset));
}

void ThumbStrip::followIfShown() {
    if (WebBrwT.visible()) {
        thumbFollowScroll(*HDocBrwT, true);
    }
}

}  // namespace quadrivo
