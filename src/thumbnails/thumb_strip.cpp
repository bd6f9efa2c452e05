#include "thumbnails/thumb_strip.h"

#include <optional>

#include "browserview/file_url.h"

namespace quadrivo {

ThumbStrip::ThumbStrip(const Controls& controls, ShowList& showList, Slideshow& slideshow,
                       WindowLayout& layout, platform::EventPump& events)
    : c_(controls), showList_(showList), slideshow_(slideshow), layout_(layout), events_(events) {}

std::string ThumbStrip::pageText() const {
    // The page is written in one pass; a path can never change its markup, because the
    // four characters that could are written as entities. Each entry is a link to the
    // picture around its thumbnail.
    static const std::string kLinkOpen = "<br><A HREF=\"";
    static const std::string kLinkClose = "\" >";
    static const std::string kThumbOpen = "<IMG src=\"";
    static const std::string kThumbClose = "\" WIDTH=50 HEIGHT=50><br>";

    const forms::ItemList& entries = c_.DoveShow.items();
    const std::size_t size = kThumbsHead.size() + kThumbsTail.size() +
                             entries.count() * (kLinkOpen.size() + kLinkClose.size() +
                                                kThumbOpen.size() + kThumbClose.size() + 16) +
                             2 * entries.length();
    std::string page;
    page.reserve(size);
    page += kThumbsHead;
    std::string escaped;
    entries.forEach([&](const std::string& path) {
        // Most names need no entity: they go in as they are, with no copy of their own.
        const bool plain = path.find_first_of("&\"<>") == std::string::npos;
        if (!plain) {
            escaped = browserview::escapeMarkup(path);
        }
        const std::string& safe = plain ? path : escaped;
        page += kLinkOpen;
        page += safe;
        page += kLinkClose;
        page += kThumbOpen;
        page += safe;
        page += kThumbClose;
    });
    page += kThumbsTail;
    return page;
}

void ThumbStrip::BuildThumbsPage() {
    // A million entries make a page of over 100 MB, and a hidden strip has no use for it:
    // the text is written from the entries when it is first read (the strip shown, or
    // its page written). Every change of the entries rebuilds the page, so the entries
    // read then are the ones of this call, or later ones whose own rebuild is on its way;
    // the discard, which keeps the old text, has it made first (keepPage).
    c_.ThumbsList.setTextOnRead([this] { return pageText(); });

    if (c_.DoveShow.listCount() > 0) {
        c_.menuView.setEnabled(true);
        c_.menuSlShow.setEnabled(true);
        c_.menuStrumenti.setEnabled(true);
    }
}

void ThumbStrip::menuThumb_Click() {
    const bool show = !c_.menuThumb.checked();
    c_.menuThumb.setChecked(show);
    layout_.placeViews();
    c_.Risoluzione.setLeft(c_.WebBrwI.left() + 2);
    if (show) {
        // The page text is made here, in the turn of the key, when the strip's page is
        // written later by its blank page's completion: that turn then only lays out,
        // and the window does not wait for both at once.
        (void)c_.ThumbsList.text();
        stripShown();
        thumbFollowScroll(c_.WebBrwT.GetDocument(), true);
        // A page on its way scrolls to the picture once it is written.
        if (c_.WebBrwT.ReadyState() != browserview::kReadyStateComplete) {
            ThumbsRescroll = true;
        }
    }
}

void ThumbStrip::hide() {
    if (c_.menuThumb.checked()) {
        menuThumb_Click();
    }
}

void ThumbStrip::thumbFollowScroll(browserview::Document& document, bool withFocus) {
    const std::int64_t ShowTot = showList_.ShowTot();
    if (ShowTot == 0) {
        return;
    }
    const long long scrollHeight = document.bodyScrollHeight();
    const double offset = static_cast<double>(showList_.ShowAtt() - 1) *
                          (static_cast<double>(scrollHeight) / static_cast<double>(ShowTot));
    if (withFocus) {
        c_.WebBrwT.setFocus();
    }
    document.scrollTo(0, forms::toInt32(offset));
}

void ThumbStrip::followIfShown() {
    if (c_.WebBrwT.visible()) {
        thumbFollowScroll(*HDocBrwT, true);
    }
}

void ThumbStrip::findCurrent() {
    const std::int64_t ShowTot = showList_.ShowTot();
    if (ShowTot == 0) {
        return;
    }
    const long long scrollHeight = HDocBrwT->bodyScrollHeight();
    const double offset = static_cast<double>(showList_.ShowAtt() - 1) *
                          (static_cast<double>(scrollHeight) / static_cast<double>(ShowTot));
    if (c_.WebBrwT.visible()) {
        HDocBrwT->scrollTo(0, forms::toInt32(offset));
    }
}

void ThumbStrip::WebBrwT_DocumentComplete() {
    // The blank page replaced whatever the strip held. A hidden strip owes its page
    // without reading it, so the page text is not made for a strip nobody looks at.
    pageOwed_ = false;
    if (!c_.WebBrwT.visible()) {
        pageOwed_ = true;
    } else if (c_.ThumbsList.text() != kEmptyThumbsPage) {
        writePage();
    }
    // Another completion, a key or a tick can run while this waits; a completion that
    // ran meanwhile has cleared the scroll request, so this one does not scroll again.
    while (c_.WebBrwT.ReadyState() != browserview::kReadyStateComplete) {
        events_.processEvents();
    }
    if (c_.WebBrwT.visible() && ThumbsRescroll) {
        thumbFollowScroll(*HDocBrwT, true);
    }
    ThumbsRescroll = false;
}

bool ThumbStrip::HDocBrwT_onclick() {
    // The link's address is its file URL; every escape is decoded, so the path comes back
    // byte for byte and names with blanks, "%" or "#" are found in the show like any other.
    const std::optional<std::string> address = HDocBrwT->activeElement().value();
    showList_.TargetPath = address ? browserview::pathFromFileUrl(*address) : std::string();
    std::string& TargetPath = showList_.TargetPath;
    if (TargetPath.empty()) {
        return false;
    }
    c_.DoveShow.setText(TargetPath);
    c_.labelShow.setCaption(TargetPath);
    slideshow_.pause();
    c_.WebBrwI.Navigate2(c_.DoveShow.text());
    const std::int64_t i = showList_.indexOf(c_.DoveShow.text());
    if (i < c_.DoveShow.listCount()) {
        showList_.setCurrent(i + 1);
    }
    return false;
}

void ThumbStrip::pageChanged() {
    BuildThumbsPage();
    reload();
}

void ThumbStrip::reload() {
    c_.WebBrwT.Navigate2("about:blank");
}

void ThumbStrip::writePage() {
    // While the strip loads its blank page, what is written now is replaced by that page
    // and written again by its completion: building a page of thousands of thumbnails
    // twice would only keep the window waiting.
    if (c_.WebBrwT.ReadyState() != browserview::kReadyStateComplete) {
        return;
    }
    // A hidden strip gets its page when it is next shown: a folder of a million pictures
    // would otherwise have its whole page laid out at every load, set-aside and delete,
    // for a strip nobody looks at.
    if (!c_.WebBrwT.visible()) {
        pageOwed_ = true;
        return;
    }
    pageOwed_ = false;
    HDocBrwT->activeElement().setInnerHTML(c_.ThumbsList.text());
}

void ThumbStrip::stripShown() {
    if (!pageOwed_ || HDocBrwT == nullptr) {
        return;
    }
    // Owed by a completion while hidden: the blank page stays blank for an empty show.
    if (c_.ThumbsList.text() == kEmptyThumbsPage) {
        pageOwed_ = false;
        return;
    }
    // Written by the blank page's completion, in a turn of its own: the page of thousands
    // of thumbnails is not laid out in the turn that made its text and showed the strip.
    pageOwed_ = false;
    reload();
}

void ThumbStrip::keepPage() {
    (void)c_.ThumbsList.text();
}

}  // namespace quadrivo
