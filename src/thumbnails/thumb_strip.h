#pragma once

#include <string>

#include "browserview/browser_view.h"
#include "forms/controls.h"
#include "forms/numeric.h"
#include "forms/window.h"
#include "showlist/show_list.h"

namespace quadrivo {

// The texts of the thumbnail page.
inline const std::string kThumbsHead = "<HTML><HEAD><TITLE>ORNELOT</TITLE></HEAD><BODY>";
inline const std::string kThumbsTail = "</BODY></HTML>";
inline const std::string kEmptyThumbsPage = kThumbsHead + kThumbsTail;

// The strip of thumbnails beside the picture: its page text, showing and hiding it, and
// keeping the current picture's thumbnail in view.
class ThumbStrip {
  public:
    struct Controls {
        forms::Window& window;  // its inner width lays out the strip and the picture
        forms::ComboBox& DoveShow;
        forms::TextBox& ThumbsList;
        forms::MenuItem& menuThumb;
        forms::MenuItem& menuView;
        forms::MenuItem& menuSlShow;
        forms::MenuItem& menuStrumenti;
        browserview::BrowserView& WebBrwT;
        browserview::BrowserView& WebBrwI;
        forms::Frame& Risoluzione;
    };

    ThumbStrip(const Controls& controls, ShowList& showList);

    // The strip view's document, taken at start-up.
    browserview::Document* HDocBrwT = nullptr;
    // The strip's height, as the last layout left it.
    forms::Int16 ThumbsH;

    // Writes the page of the show's entries and, once there are some, enables the
    // menus of a show.
    void BuildThumbsPage();
    // Shows or hides the strip.
    void menuThumb_Click();
    // Hides the strip when it is shown.
    void hide();
    // Brings the current picture's thumbnail into view; withFocus gives the strip the focus.
    void thumbFollowScroll(browserview::Document& document, bool withFocus);
    // The same on the strip's own document, when the strip is shown.
    void followIfShown();

  private:
    forms::Window& window_;
    forms::ComboBox& DoveShow;
    forms::TextBox& ThumbsList;
    forms::MenuItem& menuThumb;
    forms::MenuItem& menuView;
    forms::MenuItem& menuSlShow;
    forms::MenuItem& menuStrumenti;
    browserview::BrowserView& WebBrwT;
    browserview::BrowserView& WebBrwI;
    forms::Frame& Risoluzione;
    ShowList& showList_;
};

}  // namespace quadrivo
