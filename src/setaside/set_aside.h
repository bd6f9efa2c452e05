#pragma once

#include <memory>
#include <string>

#include "browserview/browser_view.h"
#include "forms/control_array.h"
#include "forms/controls.h"
#include "forms/window.h"
#include "platform/platform.h"
#include "setaside/form2.h"
#include "showlist/show_list.h"
#include "slideshow/slideshow.h"

namespace quadrivo {

// Culling the show: setting the current picture aside or deleting it (to the trash or at
// once, by the deletion rule), and the manager window with its two lists of names, the
// pictures still in the show and the pictures set aside.
class SetAside {
  public:
    struct Controls {
        forms::Window& window;  // owner of the deletion question
        forms::ComboBox& DoveShow;
        forms::ControlArray<forms::Label>& Slab;
        forms::Timer& TempoSlide;
        browserview::BrowserView& WebBrwI;
        forms::MenuItem& menuBin;
        forms::MenuItem& menuNobin;
    };

    SetAside(platform::Platform& platform, const Controls& controls, ShowList& showList,
             Slideshow& slideshow);
    ~SetAside();
    SetAside(const SetAside&) = delete;
    SetAside& operator=(const SetAside&) = delete;

    // The manager window, created hidden on first use; it lives until the end.
    Form2& form2();
    bool hasForm2() const { return form2_ != nullptr; }

    // A folder load begins: both lists start empty.
    void clearLists();
    // A picture joined the show under its bare file name.
    void addName(const std::string& name);
    // The counts under the lists follow the lists.
    void showTotals();

    // Takes the current picture out of the show: keyCode 65 sets it aside (its name goes
    // to the set-aside list, the file stays), 90 deletes its file by the deletion rule.
    // Acts only on the picture the show stands on, named alike in the path box; without
    // one it only pauses. A deletion the system refuses fails here and leaves the show
    // as it was.
    void sposta(int keyCode);
    // The deletion rule: either item moves the check mark to the other one.
    void menuBin_Click() { SwapDeleteRule(); }
    void menuNobin_Click() { SwapDeleteRule(); }
    void SwapDeleteRule();
    // Moves the file to the desktop trash; whatever happens, the caller goes on.
    void RecycleFile(const std::string& path);

    // The toolkit lets go of the manager window while its controls still exist. Called
    // by the owner before the other windows go; the destructor does it otherwise.
    void release();

  private:
    // The picture the show stands on, when there is one and the path box names it.
    bool hasCurrentPicture();

    platform::Platform& platform_;
    forms::Window& window_;
    forms::ComboBox& DoveShow;
    forms::ControlArray<forms::Label>& Slab;
    forms::Timer& TempoSlide;
    browserview::BrowserView& WebBrwI;
    forms::MenuItem& menuBin;
    forms::MenuItem& menuNobin;
    ShowList& showList_;
    Slideshow& slideshow_;
    std::unique_ptr<Form2> form2_;
    bool attached_ = false;
};

}  // namespace quadrivo
