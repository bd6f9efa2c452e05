#pragma once

#include <string>
#include <vector>

#include "browserview/browser_view.h"
#include "forms/control_array.h"
#include "forms/controls.h"
#include "showlist/show_list.h"

namespace quadrivo {

// What a step sets off above the slideshow. The main window implements it.
class SlideshowEvents {
  public:
    virtual ~SlideshowEvents() = default;
    // The show stands on another picture: the strip follows it.
    virtual void positionChanged() = 0;
    // The pause toggle ran: the status line of full-screen mode is written anew.
    virtual void pauseToggled() = 0;
};

// Moving through the show: the forward and backward steps, the jump by name, the timed
// show with its interval, and pausing and resuming it.
class Slideshow {
  public:
    struct Controls {
        forms::ComboBox& DoveShow;
        forms::Label& labelShow;
        forms::ControlArray<forms::Label>& Slab;
        forms::Timer& TempoSlide;
        browserview::BrowserView& WebBrwI;
        forms::MenuItem& menuHelpRegole;
        forms::ComboBox& Pausa;
        forms::TextBox& Tastiera;
    };

    Slideshow(const Controls& controls, ShowList& showList, SlideshowEvents& events);

    void menuSAvanti_Click();
    void menuSIndietro_Click();
    void DoveShow_Click();
    // Stops the timed show and says so in the status bar.
    void pause();
    // The pictures likely to be shown after the current one, most likely first: the next
    // `ahead` in the direction the show last moved, with the one behind it second.
    std::vector<std::string> upcoming(int ahead) const;

    // ---- the timed show
    void TempoSlide_Timer();
    void Pausa_Click();
    void menuSPausa_Click();
    // A click anywhere on the picture; the answer false keeps the view from acting on it.
    bool HDocBrwI_onclick();

  private:
    Controls c_;
    // The interval the box names, in milliseconds.
    int intervalFromPausa() const;

    ShowList& showList_;
    SlideshowEvents& events_;
    // +1 while the show goes forward, -1 after a step back.
    int direction_ = 1;
};

}  // namespace quadrivo
