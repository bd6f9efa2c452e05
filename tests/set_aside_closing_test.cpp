// Closing the program: the question about the set-aside files, their disposal under the
// deletion rule, and the end of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/form1.h"
#include "support/doubles.h"
#include "support/program_fixture.h"

namespace {

using testing_support::TempDir;

// The real file system, with every deletion asked for written down first; a path in
// `refuse` is refused as a protected folder refuses it.
class RecordingFiles : public platform::StdFileSystem {
  public:
    // The path is written down before the refusal is looked up, so a request that is refused or
    // fails is still in the record. A refused path throws before the real deletion and its file
    // stays on disk; any other path is really deleted, so tests can check the disk as well as the
    // record.
    void deleteFile(const std::string& path) override {
        deletions.push_back(path);
        if (std::find(refuse.begin(), refuse.end(), path) != refuse.end()) {
            throw platform::RemovalFailure(platform::RemovalRefusal::NotAllowed, path);
        }
        StdFileSystem::deleteFile(path);
    }
    std::vector<std::string> deletions;
    std::vector<std::string> refuse;
};

// Answers as scripted; `whileAsking` runs while the first box is up, as events do.
class AskingMessageBox : public testing_support::ScriptedMessageBox {
  public:
    // The hook runs before the scripted answer is fetched, so whatever it does happens while the
    // first question is still open. It is moved out and the member cleared before the call,
    // because a box shown from inside the hook would otherwise run it again; the explicit nullptr
    // is needed since a moved-from std::function has no specified state.
    platform::MessageAnswer show(const platform::MessageRequest& request) override {
        if (whileAsking) {
            auto run = std::move(whileAsking);
            whileAsking = nullptr;
            run();
        }
        return ScriptedMessageBox::show(request);
    }
    std::function<void()> whileAsking;
};

// Members are initialised in the order they are declared, and that order matters here: windows is
// built from loop, and platform from all the others, so loop must stay above windows and platform
// must stay last.
struct ClosingPlatform {
    RecordingFiles files;
    testing_support::NoTrash trash;
    testing_support::ScriptedFileDialog fileDialog;
    AskingMessageBox messages;
    testing_support::FakeEventLoop loop;
    testing_support::ManualClock clock;
    testing_support::ManualScheduler scheduler;
    testing_support::FakeScreen screen;
    testing_support::FakeLocale locale;
    testing_support::FakeWindowSystem windows{loop};
    platform::Platform platform{files, trash,     fileDialog, messages, loop,
                                clock, scheduler, screen,     locale,   windows};
};

class Closing : public testing_support::ProgramOn<ClosingPlatform> {
  protected:
    // A show of a.jpg .. e.jpg with b, d and e set aside: b with the key A while it is
    // shown, then e and d in the manager window.
    void setAsideThree() {
        // The files are made before the dialog's choice is handled, so the show finds all five.
        // Choosing b.jpg rather than a.jpg makes b the picture on show, which is the one the key
        // then sets aside.
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) {
            dir.touch(n);
        }
        tp.fileDialog.willChoose(dir.path() + "/b.jpg", 1);
        form->menuFileScegli_Click();
        tp.loop.runAll();
        form->hostKeyDown(65, 0);
        tp.loop.runAll();
        quadrivo::Form2& f2 = form->form2();
        for (const char* n : {"e.jpg", "d.jpg"}) {
            // The index is looked up afresh for each name, because moving e out of ListSI may
            // shift the entries left in it.
            f2.ListSI.userPick(f2.ListSI.items().find(n));
            f2.ComNo.userClick();
        }
        // e is moved before d, yet the list reads b, d, e: the expected order is that of the
        // names, not that in which they were set aside. The disposal tests rely on this
        // difference.
        ASSERT_EQ(f2.ListNO.items().items(), (std::vector<std::string>{"b.jpg", "d.jpg", "e.jpg"}));
        // Queued work is run first and the record of loads cleared after it, so that a load seen
        // later can only come from the closing itself.
        tp.loop.runAll();
        tp.windows.pictureLoads.clear();
    }
    std::string in(const std::string& name) const { return dir.path() + "/" + name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(in(name)); }

    // Shared by the tests as their last check. The count of quit calls is exactly one, so ending
    // twice fails as surely as not ending.
    void expectEnded() {
        EXPECT_EQ(tp.windows.quitCalls, 1);
        EXPECT_TRUE(form->setAside.Quitting);
        EXPECT_FALSE(form->TempoSlide.timerEnabled());
        // The manager window is looked at only if it already exists, so that the check does not
        // depend on a window the test never used. When it exists it must be both hidden and no
        // longer attached to the window system.
        if (form->hasForm2()) {
            EXPECT_FALSE(form->form2().visible());
            EXPECT_EQ(std::count(tp.windows.attached.begin(), tp.windows.attached.end(),
                                 static_cast<forms::Window*>(&form->form2())),
                      0);
        }
    }
};

TEST_F(Closing, WithNothingSetAsideEndsWithoutAQuestion) {
    EXPECT_TRUE(form->hostClose());
    EXPECT_TRUE(tp.messages.shown.empty());
    EXPECT_FALSE(form->hasForm2());  // not made just to be closed
    expectEnded();
}

TEST_F(Closing, KeepingLeavesEveryFileWhereItIs) {
    setAsideThree();
    // The answer is queued before the click because the question is asked, and answered, inside
    // the click itself.
    tp.messages.answers.push_back(platform::MessageAnswer::Yes);
    form->menuFileChiudi.userClick();

    ASSERT_EQ(tp.messages.shown.size(), 1u);
    const platform::MessageRequest& q = tp.messages.shown[0];
    EXPECT_EQ(q.text, "Mantienile ?");
    EXPECT_EQ(q.title, "Azioni sulle Immagini Aaccantonate");
    EXPECT_EQ(q.buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(q.icon, platform::MessageIcon::None);
    EXPECT_EQ(q.defaultButton, platform::MessageAnswer::Yes);
    // Dismissing the box keeps the files too: only a plain No disposes of them.
    EXPECT_EQ(q.escapeAnswer, platform::MessageAnswer::Yes);
    EXPECT_EQ(q.owner, form.get());

    EXPECT_TRUE(tp.files.deletions.empty());
    EXPECT_TRUE(tp.trash.recycled.empty());
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) {
        EXPECT_TRUE(exists(n)) << n;
    }
    expectEnded();
}

// One way of closing: toTrash picks the deletion rule, and closeBox picks the window's own close
// over the menu command. Both entries must lead to the same disposal.
struct Disposal {
    bool toTrash;
    bool closeBox;
};

class ClosingDisposal : public Closing, public ::testing::WithParamInterface<Disposal> {};

TEST_P(ClosingDisposal, FollowsTheRuleInTheListsOrderWithoutAPreview) {
    const Disposal c = GetParam();
    setAsideThree();
    // The trash is the rule the program starts with, so only the other case has to change it.
    if (!c.toTrash) {
        form->menuNobin_Click();
        ASSERT_FALSE(form->menuBin.checked());
    }
    tp.messages.answers.push_back(platform::MessageAnswer::No);
    if (c.closeBox) {
        EXPECT_TRUE(form->hostClose());
    } else {
        form->menuFileChiudi.userClick();
    }
    // Anything the closing left queued runs now, so a late preview load or second question would
    // be caught by the checks below.
    tp.loop.runAll();

    EXPECT_EQ(tp.messages.shown.size(), 1u);  // no further question of the program's
    const std::vector<std::string> expected{in("b.jpg"), in("d.jpg"), in("e.jpg")};
    if (c.toTrash) {
        EXPECT_EQ(tp.trash.recycled, expected);
        EXPECT_TRUE(tp.files.deletions.empty());
    } else {
        EXPECT_EQ(tp.files.deletions, expected);
        EXPECT_TRUE(tp.trash.recycled.empty());
        EXPECT_FALSE(exists("b.jpg"));
        EXPECT_FALSE(exists("d.jpg"));
        EXPECT_FALSE(exists("e.jpg"));
    }
    EXPECT_TRUE(exists("a.jpg"));
    EXPECT_TRUE(exists("c.jpg"));
    EXPECT_TRUE(tp.windows.pictureLoads.empty());  // the walk loads no preview
    EXPECT_TRUE(form->setAside.Disposing);
    expectEnded();
}

INSTANTIATE_TEST_SUITE_P(RuleAndEntry, ClosingDisposal,
                         ::testing::Values(Disposal{false, false}, Disposal{false, true},
                                           Disposal{true, false}, Disposal{true, true}));

class RefusedDisposal : public Closing, public ::testing::WithParamInterface<bool> {};

TEST_P(RefusedDisposal, IsToldOnceAndNothingIsDeletedInstead) {
    const bool toTrash = GetParam();
    {
        setAsideThree();
        if (toTrash) {
            // Two different reasons are used so that the message has to pair each file with its
            // own; in the other case the files double gives the same reason for both.
            tp.trash.refuse = {{in("b.jpg"), platform::RemovalRefusal::NoTrash},
                               {in("e.jpg"), platform::RemovalRefusal::NoAnswer}};
        } else {
            form->menuNobin_Click();
            tp.files.refuse = {in("b.jpg"), in("e.jpg")};
        }
        tp.messages.answers.push_back(platform::MessageAnswer::No);
        form->menuFileChiudi.userClick();

        // The walk went on past the refusals, and they are told together at the end.
        EXPECT_EQ(exists("d.jpg"), toTrash);  // the trash double moves nothing
        EXPECT_TRUE(exists("b.jpg"));
        EXPECT_TRUE(exists("e.jpg"));
        // The request lists are compared only for the trash: with direct deletion the record holds
        // refused paths too, so the files on disk are what tells the outcome.
        if (toTrash) {
            EXPECT_EQ(tp.trash.recycled, std::vector<std::string>{in("d.jpg")});
            EXPECT_TRUE(tp.files.deletions.empty());  // nothing deleted in the trash's place
        }
        ASSERT_EQ(tp.messages.shown.size(), 2u);
        const platform::MessageRequest& box = tp.messages.shown[1];
        EXPECT_EQ(box.title, "Errore");
        EXPECT_EQ(box.icon, platform::MessageIcon::Critical);
        // A heading, a blank line, then one line per refused file in the list's order, with no
        // line break after the last. The file that went, d.jpg, is not mentioned.
        const std::string expected =
            toTrash
                ? "Impossibile mettere nel Cestino questi file, che restano dove sono:\n\n" +
                      in("b.jpg") + " (questo posto non ha un Cestino, o il Cestino lo rifiuta)\n" +
                      in("e.jpg") + " (il disco non ha risposto in tempo)"
                : "Impossibile cancellare questi file, che restano dove sono:\n\n" + in("b.jpg") +
                      " (la cartella o il file non si possono modificare)\n" + in("e.jpg") +
                      " (la cartella o il file non si possono modificare)";
        EXPECT_EQ(box.text, expected);
        expectEnded();
    }
}

INSTANTIATE_TEST_SUITE_P(Rule, RefusedDisposal, ::testing::Bool());

TEST_F(Closing, AfterADiscardTheNamesAreDisposedOfInTheirOwnFolderOnly) {
    setAsideThree();
    form->menuFileAnnulla_Click();
    // A choice cancelled elsewhere, which leaves the show's folder elsewhere too; that
    // folder holds files of the same names.
    TempDir other;
    for (const char* n : {"b.jpg", "d.jpg", "e.jpg"}) {
        other.touch(n);
    }
    tp.fileDialog.willCancel(1);
    form->menuFileScegli_Click();
    // The show's folder now points at the other folder while the three names are still in ListNO.
    // Joining those names to FolderPath would delete the wrong files, so the disposal has to use
    // the folder they were set aside in.
    form->showList.FolderPath = other.path();
    ASSERT_EQ(form->form2().ListNO.listCount(), 3);

    form->menuNobin_Click();
    tp.messages.answers.push_back(platform::MessageAnswer::No);
    form->menuFileChiudi_Click();

    EXPECT_EQ(tp.files.deletions,
              (std::vector<std::string>{in("b.jpg"), in("d.jpg"), in("e.jpg")}));
    for (const char* n : {"b.jpg", "d.jpg", "e.jpg"}) {
        EXPECT_FALSE(exists(n)) << n;
        EXPECT_TRUE(std::filesystem::exists(other.path() + "/" + n)) << n;
    }
    expectEnded();
}

class ClosingPassOver : public Closing, public ::testing::WithParamInterface<bool> {};

TEST_P(ClosingPassOver, AFileThatCannotGoIsPassedOverAndTheRestGoesAndTheProgramEnds) {
    const bool toTrash = GetParam();
    setAsideThree();
    // b has vanished; a folder has taken d's name. Neither is touched; e goes.
    std::filesystem::remove(in("b.jpg"));
    // The file must go first, since a directory cannot be created under a name that a file still
    // holds.
    std::filesystem::remove(in("d.jpg"));
    std::filesystem::create_directory(in("d.jpg"));
    if (!toTrash) {
        form->menuNobin_Click();
    }
    tp.messages.answers.push_back(platform::MessageAnswer::No);
    form->menuFileChiudi_Click();

    if (toTrash) {
        EXPECT_EQ(tp.trash.recycled, std::vector<std::string>{in("e.jpg")});
    } else {
        // Requests are recorded even when they fail, so a list holding e alone shows that b and d
        // were never asked for, not merely that their deletion failed.
        EXPECT_EQ(tp.files.deletions, std::vector<std::string>{in("e.jpg")});
        EXPECT_FALSE(exists("e.jpg"));
    }
    EXPECT_TRUE(std::filesystem::is_directory(in("d.jpg")));
    EXPECT_TRUE(exists("a.jpg"));
    EXPECT_TRUE(exists("c.jpg"));
    expectEnded();
}

INSTANTIATE_TEST_SUITE_P(ToTrashOrAtOnce, ClosingPassOver, ::testing::Bool());

TEST_F(Closing, ASecondCloseWhileTheQuestionIsUpWaitsForTheFirst) {
    setAsideThree();
    std::int16_t secondCancel = 0;
    // The second close arrives from inside the first one's question. It must set its cancel
    // argument to a non-zero value and ask nothing itself, leaving the single queued answer to the
    // first.
    tp.messages.whileAsking = [&] { form->setAside.Form_Unload(secondCancel); };
    tp.messages.answers.push_back(platform::MessageAnswer::Yes);
    form->menuFileChiudi_Click();
    EXPECT_NE(secondCancel, 0);
    EXPECT_EQ(tp.messages.shown.size(), 1u);
    expectEnded();
    // Once ending, a close is let through.
    EXPECT_TRUE(form->hostClose());
    EXPECT_EQ(tp.windows.quitCalls, 1);
}

TEST_F(Closing, TheManagerWindowHidesUntilTheProgramEndsThenLetsItselfGo) {
    setAsideThree();
    quadrivo::Form2& f2 = form->form2();
    form->menuGestAcc_Click();
    // False means the close is turned down while the program is running: the window is only
    // hidden. After the program has ended the same call returns true.
    EXPECT_FALSE(f2.hostClose());
    EXPECT_TRUE(form->visible());
    tp.messages.answers.push_back(platform::MessageAnswer::Yes);
    form->menuFileChiudi_Click();
    EXPECT_TRUE(f2.hostClose());
    expectEnded();
}

}  // namespace
