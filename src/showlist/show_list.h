#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "browserview/browser_view.h"
#include "forms/control_array.h"
#include "forms/controls.h"
#include "forms/numeric.h"
#include "forms/window.h"
#include "platform/platform.h"

namespace quadrivo {

// What loading and discarding a folder set off in the subsystems above the list. The
// main window implements it and routes each call to the subsystem concerned.
class ShowListEvents {
  public:
    virtual ~ShowListEvents() = default;
    // A load begins: the lists of set-aside names start empty.
    virtual void loadStarting() = 0;
    // Every picture is in the show, each entry the folder and separator (prefixLength
    // characters) followed by the picture's bare file name.
    virtual void picturesAdded(std::size_t prefixLength) = 0;
    // The show is loaded and stands just before the chosen picture: step onto it.
    virtual void stepOntoChosen() = 0;
    // The loaded show waits for the user.
    virtual void pauseShow() = 0;
    // Every entry is in: the set-aside counts follow the lists.
    virtual void namesLoaded() = 0;
    // The entries changed: the strip page is written anew.
    virtual void entriesChanged() = 0;
    // The show was discarded: the strip goes out of sight.
    virtual void hideStrip() = 0;
    // The show is about to be discarded; what is kept of it (the strip's page text) is
    // taken now.
    virtual void discarding() = 0;
};

// The show: its entries (the items of the path box, sorted by name), the position in
// it, and the folder, pattern and chosen file they come from. Loads a folder, chooses
// one through the open-file dialog or the command line, and discards it.
class ShowList {
  public:
    // The controls the list works on.
    struct Controls {
        forms::Window& window;  // owner of its dialogs and message boxes
        forms::ComboBox& DoveShow;
        forms::Label& labelShow;
        forms::ControlArray<forms::Label>& Slab;
        forms::TextBox& Tastiera;
        forms::MenuItem& menuFileScegli;
        forms::MenuItem& menuView;
        forms::MenuItem& menuSlShow;
        forms::MenuItem& menuStrumenti;
        browserview::BrowserView& WebBrwI;
        browserview::BrowserView& WebBrwT;
    };

    ShowList(const Controls& controls, platform::Platform& platform, ShowListEvents& events);

    // ---- the count of the entries and the position in them. The counters hold any count
    // a folder can give. The list alone writes them and their captions (Slab(1) "Tot=",
    // Slab(2) "Att=" or "FINE"); the others ask for a change below.
    std::int64_t ShowTot() const { return showTot_; }
    // 1-based position of the picture shown; 0 before the first.
    std::int64_t ShowAtt() const { return showAtt_; }
    // A step (forward or back) lands on the 1-based position: "Att=" and the position,
    // "FINE" when it is the last.
    void stepTo(std::int64_t position);
    // A jump to the 1-based position, by name or by a thumbnail: "Att=" and the position,
    // also on the last entry.
    void setCurrent(std::int64_t position);
    // The show stands just before the 1-based position, so that the next forward step
    // lands on it; the caption stays as it is.
    void standBefore(std::int64_t position);
    // The last picture left the show: the position passes the end. The caption follows
    // with the count (recount).
    void runPastEnd();
    // Entries came or went: `total` is their count now (the names of the manager's list,
    // which follow the entries) and the current picture moved `shift` places. "Tot=" and
    // the count; "Att=" and the position while an entry follows it, "FINE" otherwise.
    void recount(std::int64_t total, std::int64_t shift);

    // ---- state of the show
    std::string FolderPath;
    std::string PathSep;
    std::string FilePattern;
    std::string TargetPath;
    std::string DirEntry;
    std::string LastFolder;
    std::string ChosenFile;
    forms::Int16 FilterIndex;

    // ---- folder loading
    void LoadFolder();
    void AddIfImage();
    // Whether a folder's entry is one of the show's pictures.
    static bool isShowName(std::string_view entry);
    // A whole folder's names as the load keeps them: its pictures, bare, in the show's
    // order. Runs on any thread: a folder read ahead is prepared where it is read.
    static platform::PreparedNames prepareNames(const platform::NameBatch& all);
    // 0-based index of the entry named path; the number of entries when none is.
    std::int64_t indexOf(const std::string& path) const;
    // Takes the entry at the 0-based index out of the show; fails outside the entries.
    void removeEntry(std::int64_t index);

    // ---- choosing and discarding a folder
    // Asks for a picture; gives its path named from the folder it lies in (which becomes
    // the current directory), or nothing when the dialog was cancelled.
    std::string AskImageFile(forms::Window& owner, const std::string& filterText);
    void menuFileScegli_Click();
    void menuFileAnnulla_Click();
    // The folder of a picture named on the command line, as if chosen in the dialog.
    void openFromCommandLine(const std::string& file);
    // A folder named on the command line: its show from the first entry, as if its first
    // picture had been chosen in the dialog under the first type.
    void openFolderFromCommandLine(const std::string& folder);

  private:
    // The count and its caption; the position stays.
    void setTotal(std::int64_t total);
    void loadChosenFile();
    void showInvalidImage();
    // Lets window events run during a long loop, at most once per interval.
    void pumpEventsThrottled(std::int64_t& lastPumpMs);

    Controls c_;
    platform::Platform& platform_;
    ShowListEvents& events_;
    std::int64_t showTot_ = 0;
    std::int64_t showAtt_ = 0;
    // The dialog opens on the type chosen the last time it closed.
    int dialogTypeIndex_ = 0;
    // The next load shows its first entry: no picture was named, only the folder.
    bool targetIsFirstEntry_ = false;
    // The next load enumerates FolderPath as it stands: the user named that folder.
    bool folderAsGiven_ = false;
    // The path of the entry being added, its room kept from one entry to the next.
    std::string entryPath_;
};

}  // namespace quadrivo
