// Closing the program: the set-aside files are kept or disposed of under the deletion
// rule, the manager window goes, and the program ends.
#include "forms/failure.h"
#include "setaside/set_aside.h"

namespace quadrivo {

void SetAside::menuFileChiudi_Click() {
    std::int16_t Cancel = 0;
    Form_Unload(Cancel);
}

void SetAside::Form_Unload(std::int16_t& Cancel) {
    if (Quitting) {
        return;  // already ending
    }
    if (closing_) {
        // A second close while the question is up: the closing under way ends the
        // program once it has its answer.
        Cancel = 1;
        return;
    }
    closing_ = true;

    if (form2_ && form2_->ListNO.listCount() > 0) {
        platform::MessageRequest keep =
            question("Mantienile ?", "Azioni sulle Immagini Aaccantonate");
        // Only a plain No disposes of files; a box dismissed otherwise keeps them.
        keep.escapeAnswer = platform::MessageAnswer::Yes;
        if (platform_.messages.show(keep) == platform::MessageAnswer::No) {
            disposeOfSetAside();
        }
    }

    Quitting = true;
    if (form2_) {
        std::int16_t keep = 0;
        Form2_Unload(keep);
        form2_->setVisible(false);
        release();
    }
    // Nothing of the show runs any more while the toolkit winds down.
    c_.TempoSlide.setTimerEnabled(false);
    platform_.windows.quit();
}

void SetAside::disposeOfSetAside() {
    Disposing = true;
    const bool toTrash = c_.menuBin.checked();
    std::vector<Refusal> refusals;
    forms::ListBox& ListNO = form2_->ListNO;
    for (long long i = 0; i < ListNO.listCount(); ++i) {
        // A file that cannot be disposed of (gone, read-only, no trash there) is passed
        // over and told at the end, in one box; the walk goes on with the next one.
        forms::resumeNext([&] {
            ListNO.setListIndex(i);
            const std::string name = ListNO.text();
            const std::optional<std::string> folder = setAsideFolder(name);
            if (!folder || name.empty()) {
                return;  // not a name this run set aside
            }
            const std::string path = *folder + showList_.PathSep + name;
            // Only the file that was set aside goes: whatever has taken its name since (a
            // folder, a device) stays, in the trash case as well.
            if (!platform_.files.isRegularFile(path)) {
                return;
            }
            if (std::optional<Refusal> refusal = removeFile(path, toTrash)) {
                refusals.push_back(*refusal);
                return;  // its twins stay with it
            }
            if (!c_.menuGemelli.checked()) {
                return;
            }
            for (const std::string& twin : setAsideTwins(name)) {
                const std::string twinPath = *folder + showList_.PathSep + twin;
                if (!platform_.files.isRegularFile(twinPath)) {
                    continue;
                }
                if (std::optional<Refusal> refusal = removeFile(twinPath, toTrash)) {
                    refusals.push_back(*refusal);
                }
            }
        });
    }
    reportRefusals(refusals, toTrash);
}

}  // namespace quadrivo
