#pragma once

#include <string>

#include "browserview/browser_view.h"
#include "forms/controls.h"
#include "forms/numeric.h"
#include "imageview/window_layout.h"
#include "platform/platform.h"
#include "showlist/show_list.h"
#include "slideshow/slideshow.h"

namespace quadrivo {

// The texts of the thumbnail page.
inline const std::string kThumbsHead = "<HTML><HEAD><TITLE>ORNELOT</TITLE></HEAD><BODY>";
inline const std::string kThumbsTail = "</BODY></HTML>";
inline const std::string kEmptyThumbsPage = kThumbsHead + kThumbsTail;

// The strip of thumbnails beside the picture: its page text, showing and hiding it,
// keeping the current picture's thumbnail in view, and a click on a thumbnail. Whenever
// the page text is written anew the strip is reloaded, so a shown strip always holds
// the entries of the show as it is.
class ThumbStrip {
  public:
    struct Controls {
        forms::ComboBox& DoveShow;
        forms::TextBox& ThumbsList;
        forms::MenuItem& menuThumb;
        forms::MenuItem& menuView;
        forms::MenuItem& menuSlShow;
        forms::MenuItem& menuStrumenti;
        browserview::BrowserView& WebBrwT;
        browserview::BrowserView& WebBrwI;
        forms::Frame& Risoluzione;
        forms::Label& labelShow;
    };

    ThumbStrip(const Controls& controls, ShowList& showList, Slideshow& slideshow,
               WindowLayout& layout, platform::EventPump& events);

    // The strip view's document, taken at start-up.
    browserview::Document* HDocBrwT = nullptr;
    // The strip's height, as the last layout left it.
    forms::Int16 ThumbsH;
    // Asks the next completion of the strip's page to scroll to the current picture.
    bool ThumbsRescroll = false;

    // Writes the page of the show's entries (made when first read) and, once there are
    // some, enables the menus of a show.
    void BuildThumbsPage();
    // The page text of the show's entries as they stand.
    std::string pageText() const;
    // The entries are about to change without a rebuild: the page text is made now from
    // the entries it was written for.
    void keepPage();
    // Shows or hides the strip.
    void menuThumb_Click();
    // Hides the strip when it is shown.
    void hide();
    // Brings the current picture's thumbnail into view; withFocus gives the strip the focus.
    void thumbFollowScroll(browserview::Document& document, bool withFocus);
    // The same on the strip's own document, when the strip is shown.
    void followIfShown();
    // The key Q: scrolls a shown strip to the current picture, leaving the focus alone.
    void findCurrent();

    // The strip's page has loaded: it gets the page text, and scrolls when asked to.
    void WebBrwT_DocumentComplete();
    // A click in the strip: a thumbnail's picture becomes the one shown. Answers false,
    // so the view never follows the link itself.
    bool HDocBrwT_onclick();

    // Writes the page text anew and reloads the strip, whose completion writes it.
    void pageChanged();
    // Points the strip at the blank page.
    void reload();
    // Writes the page text into the strip's page now, unless the strip is loading a page,
    // whose completion writes it, or is hidden, when showing it writes it.
    void writePage();
    // The strip came into sight: it gets the page text it missed while hidden.
    void stripShown();

  private:
    Controls c_;
    ShowList& showList_;
    Slideshow& slideshow_;
    WindowLayout& layout_;
    platform::EventPump& events_;
    // The page text was written while the strip was hidden and still has to reach it.
    bool pageOwed_ = false;
};

}  // namespace quadrivo
