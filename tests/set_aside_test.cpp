#include "setaside/set_aside.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "forms/failure.h"
#include "support/subsystem_fixture.h"

using testing_support::SubsystemTest;
namespace fs = std::filesystem;

// Setting aside and deleting over a show of real files in the test's folder.
class SetAsideTest : public SubsystemTest {
  protected:
    // Tests start with the trash rule marked; those that delete at once move the mark themselves.
    SetAsideTest() { w.menuBin.setChecked(true); }

    // The braces fill Controls by position, so this order has to follow the one it is declared in.
    quadrivo::SetAside::Controls controls() {
        return {w,           w.DoveShow, w.TempoSlide,  w.WebBrwI,    w.menuBin,
                w.menuNobin, w.WebBrwT,  w.menuGemelli, w.menuAnnulla};
    }
    // Two padded digits keep the sorted lists in numeric order: p02 comes before p10, which
    // unpadded names would reverse. Checks such as list(2) being name(3) rest on this.
    static std::string name(int position) {
        char n[16];
        std::snprintf(n, sizeof n, "p%02d.jpg", position);
        return n;
    }
    std::string path(int position) const { return dir.path() + "/" + name(position); }

    // A loaded show of n pictures standing on position `at`, running.
    void showOf(int n, int at) {
        // No folder is loaded here, so the fields a load depends on are filled in by hand.
        list.FolderPath = dir.path();
        list.PathSep = "/";
        // Both windows' lists are emptied first, since several tests call showOf again for each
        // case.
        w.DoveShow.clear();
        setAside.clearLists();
        for (int i = 1; i <= n; ++i) {
            // Touching the file again also brings back one that an earlier case removed.
            w.DoveShow.addItem(dir.touch(name(i)));
            setAside.addName(name(i));
        }
        list.recount(n, 0);
        list.setCurrent(at);
        // A position outside 1..n leaves the path box empty: 0 stands for no load yet, and 10 of 9
        // for a show that has run out.
        w.DoveShow.setText(at >= 1 && at <= n ? path(at) : std::string());
        // The timer runs, the pause label is blank and the view's record is empty, so whatever a
        // test finds there afterwards was done by the call under test.
        w.TempoSlide.setTimerEnabled(true);
        w.Slab[3].setCaption("");
        imageView().navigations.clear();
    }
    // Proves something only after showOf, which starts the timer and blanks the label.
    void expectPaused() {
        EXPECT_FALSE(w.TempoSlide.timerEnabled());
        EXPECT_EQ(w.Slab[3].caption(), "Pausa");
    }
    quadrivo::Form2& f2() { return setAside.form2(); }

    // The order matters: members are built from top to bottom and each one takes those above it,
    // so setAside comes last and is destroyed first.
    quadrivo::ShowList list{showListControls(), tp.platform, events};
    quadrivo::Slideshow show{slideshowControls(), list, events};
    quadrivo::ThumbStrip strip{thumbStripControls(), list, show, layout, tp.loop};
    quadrivo::SetAside setAside{tp.platform, controls(), list, show, strip};
};

TEST_F(SetAsideTest, TheManagerWindowComesHiddenOnFirstUseAndItsListsFollowTheLoad) {
    {
        // A second instance in its own scope, so that its destructor has run by the time the
        // detach count is read.
        quadrivo::SetAside other(tp.platform, controls(), list, show, strip);
        EXPECT_FALSE(other.hasForm2());
        EXPECT_EQ(tp.windows.attached, std::vector<forms::Window*>{&w});

        // The first clearLists creates the manager window and attaches it, still hidden.
        other.clearLists();
        ASSERT_TRUE(other.hasForm2());
        quadrivo::Form2& form = other.form2();
        EXPECT_EQ(tp.windows.attached, (std::vector<forms::Window*>{&w, &form}));
        EXPECT_FALSE(form.visible());

        // Put straight into the set-aside list, to show that the two totals are counted apart and
        // that the next clearLists empties this list too.
        form.ListNO.addItem("old.jpg");
        for (const char* n : {"b.jpg", "a.jpg", "c.gif"}) {
            other.addName(n);
        }
        other.showTotals();
        EXPECT_EQ(form.ListSI.items().items(),
                  (std::vector<std::string>{"a.jpg", "b.jpg", "c.gif"}));
        EXPECT_EQ(form.TotSI.caption(), "3");
        EXPECT_EQ(form.TotNO.caption(), "1");

        other.clearLists();
        other.showTotals();
        EXPECT_EQ(form.ListSI.listCount(), 0);
        EXPECT_EQ(form.ListNO.listCount(), 0);
        EXPECT_EQ(form.TotSI.caption(), "0");
        EXPECT_EQ(&other.form2(), &form);  // one window for the whole run

        // Detaches the window while its owner is still alive; the destructor that follows must
        // find nothing left to detach.
        other.release();
        EXPECT_EQ(tp.windows.attached, std::vector<forms::Window*>{&w});
    }
    EXPECT_EQ(tp.windows.detachCalls, 1);  // released once: the end does not detach again
}

TEST_F(SetAsideTest, EndingWithoutTheManagerWindowDetachesNothing) {
    { quadrivo::SetAside other(tp.platform, controls(), list, show, strip); }
    EXPECT_EQ(tp.windows.detachCalls, 0);
}

TEST_F(SetAsideTest, SettingAsideTakesThePictureOutOfTheShowAndLeavesTheFile) {
    struct Case {
        int at;
        std::string shown;  // the view's page afterwards
        std::string pathBox;
        int showAtt;
        std::string position;
    };
    // The following entry slides into the freed place, so the position number stays. Taking out 3
    // of 10 puts p04 third of 9; taking out 9 puts p10 ninth of 9, which is the end and reads
    // "FINE". Taking out 10 leaves no follower: the position stays 10, past the total of 9, with a
    // blank page and an empty path box.
    const std::vector<Case> cases = {
        {3, path(4), path(4), 3, "Att=3"},
        {9, path(10), path(10), 9, "FINE"},
        {10, "about:blank", "", 10, "FINE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("set aside " + std::to_string(c.at) + " of 10");
        showOf(10, c.at);
        setAside.sposta(65);
        EXPECT_EQ(imageView().navigations.back(), c.shown);
        EXPECT_EQ(w.DoveShow.text(), c.pathBox);
        EXPECT_EQ(list.ShowAtt(), c.showAtt);
        EXPECT_EQ(list.ShowTot(), 9);
        EXPECT_EQ(w.Slab[1].caption(), "Tot=9");
        EXPECT_EQ(w.Slab[2].caption(), c.position);
        expectPaused();
        EXPECT_EQ(f2().ListNO.items().items(), std::vector<std::string>{name(c.at)});
        EXPECT_EQ(f2().ListSI.items().find(name(c.at)), -1);
        EXPECT_EQ(w.DoveShow.items().find(path(c.at)), -1);
        EXPECT_EQ(f2().ListSI.listCount(), w.DoveShow.listCount());
        EXPECT_EQ(f2().TotSI.caption(), "9");
        EXPECT_EQ(f2().TotNO.caption(), "1");
        EXPECT_TRUE(fs::exists(path(c.at)));
    }
    // Checked after the loop because the records pile up over the three cases.
    EXPECT_TRUE(tp.messages.shown.empty());
    EXPECT_TRUE(tp.trash.recycled.empty());
}

TEST_F(SetAsideTest, DeletingAtOnceAsksAndNoKeepsEverything) {
    setAside.menuBin_Click();  // the mark moves to "Cancella subito"
    showOf(10, 3);
    tp.messages.answers = {platform::MessageAnswer::No};
    setAside.sposta(90);

    ASSERT_EQ(tp.messages.shown.size(), 1u);
    const platform::MessageRequest& q = tp.messages.shown[0];
    EXPECT_EQ(q.text, "Sei sicuro ?");
    EXPECT_EQ(q.title, "CANCELLARE DAL DISCO");
    EXPECT_EQ(q.buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(q.icon, platform::MessageIcon::None);
    EXPECT_EQ(q.defaultButton, platform::MessageAnswer::Yes);

    EXPECT_TRUE(fs::exists(path(3)));
    // Answering No navigates once to the same picture, unlike a refused removal, which leaves the
    // view without any navigation.
    EXPECT_EQ(imageView().navigations, std::vector<std::string>{path(3)});  // shown afresh
    EXPECT_EQ(list.ShowAtt(), 3);
    EXPECT_EQ(list.ShowTot(), 10);
    EXPECT_EQ(w.DoveShow.listCount(), 10);
    EXPECT_EQ(f2().ListSI.listCount(), 10);
    EXPECT_EQ(f2().ListNO.listCount(), 0);
    expectPaused();
}

TEST_F(SetAsideTest, DeletingAtOnceWithYesRemovesTheFileAndTheEntry) {
    // A click on either item swaps the mark, so this reaches the same rule as menuBin_Click does
    // in the test before.
    setAside.menuNobin_Click();
    showOf(10, 3);
    tp.messages.answers = {platform::MessageAnswer::Yes};
    setAside.sposta(90);
    EXPECT_FALSE(fs::exists(path(3)));
    EXPECT_TRUE(fs::exists(path(4)));
    EXPECT_EQ(imageView().navigations.back(), path(4));
    EXPECT_EQ(list.ShowAtt(), 3);
    EXPECT_EQ(list.ShowTot(), 9);
    EXPECT_EQ(f2().ListNO.listCount(), 0);  // deleted, not set aside
    EXPECT_EQ(w.DoveShow.items().find(path(3)), -1);
    EXPECT_TRUE(tp.trash.recycled.empty());
    expectPaused();
}

TEST_F(SetAsideTest, ToTheTrashNothingIsAskedAndTheEntryLeaves) {
    showOf(10, 3);
    setAside.sposta(90);
    EXPECT_TRUE(tp.messages.shown.empty());
    EXPECT_EQ(tp.trash.recycled, std::vector<std::string>{path(3)});
    EXPECT_EQ(list.ShowTot(), 9);
    EXPECT_EQ(f2().ListNO.listCount(), 0);
    EXPECT_EQ(imageView().navigations.back(), path(4));
    expectPaused();
}

// A removal that did not happen is told, naming the file and why, and the picture stays
// current and in the show at its place.
class RefusedRemovalTest : public SetAsideTest {
  protected:
    // Expects a show prepared with showOf(10, 3). The reason is searched for anywhere in the text,
    // while the opening and the path must begin it.
    void expectToldAndUnchanged(const std::string& opening, const std::string& reason) {
        EXPECT_EQ(list.ShowAtt(), 3);
        EXPECT_EQ(list.ShowTot(), 10);
        EXPECT_EQ(w.DoveShow.text(), path(3));
        EXPECT_EQ(w.DoveShow.listCount(), 10);
        EXPECT_EQ(w.DoveShow.list(2), path(3));
        EXPECT_EQ(f2().ListSI.listCount(), 10);
        EXPECT_EQ(f2().ListSI.list(2), name(3));
        EXPECT_TRUE(imageView().navigations.empty());
        expectPaused();
        // Stops here when no box was shown, since back() on an empty list is undefined.
        ASSERT_FALSE(tp.messages.shown.empty());
        // The last box is the one that counts: deleting at once shows its question first.
        const platform::MessageRequest& box = tp.messages.shown.back();
        EXPECT_EQ(box.title, "Errore");
        EXPECT_EQ(box.icon, platform::MessageIcon::Critical);
        EXPECT_EQ(box.buttons, platform::MessageButtons::Ok);
        // Searching backwards from position 0 can match only at the start, so this is a "begins
        // with" test.
        EXPECT_EQ(box.text.rfind(opening + "\n" + path(3) + "\n", 0), 0u) << box.text;
        EXPECT_NE(box.text.find(reason), std::string::npos) << box.text;
    }
};

TEST_F(RefusedRemovalTest, ATrashThatRefusesIsToldAndThePictureStays) {
    const std::vector<std::pair<platform::RemovalRefusal, std::string>> cases = {
        {platform::RemovalRefusal::NoTrash,
         "questo posto non ha un Cestino, o il Cestino lo rifiuta"},
        {platform::RemovalRefusal::NotAllowed,
         "il Cestino lo rifiuta: la cartella o il file non si possono modificare"},
        {platform::RemovalRefusal::NameTooLong, "il Cestino lo rifiuta: il nome è troppo lungo"},
        {platform::RemovalRefusal::NoAnswer, "il disco non ha risposto in tempo"},
        {platform::RemovalRefusal::Other, "il Cestino lo rifiuta."},
    };
    for (const auto& [reason, text] : cases) {
        SCOPED_TRACE(text);
        showOf(10, 3);
        tp.messages.shown.clear();
        // Refusals are keyed by path, and each case replaces the one before.
        tp.trash.refuse = {{path(3), reason}};
        setAside.sposta(90);
        expectToldAndUnchanged("Impossibile mettere nel Cestino il file", text);
        EXPECT_EQ(tp.messages.shown.size(), 1u);  // nothing was asked before or after
        EXPECT_TRUE(fs::exists(path(3)));
        EXPECT_EQ(f2().ListNO.listCount(), 0);
    }
    EXPECT_TRUE(tp.trash.recycled.empty());
    // Once the trash takes it, the same key removes the picture as usual.
    tp.trash.refuse.clear();
    // No new showOf is needed: the last refusal left the show standing on p03 of 10.
    setAside.sposta(90);
    EXPECT_EQ(tp.trash.recycled, std::vector<std::string>{path(3)});
    EXPECT_EQ(list.ShowTot(), 9);
}

TEST_F(RefusedRemovalTest, ADeletionTheSystemRefusesIsToldAndThePictureStays) {
    setAside.menuBin_Click();
    // The picture went away, or a folder took its name.
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a folder now" : "gone");
        showOf(10, 3);
        // The file goes behind the show's back, so its entry is still listed when the key comes.
        fs::remove(path(3));
        if (folder) {
            fs::create_directory(path(3));
        }
        tp.messages.answers = {platform::MessageAnswer::Yes};
        setAside.sposta(90);
        expectToldAndUnchanged("Impossibile cancellare il file", "il file non c'è più");
        EXPECT_EQ(tp.messages.shown.size(), 2u);  // the question, then the refusal
        // A folder that took the name must survive the attempt.
        EXPECT_EQ(fs::is_directory(path(3)), folder);
        // Clears the name for the next showOf, which has to create a plain file there; removing a
        // missing file is no error.
        fs::remove(path(3));
        tp.messages.shown.clear();
    }

    // A folder the user may not write to, tried as an ordinary user in a child process,
    // since the super-user may delete anyway.
    showOf(10, 3);
    // Others need the execute bit on the parent too, or the child could not even reach the test's
    // folder.
    fs::permissions(fs::path(dir.path()).parent_path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // Deleting a file takes write permission on its folder, not on the file, so write is withheld
    // here from everyone, the owner included.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    tp.messages.answers = {platform::MessageAnswer::Yes};
    // Output still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    // The child works on a copy of the lists but on the same disk. It leaves through _exit, so no
    // destructors or further tests run in it, and reports 0 for success, 1 for a failed
    // expectation and 2 when it could not change user.
    if (pid == 0) {
        const uid_t nobody = 65534;
        // The group is changed first, because after giving up the super-user's id the process may
        // no longer change it. An ordinary user skips this and goes on as is.
        if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            ::_exit(2);
        }
        setAside.sposta(90);
        expectToldAndUnchanged("Impossibile cancellare il file",
                               "la cartella o il file non si possono modificare");
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    // If waitpid stores nothing, -1 does not read as a normal exit and the check below fails.
    int status = -1;
    ::waitpid(pid, &status, 0);
    // Gives write permission back, without which an ordinary user could not empty the folder
    // afterwards.
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(fs::exists(path(3)));
}

TEST_F(SetAsideTest, WithoutACurrentPictureOnlyThePauseHappens) {
    struct Case {
        const char* what;
        int n;
        int at;
        bool strayPath;
    };
    // Each case runs with both keys under both rules, twelve runs in all.
    const std::vector<Case> cases = {
        {"before any load", 0, 0, false},
        {"after the show ran out", 9, 10, false},
        // The path box is editable: a name typed there is never set aside or deleted.
        {"the path box names another file", 10, 3, true},
    };
    // Lies in the same folder as the show's pictures but is never added to its entries.
    const std::string stray = dir.touch("altro.jpg");
    for (bool toTrash : {true, false}) {
        // The marks are set directly, one on and the other off, because a click would only swap
        // them.
        w.menuBin.setChecked(toTrash);
        w.menuNobin.setChecked(!toTrash);
        for (const Case& c : cases) {
            for (int key : {65, 90}) {
                SCOPED_TRACE(std::string(c.what) + " key " + std::to_string(key));
                showOf(c.n, c.at);
                if (c.strayPath) {
                    w.DoveShow.setText(stray);
                }
                const std::string pathBox = w.DoveShow.text();
                // Yes is ready so that a question asked by mistake would go on to delete and be
                // noticed.
                tp.messages.answers = {platform::MessageAnswer::Yes};
                setAside.sposta(key);
                expectPaused();
                EXPECT_EQ(list.ShowAtt(), c.at);
                EXPECT_EQ(list.ShowTot(), c.n);
                EXPECT_EQ(w.DoveShow.listCount(), c.n);
                EXPECT_EQ(w.DoveShow.text(), pathBox);
                EXPECT_EQ(f2().ListNO.listCount(), 0);
                EXPECT_TRUE(imageView().navigations.empty());
            }
        }
    }
    EXPECT_TRUE(tp.messages.shown.empty());
    EXPECT_TRUE(tp.trash.recycled.empty());
    EXPECT_TRUE(fs::exists(stray));
}

TEST_F(SetAsideTest, EitherRuleItemMovesTheMarkToTheOther) {
    // Start: "Metti nel Cestino". A click on the item that carries the mark moves it too.
    const std::vector<std::pair<bool, bool>> afterEachClick = {
        {false, true}, {true, false}, {false, true}, {true, false}};
    int click = 0;
    // Each item is clicked once with the mark and once without: Bin marked, Bin unmarked, Nobin
    // unmarked, Nobin marked.
    for (bool onBin : {true, true, false, false}) {
        if (onBin) {
            setAside.menuBin_Click();
        } else {
            setAside.menuNobin_Click();
        }
        EXPECT_EQ(w.menuBin.checked(), afterEachClick[click].first) << click;
        EXPECT_EQ(w.menuNobin.checked(), afterEachClick[click].second) << click;
        ++click;
    }
}
