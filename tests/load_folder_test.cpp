/*
 * Runs a folder load through the program the fixture builds and checks what the windows show at
 * its end. Each test writes files into the fixture's directory, hands folder, pattern and target
 * over with prepare(), then calls load(). That order matters, because LoadFolder() takes no
 * arguments and works from what was set before it. The last test loads the same folders twice,
 * with two ways of reading the names, and compares the results.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/program_fixture.h"
#include "support/thumbs_page.h"

using testing_support::ProgramTest;
using testing_support::thumbs_page::entry;
using testing_support::thumbs_page::kHead;
using testing_support::thumbs_page::kTail;

// A folder load through the whole program: the list, the step onto the chosen picture,
// the set-aside lists and the strip page together.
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
    // Running the loop to its end lets work queued by LoadFolder() finish, so a test reads the
    // final state and not a half-loaded one.
    void load() {
        form->showList.LoadFolder();
        tp.loop.runAll();
    }
};

TEST_F(LoadFolder, ShowsTheChosenPicturePausedWithTheNamesAndTheStripPage) {
    for (const char* n : {"d.jpeg", "noext", "c.bmp", "e.txt", "B.GIF", "a.jpg"}) {
        dir.touch(n);
    }
    const std::string p = dir.path() + "/";
    prepare(dir.path(), p + "c.bmp");
    load();

    quadrivo::Form1& f = *form;
    // The files were created out of order. The list drops noext and e.txt and sorts without regard
    // to case: in plain byte order B.GIF would stand before a.jpg.
    EXPECT_EQ(f.form2().ListSI.items().items(),
              (std::vector<std::string>{"a.jpg", "B.GIF", "c.bmp", "d.jpeg"}));
    // Positions count from 1, so c.bmp, third of the four pictures, gives 3.
    EXPECT_EQ(f.showList.ShowAtt(), 3);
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
    EXPECT_EQ(f.ThumbsList.text(), kHead + entry(p + "a.jpg") + entry(p + "B.GIF") +
                                       entry(p + "c.bmp") + entry(p + "d.jpeg") + kTail);
}

TEST_F(LoadFolder, ChosenFileNotAmongTheEntriesShowsNothing) {
    dir.touch("a.jpg");
    dir.touch("b.jpg");
    // A marker that a load of two files would not produce; finding it afterwards shows that the
    // position label was left alone.
    form->Slab[2].setCaption("Att=9");
    prepare(dir.path(), dir.path() + "/A.JPG");  // differs in case from the entry
    load();
    EXPECT_EQ(form->showList.ShowTot(), 2);
    // Without a match the position ends on the last entry, 2 of 2, yet the only navigation on
    // record is the blank page from start-up.
    EXPECT_EQ(form->showList.ShowAtt(), 2);
    EXPECT_EQ(form->Slab[2].caption(), "Att=9");
    EXPECT_EQ(imageView().navigations, std::vector<std::string>{"about:blank"});
    EXPECT_EQ(form->Slab[3].caption(), "Pausa");
}

TEST_F(LoadFolder, AFolderOfMoreThan32767PicturesLoadsWholeAndSteps) {
    const int n = 40000;
    for (int i = 0; i < n; ++i) {
        char name[32];
        // Five padded digits make name order equal number order. Numbering starts at p00000, so
        // p39998.jpg is entry 39999 and exactly one step is left before the end.
        std::snprintf(name, sizeof name, "p%05d.jpg", i);
        std::ofstream(dir.path() + "/" + name).flush();
    }
    prepare(dir.path(), dir.path() + "/p39998.jpg");
    load();
    EXPECT_EQ(form->showList.ShowTot(), n);
    EXPECT_EQ(form->Slab[1].caption(), "Tot=40000");
    EXPECT_EQ(form->showList.ShowAtt(), 39999);
    EXPECT_EQ(form->Slab[2].caption(), "Att=39999");
    form->menuSAvanti_Click();
    EXPECT_EQ(form->showList.ShowAtt(), 40000);
    EXPECT_EQ(form->Slab[2].caption(), "FINE");
    EXPECT_EQ(form->DoveShow.text(), dir.path() + "/p39999.jpg");
}

// A folder read whole ahead of its load comes with its pictures chosen and in order: the
// load takes them as they are and shows exactly what it shows of a folder it reads name by
// name.
TEST_F(LoadFolder, AFolderPreparedAheadShowsWhatOneReadNameByNameShows) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        const char* target;
    };
    const std::vector<Case> cases = {
        {"pictures among other files",
         {"d.jpeg", "noext", "c.bmp", "e.txt", "B.GIF", "a.jpg", "a.b.jpg", ".jpeg", "x.JPG",
          "y.Jpeg", "\xC3\xA9.jpg", "E.jpg", "e.jpg", "f.jpe", "g.jpgx", "h.gif.txt"},
         "c.bmp"},
        {"no picture", {"e.txt", "noext"}, "e.txt"},
        {"no name at all", {}, "a.jpg"},
    };
    // Flattens what a load leaves on view into one list of strings, so a single comparison covers
    // it all. It also empties the recorded messages, so the next snapshot holds only its own.
    auto shown = [&] {
        quadrivo::Form1& f = *form;
        std::vector<std::string> s = f.DoveShow.items().items();
        for (const std::string& name : f.form2().ListSI.items().items()) {
            s.push_back("SI " + name);
        }
        for (const std::string& text :
             {f.Slab[1].caption(), f.Slab[2].caption(), f.DoveShow.text(), f.labelShow.caption(),
              f.ThumbsList.text(), f.form2().TotSI.caption(), imageView().navigations.back()}) {
            s.push_back(text);
        }
        s.push_back(std::to_string(f.showList.ShowTot()) + " " +
                    std::to_string(f.showList.ShowAtt()));
        for (const platform::MessageRequest& message : tp.messages.shown) {
            s.push_back("message " + message.text);
        }
        tp.messages.shown.clear();
        return s;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir.mkdir(std::string("case ") + c.what);
        for (const std::string& name : c.names) {
            std::ofstream(folder + "/" + name).flush();
        }
        std::vector<std::vector<std::string>> loads;
        // The load by name runs first, which makes loads[0] the reference for loads[1].
        for (bool ahead : {false, true}) {
            tp.files.prepare = ahead ? quadrivo::ShowList::prepareNames : platform::NamePreparer();
            const int takenBefore = tp.files.preparedTaken;
            prepare(folder, folder + "/" + c.target);
            load();
            loads.push_back(shown());
            // Shows which way the load went: the count rises by one only when a preparer is set.
            // Without this check, two loads by name would compare equal and prove nothing.
            EXPECT_EQ(tp.files.preparedTaken, takenBefore + (ahead ? 1 : 0));
            form->menuFileAnnulla_Click();
            tp.loop.runAll();
        }
        EXPECT_EQ(loads[1], loads[0]);
        EXPECT_FALSE(loads[0].empty());
    }
    tp.files.prepare = nullptr;
}
