#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browserview/browser_view.h"
#include "forms/control_array.h"
#include "forms/controls.h"
#include "forms/window.h"
#include "platform/platform.h"
#include "setaside/form2.h"
#include "showlist/show_list.h"
#include "slideshow/slideshow.h"
#include "thumbnails/thumb_strip.h"

namespace quadrivo {

// Culling the show: setting the current picture aside or deleting it (to the trash or at
// once, by the deletion rule); the manager window with its two lists of names, the
// pictures still in the show and the pictures set aside, its preview and its two
// buttons; and the closing of the program, which keeps the set-aside files or disposes
// of them.
class SetAside {
  public:
    struct Controls {
        forms::Window& window;  // owner of the questions; hidden while the manager is open
        forms::ComboBox& DoveShow;
        forms::Timer& TempoSlide;
        browserview::BrowserView& WebBrwI;
        forms::MenuItem& menuBin;
        forms::MenuItem& menuNobin;
        browserview::BrowserView& WebBrwT;
        forms::MenuItem& menuGemelli;  // "Anche i file RAW gemelli"
        forms::MenuItem& menuAnnulla;  // "Annulla ultima eliminazione"
    };

    SetAside(platform::Platform& platform, const Controls& controls, ShowList& showList,
             Slideshow& slideshow, ThumbStrip& thumbStrip);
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
    // The show is loaded: the list of names holds the bare name of each of its entries,
    // the entries' first prefixLength characters (the folder and separator they share)
    // left out. The names are read from the show, not copied, until either list changes.
    void namesOfShow(std::size_t prefixLength);
    // The counts under the lists follow the lists.
    void showTotals();
    // Puts a name of the show's folder into the set-aside list. The name keeps that
    // folder: disposing of it on closing acts there, whatever folder is chosen later.
    void putAside(const std::string& name);
    // The folder a set-aside name came from (empty for the root); nothing when the name
    // is not set aside.
    std::optional<std::string> setAsideFolder(const std::string& name) const;
    // The twins that were set aside with the name (see twinsOf), bare names.
    std::vector<std::string> setAsideTwins(const std::string& name) const;

    // Takes the current picture out of the show: keyCode 65 sets it aside (its name goes
    // to the set-aside list, the file stays), 90 deletes its file by the deletion rule.
    // Acts only on the picture the show stands on, named alike in the path box; without
    // one it only pauses. A removal the system refuses (to the trash or at once) is told
    // to the user and leaves the show as it was, paused.
    void sposta(int keyCode);
    // The deletion rule: either item moves the check mark to the other one.
    void menuBin_Click() { SwapDeleteRule(); }
    void menuNobin_Click() { SwapDeleteRule(); }
    void SwapDeleteRule();
    // Moves the file to the desktop trash and says where the trash keeps it; fails
    // (platform::RemovalFailure) when it did not get there.
    platform::TrashedFile RecycleFile(const std::string& path);

    // ---- RAW twins and undo
    // The check item "Anche i file RAW gemelli": while checked, setting aside, deleting,
    // moving back and the disposal at closing take a picture's twins along.
    void menuGemelli_Click();
    // The twins of the named picture of the folder, while "Anche i file RAW gemelli" is
    // checked (none otherwise): the files of that folder named as the picture up to its
    // last dot and then a camera's RAW extension or ".xmp", in any letter case, or the
    // picture's whole name and ".xmp". Sorted; the picture itself is never one. Fails
    // (forms::Failure) when the folder does not answer.
    std::vector<std::string> twinsOf(const std::string& folder, const std::string& name);
    // "Annulla ultima eliminazione": brings the picture last sent to the trash by Z in
    // this run back to its path, with its twins, and into the show at its place.
    void menuAnnulla_Click();
    // Whether a picture sent to the trash can come back.
    bool canUndo() const { return !undo_.empty(); }

    // ---- the manager window (F3)
    void menuGestAcc_Click();
    // The manager window was closed: the main window's strip is written anew.
    void menuGestAccRitorno();
    void ListNO_Click();
    void ListSI_Click();
    void ComNo_Click();  // "->"
    void ComSi_Click();  // "<-"
    // The manager window's own closing: it hides, unless the program is ending.
    void Form2_Unload(std::int16_t& Cancel);

    // ---- closing the program
    // The main window's closing: asks what becomes of the set-aside files, disposes of
    // them if so answered, lets the manager window go and ends the program. Never cancels.
    void Form_Unload(std::int16_t& Cancel);
    void menuFileChiudi_Click();

    // The closing walk through the set-aside list is under way.
    bool Disposing = false;
    // The program is ending: the manager window lets itself be unloaded.
    bool Quitting = false;

    // The toolkit lets go of the manager window while its controls still exist. Called
    // by the owner before the other windows go; the destructor does it otherwise.
    void release();

  private:
    struct Refusal {
        std::string path;
        platform::RemovalRefusal reason;
    };
    // Removes the file by the rule given; says why when it is still there. Where the
    // trash keeps it goes to `trashed`.
    std::optional<Refusal> removeFile(const std::string& path, bool toTrash,
                                      platform::TrashedFile* trashed = nullptr);
    // Removes the show's current picture and, when the option says so, its twins; tells
    // what was refused. False when the picture itself is still there.
    bool removeWithTwins(const std::string& path, bool toTrash);
    // A picture Z sent to the trash, with the twins that went with it: the picture first.
    struct Trashed {
        std::string folder;
        std::string name;
        std::vector<platform::TrashedFile> files;
    };
    // The picture returns to the show at its sorted place, if the show is of its folder.
    void returnToShow(const Trashed& picture);
    void showUndoState();
    // The boxes of the culling, owned by the main window: a question answered Yes or No,
    // Yes by default, and an error with its OK.
    platform::MessageRequest question(const std::string& text, const std::string& title) const;
    void showError(const std::string& text);
    // One message box naming each file that could not be removed and why.
    void reportRefusals(const std::vector<Refusal>& refusals, bool toTrash);

    // The picture the show stands on, when there is one and the path box names it.
    bool hasCurrentPicture();
    void wireManager(Form2& f2);
    void ShowPreview();
    void previewRead(const std::string& path, int width, int height);
    void disposeOfSetAside();

    platform::Platform& platform_;
    Controls c_;
    ShowList& showList_;
    Slideshow& slideshow_;
    ThumbStrip& thumbStrip_;
    std::unique_ptr<Form2> form2_;
    bool attached_ = false;
    // The folder each set-aside name was set aside from, and the twins that go with it.
    struct SetAsideName {
        std::string folder;
        std::vector<std::string> twins;
    };
    std::map<std::string, SetAsideName> setAsideFrom_;
    // What Z sent to the trash in this run, the last at the back.
    std::vector<Trashed> undo_;
    // The closing question is up or the disposal under way.
    bool closing_ = false;
};

}  // namespace quadrivo
