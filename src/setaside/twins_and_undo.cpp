// RAW twins, which go along with their picture when it is culled, and the undo of what
// Z sent to the trash in this run.
#include <algorithm>
#include <array>
#include <string_view>

#include "forms/failure.h"
#include "forms/item_list.h"
#include "forms/numeric.h"
#include "platform/std_file_system.h"
#include "setaside/set_aside.h"

namespace quadrivo {

namespace {

// More names than any camera writes beside one picture: the listing stays small whatever
// the folder holds.
constexpr std::size_t kTwinCandidates = 256;

constexpr std::array<std::string_view, 14> kTwinExtensions = {"CR2", "CR3", "NEF", "NRW", "ARW",
                                                              "SR2", "DNG", "RAF", "ORF", "RW2",
                                                              "PEF", "SRW", "X3F", "XMP"};

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool isTwinName(const std::string& candidate, const std::string& name, const std::string& stem) {
    if (candidate == name) {
        return false;
    }
    if (startsWith(candidate, stem + ".")) {
        const std::string extension = upperAscii(candidate.substr(stem.size() + 1));
        if (std::find(kTwinExtensions.begin(), kTwinExtensions.end(), extension) !=
            kTwinExtensions.end()) {
            return true;
        }
    }
    // The sidecar some editors write as the picture's whole name and ".xmp".
    return startsWith(candidate, name) && upperAscii(candidate.substr(name.size())) == ".XMP";
}

std::string restoreReasonText(platform::RestoreRefusal reason) {
    using platform::RestoreRefusal;
    switch (reason) {
        case RestoreRefusal::Occupied:
            return "al suo posto c'è già un file con lo stesso nome";
        case RestoreRefusal::NotInTrash:
            return "il file non è più nel Cestino";
        case RestoreRefusal::FolderMissing:
            return "la sua cartella non c'è più";
        case RestoreRefusal::NotAllowed:
            return "la cartella non si può modificare";
        case RestoreRefusal::NoAnswer:
            return "il disco non ha risposto in tempo";
        case RestoreRefusal::Other:
            break;
    }
    return "il sistema lo rifiuta";
}

}  // namespace

void SetAside::menuGemelli_Click() {
    c_.menuGemelli.setChecked(!c_.menuGemelli.checked());
}

std::vector<std::string> SetAside::twinsOf(const std::string& folder, const std::string& name) {
    std::vector<std::string> twins;
    const std::size_t dot = name.rfind('.');
    if (!c_.menuGemelli.checked() || dot == std::string::npos || dot == 0) {
        return twins;
    }
    const std::string stem = name.substr(0, dot);
    // The listing matches case-insensitively and takes "*" and "?" in the stem as
    // wildcards: it only narrows the folder down, the rule decides.
    for (std::string& candidate :
         platform_.files.listNames(folder + showList_.PathSep + stem + ".*", kTwinCandidates)) {
        if (isTwinName(candidate, name, stem)) {
            twins.push_back(std::move(candidate));
        }
    }
    std::sort(twins.begin(), twins.end(), forms::namesLess);
    return twins;
}

bool SetAside::removeWithTwins(const std::string& path, bool toTrash) {
    const std::string& folder = showList_.FolderPath;
    const std::string name = path.substr(std::min(path.size(), folder.size() + 1));
    std::vector<std::string> twins;
    try {
        twins = twinsOf(folder, name);
    } catch (const forms::Failure&) {
        // Which files go with the picture is not known: nothing goes.
        reportRefusals({{path, platform::RemovalRefusal::NoAnswer}}, toTrash);
        return false;
    }

    Trashed trashed{folder, name, {{}}};
    if (std::optional<Refusal> refusal = removeFile(path, toTrash, &trashed.files[0])) {
        reportRefusals({*refusal}, toTrash);
        return false;
    }
    std::vector<Refusal> refusals;
    for (const std::string& twin : twins) {
        const std::string twinPath = folder + showList_.PathSep + twin;
        platform::TrashedFile where;
        if (std::optional<Refusal> refusal = removeFile(twinPath, toTrash, &where)) {
            refusals.push_back(*refusal);
        } else if (where.known()) {
            trashed.files.push_back(std::move(where));
        }
    }
    // The trash found no entry for the picture: there is nothing to bring back.
    if (toTrash && trashed.files[0].known()) {
        undo_.push_back(std::move(trashed));
        showUndoState();
    }
    reportRefusals(refusals, toTrash);
    return true;
}

void SetAside::showUndoState() {
    c_.menuAnnulla.setEnabled(!undo_.empty());
}

void SetAside::menuAnnulla_Click() {
    if (undo_.empty()) {
        showUndoState();
        return;
    }
    // Whatever becomes of it, this one is done: the next undo goes further back.
    const Trashed last = std::move(undo_.back());
    undo_.pop_back();
    showUndoState();

    struct Failed {
        std::string path;
        platform::RestoreRefusal reason;
    };
    std::vector<Failed> failed;
    auto restore = [&](const platform::TrashedFile& file) {
        try {
            platform_.trash.restore(file);
            return true;
        } catch (const platform::RestoreFailure& failure) {
            failed.push_back({file.originalPath, failure.reason()});
        } catch (const forms::Failure&) {
            failed.push_back({file.originalPath, platform::RestoreRefusal::Other});
        }
        return false;
    };
    // The twins come back with their picture, and stay in the trash with it.
    if (restore(last.files[0])) {
        for (std::size_t i = 1; i < last.files.size(); ++i) {
            restore(last.files[i]);
        }
        returnToShow(last);
    }
    if (failed.empty()) {
        return;
    }

    std::string text;
    if (failed.size() == 1) {
        text = "Impossibile rimettere al suo posto il file\n" + failed[0].path +
               "\n\nMotivo: " + restoreReasonText(failed[0].reason) + ".";
        if (failed[0].reason != platform::RestoreRefusal::NotInTrash) {
            text += "\nIl file resta nel Cestino.";
        }
    } else {
        text = "Impossibile rimettere al loro posto questi file:\n";
        for (const Failed& f : failed) {
            text += "\n" + f.path + " (" + restoreReasonText(f.reason) + ")";
        }
    }
    showError(text);
}

void SetAside::returnToShow(const Trashed& picture) {
    Form2& f2 = form2();
    // Only into a show of its own folder and type, which holds its entries (not one
    // discarded since), and never twice.
    const std::string path = picture.folder + showList_.PathSep + picture.name;
    const std::string& pattern = showList_.FilePattern;
    const std::string type = pattern.rfind(showList_.PathSep, 0) == 0
                                 ? pattern.substr(showList_.PathSep.size())
                                 : pattern;
    if (showList_.ShowAtt() < 1 || showList_.FolderPath != picture.folder ||
        c_.DoveShow.listCount() != f2.ListSI.listCount() ||
        !platform::matchesPattern(picture.name, type) || c_.DoveShow.items().find(path) >= 0) {
        return;
    }
    f2.ListSI.addItem(picture.name);
    c_.DoveShow.addItem(path);
    // Before the current picture, it moves the current one's position on.
    showList_.recount(f2.ListSI.listCount(),
                      forms::compareNames(c_.DoveShow.text(), path) > 0 ? 1 : 0);
    showTotals();
    thumbStrip_.pageChanged();
}

}  // namespace quadrivo
