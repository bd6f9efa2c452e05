#pragma once

#include <string>

#include "browserview/browser_view.h"
#include "forms/controls.h"

namespace quadrivo {

// What the instructions toggle asks of the rest of the program.
class HelpHost {
  public:
    virtual ~HelpHost() = default;
    // The strip's own toggle (F2); called only while the strip is shown, to hide it.
    virtual void toggleThumbStrip() = 0;
    // The show's pause toggle; called only while the show runs, to pause it.
    virtual void togglePause() = 0;
    // Whether a picture has been shown in this run, so the image page is worth keeping.
    virtual bool imageShown() const = 0;
    // The document of the image view, where the page is written.
    virtual browserview::Document& imageDocument() = 0;
};

// The controls the toggle works on, all of the main window.
struct HelpControls {
    forms::MenuItem& menuFile;
    forms::MenuItem& menuView;
    forms::MenuItem& menuSlShow;
    forms::MenuItem& menuStrumenti;
    forms::MenuItem& menuHelpRegole;
    forms::MenuItem& menuThumb;
    forms::Timer& TempoSlide;
    forms::TextBox& Info;
};

// The built-in instructions: a page written over the current picture by F1 and taken
// away by the next F1, which puts back the picture's markup as it was. While the page is
// shown the menus other than "?" are disabled and the show is paused; menuHelpRegole's
// check mark says so to every other command.
class Help {
  public:
    Help(const HelpControls& controls, HelpHost& host);

    // F1 and the menu item "Istruzioni generali".
    void menuHelpRegole_Click();

    // The image page's markup kept while the instructions are shown; empty otherwise.
    const std::string& savedHtml() const { return SavedHtml; }

    // The page as markup: the text the window's Info box holds.
    static const std::string& instructionsPage();

  private:
    void setMainMenusEnabled(bool enabled);

    HelpControls c_;
    HelpHost& host_;
    std::string SavedHtml;
};

}  // namespace quadrivo
