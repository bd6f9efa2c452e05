#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "forms/failure.h"
#include "showlist/show_list.h"

namespace quadrivo {

using forms::resumeNext;

namespace {

std::string upperAscii(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A long enumeration lets the window breathe this often, not once per entry.
constexpr std::int64_t kPumpIntervalMs = 15;
// The clock is asked once every so many entries: asked at each one, it was a quarter of the
// loop over a folder whose names were read ahead (about 1 ms of 20,000 names).
constexpr int kEntriesPerPumpCheck = 32;

}  // namespace

void ShowList::pumpEventsThrottled(std::int64_t& lastPumpMs) {
    std::int64_t now = platform_.clock.nowMs();
    if (now - lastPumpMs >= kPumpIntervalMs) {
        platform_.events.processEvents();
        lastPumpMs = platform_.clock.nowMs();
    }
}

void ShowList::LoadFolder() {
    if (c_.DoveShow.text().empty()) {
        return;
    }

    resumeNext([&] { events_.loadStarting(); });

    // A folder path ending in JPG or GIF that names no folder is taken for a picture's
    // path: its parent is what gets enumerated. A real folder named like a picture
    // (…/Vacanze_GIF) is that folder, and so is a folder named on the command line.
    const bool folderAsGiven = std::exchange(folderAsGiven_, false);
    resumeNext([&] {
        std::string tail =
            FolderPath.size() >= 3 ? FolderPath.substr(FolderPath.size() - 3) : FolderPath;
        tail = upperAscii(tail);
        if ((tail == "JPG" || tail == "GIF") && !folderAsGiven &&
            !platform_.files.isDirectory(FolderPath)) {
            std::size_t cut = FolderPath.rfind(PathSep);
            if (!PathSep.empty() && cut != std::string::npos) {
                FolderPath.erase(cut);
            }
        }
    });

    // "\" is an ordinary character of a file name here, so only "/" is stripped; the
    // root "/" becomes the empty folder path and its entries read "/a.jpg".
    resumeNext([&] {
        if (endsWith(FolderPath, "/")) {
            FolderPath.pop_back();
            PathSep = "/";
        }
    });

    // The names come a batch at a time, each batch one block of bytes: DirEntry takes
    // each in turn, so a name costs no allocation of its own before its entry is made.
    std::unique_ptr<platform::DirEnumeration> enumeration;
    platform::NameBatch names;
    std::size_t taken = 0;
    auto nextName = [&] {
        if (taken == names.size()) {
            names.clear();
            taken = 0;
            enumeration->nextBatch(names);
        }
        if (taken < names.size()) {
            DirEntry.assign(names[taken++]);
        }
    };
    // A folder read ahead to its end comes with its pictures chosen and in order, which
    // the show takes whole into its empty list (a list in order, as the show's is).
    std::optional<platform::PreparedNames> prepared;
    resumeNext([&] {
        DirEntry.clear();
        enumeration = platform_.files.enumerate(FolderPath + FilePattern);
        if (c_.DoveShow.sorted() && c_.DoveShow.listCount() == 0) {
            prepared = enumeration->takePrepared();
        }
        if (!prepared) {
            nextName();
        }
    });

    if (prepared ? prepared->read == 0 : DirEntry.empty()) {
        resumeNext([&] {
            platform_.messages.show({&c_.window,
                                     "Controllare il percorso della\r\nCartella, es:   "
                                     "C:\\Immagini\\mie  ",
                                     "Errore", platform::MessageButtons::Ok,
                                     platform::MessageIcon::Critical, platform::MessageAnswer::Ok});
        });
        return;
    }

    if (prepared) {
        resumeNext([&] {
            if (prepared->names) {
                c_.DoveShow.takeItems(FolderPath + PathSep, *prepared->names);
            }
        });
        enumeration.reset();
    } else {
        resumeNext([&] { AddIfImage(); });
    }
    std::int64_t lastPumpMs = platform_.clock.nowMs();
    int sincePumpCheck = 0;
    while (enumeration) {
        if (++sincePumpCheck == kEntriesPerPumpCheck) {
            sincePumpCheck = 0;
            resumeNext([&] { pumpEventsThrottled(lastPumpMs); });
        }
        DirEntry.clear();
        resumeNext(nextName);
        if (DirEntry.empty()) {
            break;
        }
        resumeNext([&] { AddIfImage(); });
    }
    // The manager's names are the entries' own, read without their shared folder: a
    // second list of the same names, built and sorted again, would double the load.
    resumeNext([&] { events_.picturesAdded(FolderPath.size() + PathSep.size()); });

    resumeNext([&] {
        if (targetIsFirstEntry_ && c_.DoveShow.listCount() > 0) {
            TargetPath = c_.DoveShow.list(0);
        }
    });
    targetIsFirstEntry_ = false;
    resumeNext([&] { standBefore(indexOf(TargetPath) + 1); });

    resumeNext([&] { setTotal(c_.DoveShow.listCount()); });

    if (showTot_ > 0) {
        resumeNext([&] { events_.stepOntoChosen(); });
    }

    resumeNext([&] { events_.pauseShow(); });

    resumeNext([&] { events_.namesLoaded(); });

    resumeNext([&] { c_.Tastiera.setFocus(); });

    resumeNext([&] { events_.entriesChanged(); });
}

bool ShowList::isShowName(std::string_view entry) {
    const std::size_t dot = entry.find('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    // Everything after the first ".": a.b.jpg has the extension "B.JPG" and stays out.
    // Only four letters can match, so a longer tail is not even upper-cased.
    const std::size_t length = entry.size() - dot - 1;
    if (length < 3 || length > 4) {
        return false;
    }
    const std::string extension = upperAscii(std::string(entry.substr(dot + 1)));
    return extension == "JPG" || extension == "JPEG" || extension == "GIF" || extension == "BMP";
}

platform::PreparedNames ShowList::prepareNames(const platform::NameBatch& all) {
    platform::PreparedNames prepared;
    prepared.read = all.size();
    prepared.names = std::make_unique<forms::ItemList>(true);
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (isShowName(all[k])) {
            prepared.names->add(all[k]);
        }
    }
    prepared.names->settleNow();
    return prepared;
}

void ShowList::AddIfImage() {
    if (isShowName(DirEntry)) {
        entryPath_.assign(FolderPath);
        entryPath_ += PathSep;
        entryPath_ += DirEntry;
        c_.DoveShow.addItem(entryPath_);
    }
}

}  // namespace quadrivo
