/*
 * Drives choosing, loading and discarding a folder through the form, while tp supplies the dialog
 * answers and records the requests, messages and view navigations. A test creates files under dir,
 * loads them with choose or a command-line call, then reads the show list, the controls and those
 * records. A load leaves menuFileScegli disabled and menuFileAnnulla_Click enables it again, which
 * is why a second choice usually follows a discard. Dialog answers must be queued before the click
 * that opens the dialog.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/program_fixture.h"

using testing_support::ProgramTest;
namespace fs = std::filesystem;

class Choose : public ProgramTest {};

TEST_F(Choose, FirstDialogOpensWhereTheProgramStartedWithTheFirstType) {
    dir.touch("a.jpg");
    choose(dir.path() + "/a.jpg", 1);
    // ASSERT rather than EXPECT, because the next line indexes the first request and must not run
    // on an empty list.
    ASSERT_EQ(tp.fileDialog.requests.size(), 1u);
    const platform::FileDialogRequest& r = tp.fileDialog.requests[0];
    EXPECT_EQ(r.title, "Seleziona un file qualsiasi di questa Cartella");
    EXPECT_EQ(r.initialDir, dir.path());
    // 0 stands for no type chosen yet. The types a dialog answers with count from 1, so type 1 is
    // r.types[0] below.
    EXPECT_EQ(r.typeIndex, 0);
    EXPECT_EQ(r.owner, form.get());
    EXPECT_TRUE(r.mustExist);
    ASSERT_EQ(r.types.size(), 3u);
    EXPECT_EQ(r.types[0].description, "Tutti i file immagine");
    EXPECT_EQ(r.types[0].patterns, (std::vector<std::string>{"*.bmp", "*.gif", "*.jpg", "*.jpeg"}));
    EXPECT_EQ(r.types[1].description, "File *.jpg;*.jpeg");
    EXPECT_EQ(r.types[1].patterns, (std::vector<std::string>{"*.jpg", "*.jpeg"}));
    EXPECT_EQ(r.types[2].description, "File *.gif");
    EXPECT_EQ(r.types[2].patterns, std::vector<std::string>{"*.gif"});
}

TEST_F(Choose, LoadsTheChosenFilesFolderWithTheTypesPatternAndReopensThere) {
    std::string folder = dir.mkdir("gite");
    for (const char* n : {"a.jpg", "b.gif", "c.GIF", "d.bmp"}) {
        dir.touch(std::string("gite/") + n);
    }
    choose(folder + "/c.GIF", 3);
    EXPECT_EQ(form->showList.FilterIndex, 3);
    EXPECT_EQ(form->showList.FilePattern, "/*.gif");
    EXPECT_EQ(form->showList.FolderPath, folder);
    EXPECT_EQ(form->showList.LastFolder, folder);
    EXPECT_EQ(fs::current_path().string(), folder);
    // The type's pattern ignores case: of the four files b.gif and c.GIF remain, and the chosen
    // one is the second.
    EXPECT_EQ(showList(), (std::vector<std::string>{folder + "/b.gif", folder + "/c.GIF"}));
    EXPECT_EQ(form->showList.ShowAtt(), 2);
    EXPECT_FALSE(form->menuFileScegli.enabled());

    form->menuFileAnnulla_Click();
    // The dialog is cancelled because only its request matters here: it has to open in the folder
    // and on the type that the load left behind, even after a discard.
    tp.fileDialog.willCancel(3);
    form->menuFileScegli_Click();
    const platform::FileDialogRequest& again = tp.fileDialog.requests.back();
    EXPECT_EQ(again.initialDir, folder);
    EXPECT_EQ(again.typeIndex, 3);
}

TEST_F(Choose, TypeTwoEnumeratesOnlyJpgAndTypeOneEveryPicture) {
    for (const char* n : {"a.jpg", "b.jpeg", "c.gif"}) {
        dir.touch(n);
    }
    choose(dir.path() + "/a.jpg", 2);
    // The dialog offers *.jpeg under this type as well, but the load enumerates by the single
    // pattern, so b.jpeg stays out of the show.
    EXPECT_EQ(form->showList.FilePattern, "/*.jpg");
    EXPECT_EQ(showList(), std::vector<std::string>{dir.path() + "/a.jpg"});
    form->menuFileAnnulla_Click();
    choose(dir.path() + "/b.jpeg", 1);
    EXPECT_EQ(form->showList.FilePattern, "/*.*");
    EXPECT_EQ(form->DoveShow.listCount(), 3);
    // The same folder under type 1 holds all three files, and b.jpeg stands between a.jpg and
    // c.gif.
    EXPECT_EQ(form->showList.ShowAtt(), 2);
}

TEST_F(Choose, CancellingChangesNothingButTheFolderAndType) {
    dir.touch("a.jpg");
    choose(dir.path() + "/a.jpg", 1);
    // Enabled by hand instead of by a discard, which would empty the show that the cancelled
    // dialog has to leave untouched.
    form->menuFileScegli.setEnabled(true);
    const auto before = showList();
    tp.fileDialog.willCancel(2);
    form->menuFileScegli_Click();
    EXPECT_EQ(showList(), before);
    EXPECT_EQ(form->showList.ShowTot(), 1);
    EXPECT_EQ(form->showList.ShowAtt(), 1);
    EXPECT_TRUE(form->menuFileScegli.enabled());
    // A cancelled dialog still reports the type it stood on, and that type is kept.
    EXPECT_EQ(form->showList.FilterIndex, 2);
    EXPECT_TRUE(tp.messages.shown.empty());
}

TEST_F(Choose, APathWithoutADotIsNotAnImageAndKeepsTheCommandDisabled) {
    std::string file = dir.touch("README");
    choose(file, 1);
    ASSERT_EQ(tp.messages.shown.size(), 1u);
    EXPECT_EQ(tp.messages.shown[0].text, "Immagine non valida");
    EXPECT_EQ(tp.messages.shown[0].title, "Quadrivo");
    EXPECT_EQ(tp.messages.shown[0].icon, platform::MessageIcon::None);
    EXPECT_EQ(tp.messages.shown[0].buttons, platform::MessageButtons::Ok);
    // A bad choice in the dialog leaves the command disabled until a discard, whereas a bad file
    // on the command line leaves it enabled.
    EXPECT_FALSE(form->menuFileScegli.enabled());
    EXPECT_EQ(form->DoveShow.listCount(), 0);
    form->menuFileAnnulla_Click();
    EXPECT_TRUE(form->menuFileScegli.enabled());
}

TEST_F(Choose, ADotInTheFolderNamePassesButNothingIsShown) {
    dir.mkdir("my.pics");
    dir.touch("my.pics/a.jpg");
    std::string readme = dir.touch("my.pics/README");
    // README has no dot of its own; the one in "my.pics" is enough for the path to pass the check,
    // so the folder is loaded and no message appears.
    choose(readme, 1);
    EXPECT_TRUE(tp.messages.shown.empty());
    EXPECT_EQ(form->showList.ShowTot(), 1);
    EXPECT_EQ(form->showList.ShowAtt(), 1);  // README is not an entry: position ends at the count
    // The blank page is the only navigation, so no picture was sent to the view although the
    // position reads 1.
    EXPECT_EQ(imageView().navigations, std::vector<std::string>{"about:blank"});
}

TEST_F(Choose, ALastFolderThatVanishedGivesTheMessageWithoutADialog) {
    std::string gone = dir.mkdir("gone");
    dir.touch("gone/a.jpg");
    choose(gone + "/a.jpg", 1);
    form->menuFileAnnulla_Click();
    // The load made this folder the current directory, so the test moves out of it before deleting
    // it.
    fs::current_path(dir.path());
    fs::remove_all(gone);
    for (int attempt = 0; attempt < 2; ++attempt) {
        form->menuFileScegli_Click();
    }
    // The one request comes from the first choice. Both later attempts stop at the message, and
    // LastFolder keeps the missing folder, so the second attempt ends like the first.
    EXPECT_EQ(tp.fileDialog.requests.size(), 1u);
    ASSERT_EQ(tp.messages.shown.size(), 2u);
    EXPECT_EQ(tp.messages.shown[1].text, "Immagine non valida");
    EXPECT_EQ(form->showList.LastFolder, gone);
}

TEST_F(Choose, LongPathsComeBackWhole) {
    std::string deep = dir.path();
    // Adds whole folder names of 26 characters, so only the path as a whole grows long and no
    // single name does.
    while (deep.size() < 600) {
        deep += "/cartella con un nome lungo";
    }
    fs::create_directories(deep);
    std::string file = deep + "/immagine.jpg";
    std::ofstream(file).flush();
    choose(file, 1);
    EXPECT_EQ(form->showList.TargetPath, file);
    EXPECT_EQ(form->showList.ShowAtt(), 1);
    EXPECT_EQ(form->DoveShow.text(), file);
}

TEST_F(Choose, AFolderReachedThroughALinkStillFindsTheChosenFile) {
    std::string real = dir.mkdir("real");
    dir.touch("real/a.jpg");
    dir.touch("real/b.jpg");
    fs::create_directory_symlink(real, dir.path() + "/link");
    // The file is chosen through the link, but the entries carry the real folder's path. Position
    // 2 shows that the chosen file was still matched with its entry under that path.
    choose(dir.path() + "/link/b.jpg", 1);
    EXPECT_EQ(form->showList.ShowAtt(), 2);
    EXPECT_EQ(form->DoveShow.text(), real + "/b.jpg");
}

TEST_F(Choose, DiscardEmptiesTheShowAndBlanksBothViews) {
    dir.touch("a.jpg");
    dir.touch("b.jpg");
    choose(dir.path() + "/b.jpg", 1);
    // The strip is shown first so that the discard has one to hide; the checks on menuThumb and
    // WebBrwT below would otherwise pass without it.
    form->menuThumb_Click();
    form->menuFileAnnulla_Click();
    EXPECT_TRUE(form->menuFileScegli.enabled());
    EXPECT_EQ(form->DoveShow.listCount(), 0);
    EXPECT_EQ(form->DoveShow.text(), "");
    EXPECT_EQ(form->labelShow.caption(), "");
    EXPECT_FALSE(form->menuThumb.checked());
    EXPECT_FALSE(form->WebBrwT.visible());
    EXPECT_FALSE(form->menuView.enabled());
    EXPECT_FALSE(form->menuSlShow.enabled());
    EXPECT_FALSE(form->menuStrumenti.enabled());
    EXPECT_EQ(imageView().navigations.back(), "about:blank");
    EXPECT_EQ(thumbView().navigations.back(), "about:blank");
    EXPECT_EQ(form->showList.ShowAtt(), 0);
    EXPECT_EQ(form->showList.ShowTot(), 0);
    // Left as they were: the status labels, the manager's lists and the strip's page text,
    // until the next load.
    EXPECT_EQ(form->Slab[1].caption(), "Tot=2");
    EXPECT_EQ(form->form2().ListSI.items().items(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    // The surrounding quotes make the match a complete attribute value, not just part of a longer
    // path.
    EXPECT_NE(form->ThumbsList.text().find("\"" + dir.path() + "/b.jpg\""), std::string::npos);

    std::string other = dir.mkdir("altra");
    dir.touch("altra/z.gif");
    choose(other + "/z.gif", 1);
    EXPECT_EQ(showList(), std::vector<std::string>{other + "/z.gif"});
    // The new load replaces the names kept from the discarded show: a.jpg and b.jpg are gone from
    // the manager's list.
    EXPECT_EQ(form->form2().ListSI.items().items(), std::vector<std::string>{"z.gif"});
    EXPECT_EQ(form->form2().ListNO.listCount(), 0);
}

TEST_F(Choose, DiscardBeforeAnyLoadOnlyBlanksTheViewsAndZeroesTheCounters) {
    form->menuFileAnnulla_Click();
    EXPECT_EQ(imageView().navigations.back(), "about:blank");
    EXPECT_EQ(thumbView().navigations.back(), "about:blank");
    EXPECT_EQ(form->showList.ShowTot(), 0);
    EXPECT_EQ(form->DoveShow.text(), "");
    form->menuFileAnnulla_Click();  // nothing left to discard: the views are not reloaded
    EXPECT_EQ(imageView().navigations.size(), 2u);
}

TEST_F(Choose, CommandLineFileLoadsItsFolderAsTheFirstType) {
    std::string folder = dir.mkdir("cmd");
    for (const char* n : {"a.jpg", "b.gif", "c.bmp"}) {
        dir.touch(std::string("cmd/") + n);
    }
    form->openFromCommandLine(folder + "/b.gif");
    // Lets the work queued by the load finish before the counters are read.
    tp.loop.runAll();
    EXPECT_EQ(form->showList.ShowTot(), 3);
    EXPECT_EQ(form->showList.ShowAtt(), 2);
    EXPECT_EQ(form->showList.FilePattern, "/*.*");
    EXPECT_EQ(fs::current_path().string(), folder);
    EXPECT_FALSE(form->menuFileScegli.enabled());
    tp.fileDialog.willCancel(1);
    form->menuFileAnnulla_Click();
    form->menuFileScegli_Click();
    EXPECT_EQ(tp.fileDialog.requests.back().initialDir, folder);
    // No dialog was used for this load, yet the next one opens on type 1 and not on the 0 of a
    // fresh start: loading from the command line counts as a choice of the first type.
    EXPECT_EQ(tp.fileDialog.requests.back().typeIndex, 1);
}

TEST_F(Choose, CommandLineFolderShowsItsFirstPictureAsIfChosenUnderTheFirstType) {
    std::string folder = dir.mkdir("gite");
    // Created out of order and with a file that is no picture, so the expected three entries
    // B.GIF, c.bmp and d.jpeg show both the filtering and the sorting.
    for (const char* n : {"c.bmp", "notes.txt", "B.GIF", "d.jpeg"}) {
        dir.touch(std::string("gite/") + n);
    }
    form->openFolderFromCommandLine("gite");  // relative to where the program started
    tp.loop.runAll();
    EXPECT_EQ(form->showList.ShowTot(), 3);
    EXPECT_EQ(form->showList.ShowAtt(), 1);
    // The relative name was resolved: the target is a full path, and it names the first entry
    // although no file was given.
    EXPECT_EQ(form->showList.TargetPath, folder + "/B.GIF");
    EXPECT_EQ(imageView().navigations.back(), folder + "/B.GIF");
    EXPECT_EQ(form->DoveShow.text(), folder + "/B.GIF");
    EXPECT_EQ(form->showList.FilePattern, "/*.*");
    EXPECT_EQ(fs::current_path().string(), folder);
    EXPECT_FALSE(form->menuFileScegli.enabled());
    EXPECT_TRUE(tp.messages.shown.empty());

    // The next load of a chosen file goes back to the file it names.
    tp.fileDialog.willChoose(folder + "/d.jpeg", 1);
    form->menuFileAnnulla_Click();
    form->menuFileScegli_Click();
    tp.loop.runAll();
    EXPECT_EQ(tp.fileDialog.requests.back().typeIndex, 1);
    // d.jpeg is the third entry. Position 1 would mean that the request for the first entry had
    // carried over from the command-line load.
    EXPECT_EQ(form->showList.ShowAtt(), 3);
}

// A folder whose name ends like a picture's is the folder the user meant, reached by
// the dialog (a picture inside it chosen) or named on the command line.
TEST_F(Choose, AFolderNamedLikeAPictureIsLoadedAsItself) {
    // A picture beside the folder: a load that took the folder's name for a file and enumerated
    // the parent would list this one, and the comparison with inside would fail.
    dir.touch("parent.jpg");
    const std::string folder = dir.mkdir("Vacanze_GIF");
    dir.touch("Vacanze_GIF/01_land.jpg");
    dir.touch("Vacanze_GIF/02_mare.jpg");
    const std::vector<std::string> inside = {folder + "/01_land.jpg", folder + "/02_mare.jpg"};

    choose(folder + "/02_mare.jpg", 1);
    EXPECT_EQ(form->showList.FolderPath, folder);
    EXPECT_EQ(showList(), inside);
    EXPECT_EQ(form->showList.ShowAtt(), 2);
    EXPECT_EQ(imageView().navigations.back(), folder + "/02_mare.jpg");

    form->menuFileAnnulla_Click();
    // The choice above moved the current directory into the folder, and the relative name below
    // has to be resolved from its parent.
    fs::current_path(dir.path());
    form->openFolderFromCommandLine("Vacanze_GIF");
    tp.loop.runAll();
    EXPECT_EQ(form->showList.FolderPath, folder);
    EXPECT_EQ(showList(), inside);
    EXPECT_EQ(form->DoveShow.text(), folder + "/01_land.jpg");

    // Named on the command line but not there: still that folder, with the folder message.
    form->menuFileAnnulla_Click();
    form->openFolderFromCommandLine(dir.path() + "/Perse_JPG");
    tp.loop.runAll();
    EXPECT_EQ(form->showList.FolderPath, dir.path() + "/Perse_JPG");
    EXPECT_TRUE(showList().empty());
    // Exactly one message also proves that the two loads before this one raised none.
    ASSERT_EQ(tp.messages.shown.size(), 1u);
    EXPECT_EQ(tp.messages.shown[0].title, "Errore");
}

TEST_F(Choose, CommandLineFolderWithoutFilesGivesTheFolderMessage) {
    // An empty folder and one that does not exist have to end the same way, with the same message
    // and an empty show.
    for (const std::string& folder : {dir.mkdir("vuota"), dir.path() + "/manca"}) {
        // Cleared on each pass so that the count of one below refers to this folder alone.
        tp.messages.shown.clear();
        form->openFolderFromCommandLine(folder);
        tp.loop.runAll();
        ASSERT_EQ(tp.messages.shown.size(), 1u) << folder;
        EXPECT_EQ(tp.messages.shown[0].title, "Errore");
        // rfind with start 0 can match only at the beginning, so this compares the prefix and
        // leaves the rest of the message open.
        EXPECT_EQ(tp.messages.shown[0].text.rfind("Controllare il percorso della", 0), 0u);
        EXPECT_EQ(form->DoveShow.listCount(), 0);
        EXPECT_EQ(form->showList.ShowAtt(), 0);
        form->menuFileAnnulla_Click();
    }
}

TEST_F(Choose, CommandLineFileThatIsNotAFileLeavesNothingLoaded) {
    // One path names nothing and the other a directory with a picture's extension; neither may
    // pass for a file.
    for (const std::string& bad : {dir.path() + "/missing.jpg", dir.mkdir("folder.jpg")}) {
        tp.messages.shown.clear();
        form->openFromCommandLine(bad);
        // The event loop is not run here, so the message has to be up by the time the call
        // returns.
        ASSERT_EQ(tp.messages.shown.size(), 1u) << bad;
        EXPECT_EQ(tp.messages.shown[0].text, "Immagine non valida");
        EXPECT_EQ(form->DoveShow.listCount(), 0);
        // The command is still enabled without a discard, so the second path starts from the same
        // state as the first.
        EXPECT_TRUE(form->menuFileScegli.enabled());
    }
}
