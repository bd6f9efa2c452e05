#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/subsystem_fixture.h"

using testing_support::SubsystemTest;

// The show list on its own: what a load puts in the show and where it stands, and what
// it sets off above itself, in order.
class ShowListTest : public SubsystemTest {
  protected:
    ShowListTest() { list.PathSep = "/"; }

    // What the choose command leaves before it calls LoadFolder.
    void prepare(const std::string& folder, const std::string& target,
                 const std::string& pattern = "/*.*") {
        list.FolderPath = folder;
        list.FilePattern = pattern;
        list.TargetPath = target;
        w.DoveShow.setText(target);
    }
    std::vector<std::string> entries() const { return w.DoveShow.items().items(); }
    // The bare names the manager's list is told to read from the entries.
    std::vector<std::string> names() const {
        std::vector<std::string> bare;
        for (const std::string& e : entries()) {
            bare.push_back(e.substr(events.namesAfter));
        }
        return bare;
    }

    quadrivo::ShowList list{showListControls(), tp.platform, events};
};

TEST_F(ShowListTest, LoadsThePicturesSortedByNameAndStandsJustBeforeTheChosenOne) {
    for (const char* n : {"d.jpeg", "noext", "c.bmp", "e.txt", "B.GIF", "a.jpg"}) {
        dir.touch(n);
    }
    const std::string p = dir.path() + "/";
    prepare(dir.path(), p + "c.bmp");
    list.LoadFolder();

    EXPECT_EQ(entries(),
              (std::vector<std::string>{p + "a.jpg", p + "B.GIF", p + "c.bmp", p + "d.jpeg"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"a.jpg", "B.GIF", "c.bmp", "d.jpeg"}));
    EXPECT_EQ(list.ShowTot(), 4);
    EXPECT_EQ(w.Slab[1].caption(), "Tot=4");
    EXPECT_EQ(list.ShowAtt(), 2);  // the index of c.bmp: the forward step lands on it
    EXPECT_EQ(events.calls,
              (std::vector<std::string>{"loadStarting", "picturesAdded", "stepOntoChosen",
                                        "pauseShow", "namesLoaded", "entriesChanged"}));
    EXPECT_TRUE(w.Tastiera.hasFocus());
    EXPECT_TRUE(tp.messages.shown.empty());
}

TEST_F(ShowListTest, TheFirstDotDecidesWhatIsAPicture) {
    for (const char* n : {"photo.2009.jpg", "x.JpG", "y.JPEG", ".jpg", "z.gif.txt", "w.Bmp"}) {
        dir.touch(n);
    }
    prepare(dir.path(), dir.path() + "/x.JpG");
    list.LoadFolder();
    // ".jpg" is a dot-file, hidden on this system, so the enumeration never offers it.
    EXPECT_EQ(names(), (std::vector<std::string>{"w.Bmp", "x.JpG", "y.JPEG"}));
}

TEST_F(ShowListTest, DotFileNameIsAPictureWhenTheEnumerationOffersIt) {
    list.FolderPath = "/f";
    list.DirEntry = ".jpg";
    list.AddIfImage();
    list.DirEntry = "photo.2009.jpg";
    list.AddIfImage();
    EXPECT_EQ(entries(), std::vector<std::string>{"/f/.jpg"});
}

TEST_F(ShowListTest, LocatesAnEntryByItsExactPathOrGivesTheCount) {
    for (const char* path : {"/f/b.jpg", "/f/a.jpg", "/f/c.jpg"}) {
        w.DoveShow.addItem(path);
    }
    EXPECT_EQ(list.indexOf("/f/a.jpg"), 0);
    EXPECT_EQ(list.indexOf("/f/b.jpg"), 1);
    EXPECT_EQ(list.indexOf("/f/c.jpg"), 2);
    EXPECT_EQ(list.indexOf("/f/A.JPG"), 3);  // names differing in case are other files
    EXPECT_EQ(list.indexOf("/f/a.jp"), 3);
    EXPECT_EQ(list.indexOf(""), 3);
}

TEST_F(ShowListTest, AnEmptyOrMissingFolderGivesTheFolderErrorBoxAndCountsNothing) {
    w.Slab[1].setCaption("Tot=7");
    for (const std::string& folder : {dir.mkdir("empty"), dir.path() + "/missing"}) {
        tp.messages.shown.clear();
        events.calls.clear();
        prepare(folder, folder + "/x.jpg");
        list.LoadFolder();
        ASSERT_EQ(tp.messages.shown.size(), 1u) << folder;
        const platform::MessageRequest& box = tp.messages.shown[0];
        EXPECT_EQ(box.owner, &w);
        EXPECT_EQ(box.title, "Errore");
        EXPECT_EQ(box.text, "Controllare il percorso della\r\nCartella, es:   C:\\Immagini\\mie  ");
        EXPECT_EQ(box.icon, platform::MessageIcon::Critical);
        EXPECT_EQ(box.buttons, platform::MessageButtons::Ok);
        EXPECT_EQ(w.DoveShow.listCount(), 0);
        EXPECT_EQ(w.Slab[1].caption(), "Tot=7");
        // The set-aside lists were emptied before the enumeration; nothing follows.
        EXPECT_EQ(events.calls, std::vector<std::string>{"loadStarting"});
    }
}

TEST_F(ShowListTest, FilesButNoPicturesGiveAnEmptyPausedShowWithoutAStep) {
    dir.touch("notes.txt");
    dir.touch("README");
    prepare(dir.path(), dir.path() + "/notes.txt");
    list.LoadFolder();
    EXPECT_TRUE(tp.messages.shown.empty());
    EXPECT_EQ(list.ShowTot(), 0);
    EXPECT_EQ(w.Slab[1].caption(), "Tot=0");
    EXPECT_EQ(events.calls, (std::vector<std::string>{"loadStarting", "picturesAdded", "pauseShow",
                                                      "namesLoaded", "entriesChanged"}));
}

// The parent rule drops a picture's name that reached the folder path; a real folder
// whose name ends like a picture's is enumerated as itself.
TEST_F(ShowListTest, OnlyAFolderPathNamingNoFolderIsCutBackToItsParent) {
    dir.touch("top.jpg");
    const std::string sub = dir.mkdir("Vacanze_GIF");
    dir.touch("Vacanze_GIF/inside.jpg");
    struct Case {
        std::string folderPath;
        std::string target;
        std::string enumerated;
        std::vector<std::string> entries;
    };
    const std::vector<Case> cases = {
        {sub, sub + "/inside.jpg", sub, {sub + "/inside.jpg"}},
        {dir.path() + "/top.jpg", dir.path() + "/top.jpg", dir.path(), {dir.path() + "/top.jpg"}},
        {dir.path() + "/gone.GIF", dir.path() + "/top.jpg", dir.path(), {dir.path() + "/top.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folderPath);
        w.DoveShow.clear();
        prepare(c.folderPath, c.target);
        list.LoadFolder();
        EXPECT_EQ(list.FolderPath, c.enumerated);
        EXPECT_EQ(entries(), c.entries);
        EXPECT_EQ(list.ShowAtt(), 0);  // just before the target, found
    }
}

TEST_F(ShowListTest, ATrailingSlashIsStripped) {
    dir.touch("a.jpg");
    prepare(dir.path() + "/", dir.path() + "/a.jpg", "/*.jpg");
    list.LoadFolder();
    EXPECT_EQ(list.FolderPath, dir.path());
    EXPECT_EQ(entries(), std::vector<std::string>{dir.path() + "/a.jpg"});
}

TEST_F(ShowListTest, TheRootIsTheEmptyFolderPathAndItsEntriesReadSlashName) {
    // The root of this file system is the test's own folder.
    testing_support::RerootedFileSystem files(dir.path());
    platform::Platform p{files,    tp.trash,     tp.fileDialog, tp.messages, tp.loop,
                         tp.clock, tp.scheduler, tp.screen,     tp.locale,   tp.windows};
    quadrivo::ShowList atRoot{showListControls(), p, events};
    atRoot.PathSep = "/";
    dir.touch("a.jpg");
    dir.touch("b.gif");
    atRoot.FolderPath = "/";
    atRoot.FilePattern = "/*.*";
    atRoot.TargetPath = "/b.gif";
    w.DoveShow.setText("/b.gif");
    atRoot.LoadFolder();
    EXPECT_EQ(files.specs, std::vector<std::string>{"/*.*"});
    EXPECT_EQ(atRoot.FolderPath, "");
    EXPECT_EQ(entries(), (std::vector<std::string>{"/a.jpg", "/b.gif"}));
    EXPECT_EQ(atRoot.ShowAtt(), 1);
}

TEST_F(ShowListTest, WithoutAnEditTextNothingHappens) {
    dir.touch("a.jpg");
    prepare(dir.path(), dir.path() + "/a.jpg");
    w.DoveShow.setText("");
    list.LoadFolder();
    EXPECT_EQ(w.DoveShow.listCount(), 0);
    EXPECT_TRUE(events.calls.empty());
}

TEST_F(ShowListTest, LetsEventsRunDuringALongEnumerationButNotOncePerEntry) {
    for (int i = 0; i < 300; ++i) {
        dir.touch("img" + std::to_string(i) + ".jpg");
    }
    prepare(dir.path(), dir.path() + "/img0.jpg");
    // Every reading of the clock is later than the pump interval: each reading lets events
    // run, so the count of pumps is the count of readings.
    tp.clock.autoStepMs = 20;
    int before = tp.loop.processCalls();
    list.LoadFolder();
    int pumps = tp.loop.processCalls() - before;
    EXPECT_GT(pumps, 5);
    EXPECT_LT(pumps, 100);
    EXPECT_EQ(list.ShowTot(), 300);
}
