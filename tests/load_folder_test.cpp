#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "browserview/file_url.h"
#include "support/program_fixture.h"

using testing_support::ProgramTest;

namespace {
const std::string kHead = "<HTML><HEAD><TITLE>ORNELOT</TITLE></HEAD><BODY>";
const std::string kTail = "</BODY></HTML>";

std::string entry(const std::string& path) {
    return "<br><A HREF=\"" + path + "\" ><IMG src=\"" + path + "\" WIDTH=50 HEIGHT=50><br>";
}
}  // namespace

class LoadFolder : public ProgramTest {
  protected:
    // What the choose command leaves before it calls LoadFolder.
    void prepare(const std::string& folder, const std::string& target,
                 const std::string& pattern = "/*.*") {
        form->showList.FolderPath = folder;
        form->showList.FilePattern = pattern;
        form->showList.TargetPath = target;
        form->DoveShow.setText(target);
    }
    void load() {
        form->showList.LoadFolder();
        tp.loop.runAll();
    }
};

TEST_F(LoadFolder, LoadsThePicturesSortedByNameAndShowsTheChosenOne) {
    for (const char* n : {"d.jpeg", "noext", "c.bmp", "e.txt", "B.GIF", "a.jpg"}) {
        dir.touch(n);
    }
    const std::string p = dir.path() + "/";
    prepare(dir.path(), p + "c.bmp");
    load();

    quadrivo::Form1& f = *form;
    EXPECT_EQ(showList(),
              (std::vector<std::string>{p + "a.jpg", p + "B.GIF", p + "c.bmp", p + "d.jpeg"}));
    EXPECT_EQ(f.form2().ListSI.items().items(),
              (std::vector<std::string>{"a.jpg", "B.GIF", "c.bmp", "d.jpeg"}));
    EXPECT_EQ(f.Slab[1].caption(), "Tot=4");
    EXPECT_EQ(f.showList.ShowTot, 4);
    EXPECT_EQ(f.showList.ShowAtt, 3);
    EXPECT_EQ(f.Slab[2].caption(), "Att=3");
    EXPECT_EQ(f.DoveShow.text(), p + "c.bmp");
    EXPECT_EQ(f.labelShow.caption(), p + "c.bmp");
    EXPECT_EQ(imageView().navigations.back(), p + "c.bmp");
    // Loaded means paused on the chosen picture, with the menus of a show enabled.
    EXPECT_FALSE(f.TempoSlide.timerEnabled());
    EXPECT_EQ(f.Slab[3].caption(), "Pausa");
    EXPECT_TRUE(f.menuView.enabled());
    EXPECT_TRUE(f.menuSlShow.enabled());
    EXPECT_TRUE(f.menuStrumenti.enabled());
    EXPECT_EQ(f.form2().TotSI.caption(), "4");
    EXPECT_EQ(f.form2().TotNO.caption(), "0");
    EXPECT_FALSE(f.form2().visible());
    EXPECT_TRUE(f.Tastiera.hasFocus());
    EXPECT_EQ(f.ThumbsList.text(), kHead + entry(p + "a.jpg") + entry(p + "B.GIF") +
                                       entry(p + "c.bmp") + entry(p + "d.jpeg") + kTail);
}

TEST_F(LoadFolder, TheFirstDotDecidesWhatIsAPicture) {
    for (const char* n : {"photo.2009.jpg", "x.JpG", "y.JPEG", ".jpg", "z.gif.txt", "w.Bmp"}) {
        dir.touch(n);
    }
    prepare(dir.path(), dir.path() + "/x.JpG");
    load();
    // ".jpg" is a dot-file, hidden on this system, so the enumeration never offers it.
    EXPECT_EQ(form->form2().ListSI.items().items(),
              (std::vector<std::string>{"w.Bmp", "x.JpG", "y.JPEG"}));
}

TEST_F(LoadFolder, DotFileNameIsAPictureWhenTheEnumerationOffersIt) {
    form->showList.FolderPath = "/f";
    form->showList.PathSep = "/";
    form->showList.DirEntry = ".jpg";
    form->showList.AddIfImage();
    form->showList.DirEntry = "photo.2009.jpg";
    form->showList.AddIfImage();
    EXPECT_EQ(showList(), std::vector<std::string>{"/f/.jpg"});
}

TEST_F(LoadFolder, ChosenFileNotAmongTheEntriesShowsNothing) {
    dir.touch("a.jpg");
    dir.touch("b.jpg");
    form->Slab[2].setCaption("Att=9");
    prepare(dir.path(), dir.path() + "/A.JPG");  // differs in case from the entry
    load();
    EXPECT_EQ(form->showList.ShowTot, 2);
    EXPECT_EQ(form->showList.ShowAtt, 2);
    EXPECT_EQ(form->Slab[2].caption(), "Att=9");
    EXPECT_EQ(imageView().navigations, std::vector<std::string>{"about:blank"});
    EXPECT_EQ(form->Slab[3].caption(), "Pausa");
}

TEST_F(LoadFolder, AnEmptyOrMissingFolderGivesTheFolderErrorBox) {
    for (const std::string& folder : {dir.mkdir("empty"), dir.path() + "/missing"}) {
        tp.messages.shown.clear();
        form->form2().ListSI.addItem("stale.jpg");
        prepare(folder, folder + "/x.jpg");
        load();
        ASSERT_EQ(tp.messages.shown.size(), 1u) << folder;
        const platform::MessageRequest& box = tp.messages.shown[0];
        EXPECT_EQ(box.title, "Errore");
        EXPECT_EQ(box.text, "Controllare il percorso della\r\nCartella, es:   C:\\Immagini\\mie  ");
        EXPECT_EQ(box.icon, platform::MessageIcon::Critical);
        EXPECT_EQ(box.buttons, platform::MessageButtons::Ok);
        EXPECT_EQ(form->DoveShow.listCount(), 0);
        EXPECT_EQ(form->form2().ListSI.listCount(), 0);  // emptied before the enumeration
        EXPECT_EQ(form->Slab[1].caption(), "Tot=0");
    }
}

TEST_F(LoadFolder, FilesButNoPicturesGiveAnEmptyPausedShow) {
    dir.touch("notes.txt");
    dir.touch("README");
    prepare(dir.path(), dir.path() + "/notes.txt");
    load();
    EXPECT_TRUE(tp.messages.shown.empty());
    EXPECT_EQ(form->showList.ShowTot, 0);
    EXPECT_EQ(form->Slab[1].caption(), "Tot=0");
    EXPECT_EQ(form->Slab[3].caption(), "Pausa");
    EXPECT_EQ(form->ThumbsList.text(),
              "<HTML><HEAD><TITLE>ORNELOT</TITLE></HEAD><BODY></BODY></HTML>");
    EXPECT_EQ(form->ThumbsList.text().size(), 61u);
    EXPECT_FALSE(form->menuView.enabled());
    EXPECT_FALSE(form->menuSlShow.enabled());
    EXPECT_FALSE(form->menuStrumenti.enabled());
}

TEST_F(LoadFolder, AFolderNamedLikeAPictureIsCutBackToItsParent) {
    dir.touch("top.jpg");
    std::string sub = dir.mkdir("Vecchie_GIF");
    dir.touch("Vecchie_GIF/inside.jpg");
    prepare(sub, dir.path() + "/top.jpg");
    load();
    EXPECT_EQ(form->showList.FolderPath, dir.path());
    EXPECT_EQ(showList(), std::vector<std::string>{dir.path() + "/top.jpg"});
    EXPECT_EQ(form->showList.ShowAtt, 1);
    EXPECT_EQ(form->Slab[2].caption(), "FINE");  // a single picture is also the last
}

TEST_F(LoadFolder, TrailingSlashIsStrippedAndTheRootGivesTheEmptyFolderPath) {
    dir.touch("a.jpg");
    prepare(dir.path() + "/", dir.path() + "/a.jpg", "/*.jpg");
    load();
    EXPECT_EQ(form->showList.FolderPath, dir.path());
    EXPECT_EQ(showList(), std::vector<std::string>{dir.path() + "/a.jpg"});

    form->showList.FolderPath = "/";
    form->showList.PathSep = "/";
    form->showList.DirEntry = "a.jpg";
    form->showList.LoadFolder();  // the root: FolderPath empty, entries "/name"
    EXPECT_EQ(form->showList.FolderPath, "");
    for (const std::string& item : showList()) {
        EXPECT_EQ(item.find("//"), std::string::npos) << item;
    }
}

TEST_F(LoadFolder, PageTextEscapesMarkupCharactersOfFileNames) {
    dir.touch("a&b.jpg");
    dir.touch("q\"<x>.jpg");
    prepare(dir.path(), dir.path() + "/a&b.jpg");
    load();
    const std::string p = browserview::escapeMarkup(dir.path() + "/");
    EXPECT_EQ(form->ThumbsList.text(),
              kHead + entry(p + "a&amp;b.jpg") + entry(p + "q&quot;&lt;x&gt;.jpg") + kTail);
}

TEST_F(LoadFolder, PageOfTwoEntriesHasTheLengthOfHeadEntriesAndTail) {
    dir.touch("a1.jpg");
    dir.touch("a2.jpg");
    prepare(dir.path(), dir.path() + "/a1.jpg");
    load();
    const std::size_t pathLength = (dir.path() + "/a1.jpg").size();
    EXPECT_EQ(form->ThumbsList.text().size(), 47 + 14 + 2 * (51 + 2 * pathLength));
}

TEST_F(LoadFolder, WithoutAnEditTextNothingHappens) {
    dir.touch("a.jpg");
    prepare(dir.path(), dir.path() + "/a.jpg");
    form->DoveShow.setText("");
    load();
    EXPECT_EQ(form->DoveShow.listCount(), 0);
    EXPECT_FALSE(form->hasForm2());
}

TEST_F(LoadFolder, LetsEventsRunDuringALongEnumerationButNotOncePerEntry) {
    for (int i = 0; i < 300; ++i) {
        dir.touch("img" + std::to_string(i) + ".jpg");
    }
    prepare(dir.path(), dir.path() + "/img0.jpg");
    tp.clock.autoStepMs = 1;  // every reading of the clock is a millisecond later
    int before = tp.loop.processCalls();
    form->showList.LoadFolder();
    int pumps = tp.loop.processCalls() - before;
    EXPECT_GT(pumps, 5);
    EXPECT_LT(pumps, 100);
    EXPECT_EQ(form->showList.ShowTot, 300);
}

TEST_F(LoadFolder, AFolderOfMoreThan32767PicturesLoadsWholeAndSteps) {
    const int n = 40000;
    for (int i = 0; i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%05d.jpg", i);
        std::ofstream(dir.path() + "/" + name).flush();
    }
    prepare(dir.path(), dir.path() + "/p39998.jpg");
    load();
    EXPECT_EQ(form->showList.ShowTot, n);
    EXPECT_EQ(form->Slab[1].caption(), "Tot=40000");
    EXPECT_EQ(form->showList.ShowAtt, 39999);
    EXPECT_EQ(form->Slab[2].caption(), "Att=39999");
    form->menuSAvanti_Click();
    EXPECT_EQ(form->showList.ShowAtt, 40000);
    EXPECT_EQ(form->Slab[2].caption(), "FINE");
    EXPECT_EQ(form->DoveShow.text(), dir.path() + "/p39999.jpg");
}
