// RAW twins going along with their picture, and the undo of what Z sent to the trash, in
// the whole program on the doubles (the trash double moves nothing; deletion is real).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/trash_record.h"
#include "support/program_fixture.h"

namespace fs = std::filesystem;

namespace {

// One camera's pictures: IMG_0001.JPG with three twins, beside near misses and a second
// picture. `chosen` is the one shown first.
const std::vector<std::string> kTwins = {"IMG_0001.CR2", "IMG_0001.JPG.XMP", "IMG_0001.xmp"};
const std::vector<std::string> kOthers = {"IMG_0001B.CR2",    "img_0001.cr2",  "IMG_0001.txt",
                                          "IMG_0001.CR2.bak", "IMG_0001.jpeg", "IMG_0002.nef",
                                          "IMG_0002.JPG"};

class Twins : public testing_support::ProgramTest {
  protected:
    void SetUp() override {
        testing_support::ProgramTest::SetUp();
        dir.touch("IMG_0001.JPG");
        for (const std::string& n : kTwins) {
            dir.touch(n);
        }
        for (const std::string& n : kOthers) {
            dir.touch(n);
        }
        choose(in("IMG_0001.JPG"));
        ASSERT_EQ(showList(), (std::vector<std::string>{in("IMG_0001.jpeg"), in("IMG_0001.JPG"),
                                                        in("IMG_0002.JPG")}));
    }
    std::string in(const std::string& name) const { return dir.path() + "/" + name; }
    void setOption(bool on) {
        if (form->menuGemelli.checked() != on) {
            form->menuGemelli.userClick();
        }
        ASSERT_EQ(form->menuGemelli.checked(), on);
    }
    void useRule(bool toTrash) {
        if (form->menuBin.checked() != toTrash) {
            form->menuBin.userClick();
        }
    }
    void key(int code) {
        form->hostKeyDown(code, 0);
        tp.loop.runAll();
    }
    // The names of the folder that are gone from it.
    std::set<std::string> goneFromFolder() const {
        std::set<std::string> gone = {"IMG_0001.JPG"};
        gone.insert(kTwins.begin(), kTwins.end());
        gone.insert(kOthers.begin(), kOthers.end());
        for (const auto& e : fs::directory_iterator(dir.path())) {
            gone.erase(e.path().filename().string());
        }
        return gone;
    }
    // What was removed, by either rule: the trash double's paths, or the files gone.
    std::set<std::string> removed(bool toTrash) const {
        if (!toTrash) {
            return goneFromFolder();
        }
        EXPECT_TRUE(goneFromFolder().empty());
        std::set<std::string> names;
        for (const std::string& p : tp.trash.recycled) {
            names.insert(fs::path(p).filename().string());
        }
        return names;
    }
    static std::set<std::string> expectedRemoval(bool withTwins) {
        std::set<std::string> names = {"IMG_0001.JPG"};
        if (withTwins) {
            names.insert(kTwins.begin(), kTwins.end());
        }
        return names;
    }
};

struct Removal {
    const char* what;
    bool twinsOption;
    bool toTrash;
    bool atClosing;  // set aside with A, disposed of at closing; else Z
};

class TwinsRemoval : public Twins, public ::testing::WithParamInterface<Removal> {};

TEST_P(TwinsRemoval, TakesTheNamedTwinsAlongOnlyWhileTheOptionIsOn) {
    const Removal c = GetParam();
    setOption(c.twinsOption);
    useRule(c.toTrash);
    tp.messages.answers = {platform::MessageAnswer::Yes};
    if (c.atClosing) {
        key(65);
        EXPECT_TRUE(removed(c.toTrash).empty());  // setting aside touches nothing
        tp.messages.answers = {platform::MessageAnswer::No};
        form->menuFileChiudi.userClick();
    } else {
        key(90);
    }
    EXPECT_EQ(removed(c.toTrash), expectedRemoval(c.twinsOption));
    // The picture left the show; no twin was ever in it.
    EXPECT_EQ(showList(), (std::vector<std::string>{in("IMG_0001.jpeg"), in("IMG_0002.JPG")}));
    // One question at most ("Sei sicuro ?" or "Mantienile ?"): nothing was refused.
    EXPECT_LE(tp.messages.shown.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(OptionRuleAndMoment, TwinsRemoval,
                         ::testing::Values(Removal{"off, trash, Z", false, true, false},
                                           Removal{"on, trash, Z", true, true, false},
                                           Removal{"off, at once, Z", false, false, false},
                                           Removal{"on, at once, Z", true, false, false},
                                           Removal{"off, trash, closing", false, true, true},
                                           Removal{"on, trash, closing", true, true, true},
                                           Removal{"off, at once, closing", false, false, true},
                                           Removal{"on, at once, closing", true, false, true}),
                         [](const ::testing::TestParamInfo<Removal>& info) {
                             std::string n = info.param.what;
                             std::replace_if(
                                 n.begin(), n.end(), [](char ch) { return !std::isalnum(ch); },
                                 '_');
                             return n;
                         });

TEST_F(Twins, TheManagerShowsHowManyTwinsGoWithANameAndMovingItBackLeavesThemBe) {
    setOption(true);
    key(65);
    quadrivo::Form2& f2 = form->form2();
    auto setAsideInManager = [&](const std::string& name) {
        f2.ListSI.userPick(f2.ListSI.items().find(name));
        f2.ComNo.userClick();
        return f2.ListNO.items().find(name);
    };
    ASSERT_EQ(f2.ListNO.listCount(), 1);
    EXPECT_EQ(f2.ListNO.list(0), "IMG_0001.JPG");  // the item stays the name
    EXPECT_EQ(f2.ListNO.shownText(0), "IMG_0001.JPG (+3)");
    EXPECT_EQ(f2.ListNO.shownText(setAsideInManager("IMG_0002.JPG")), "IMG_0002.JPG (+1)");
    // Set aside while the option is off, a name has no twins.
    setOption(false);
    EXPECT_EQ(f2.ListNO.shownText(setAsideInManager("IMG_0001.jpeg")), "IMG_0001.jpeg");
    setOption(true);

    // The preview and "<-" work on the name.
    f2.ListNO.userPick(f2.ListNO.items().find("IMG_0001.JPG"));
    EXPECT_EQ(f2.LisClic, "IMG_0001.JPG");
    EXPECT_EQ(tp.windows.pictureLoads.back().second, in("IMG_0001.JPG"));
    f2.ComSi.userClick();
    EXPECT_EQ(showList(), std::vector<std::string>{in("IMG_0001.JPG")});

    // Back in the show, the name and its twins are no longer set aside: closing disposes
    // of the names left, with the twins each took along.
    tp.messages.answers = {platform::MessageAnswer::No};
    form->menuFileChiudi.userClick();
    EXPECT_EQ(tp.trash.recycled, (std::vector<std::string>{in("IMG_0001.jpeg"), in("IMG_0002.JPG"),
                                                           in("IMG_0002.nef")}));
}

TEST_F(Twins, AFailedPictureRemovalTouchesNoTwin) {
    setOption(true);
    tp.trash.refuse = {{in("IMG_0001.JPG"), platform::RemovalRefusal::NoTrash}};
    key(90);
    EXPECT_TRUE(tp.trash.recycled.empty());
    EXPECT_EQ(form->DoveShow.text(), in("IMG_0001.JPG"));
    ASSERT_EQ(tp.messages.shown.size(), 1u);
    // A twin refused after its picture went is told; the picture has left the show.
    tp.trash.refuse = {{in("IMG_0001.xmp"), platform::RemovalRefusal::NotAllowed}};
    key(90);
    EXPECT_EQ(tp.trash.recycled, (std::vector<std::string>{in("IMG_0001.JPG"), in("IMG_0001.CR2"),
                                                           in("IMG_0001.JPG.XMP")}));
    ASSERT_EQ(tp.messages.shown.size(), 2u);
    EXPECT_EQ(tp.messages.shown[1].text.rfind(
                  "Impossibile mettere nel Cestino il file\n" + in("IMG_0001.xmp") + "\n", 0),
              0u)
        << tp.messages.shown[1].text;
    EXPECT_EQ(form->DoveShow.text(), in("IMG_0002.JPG"));
}

// Undo on the doubles: what comes back, in which order, and where it goes in the show.
class Undo : public testing_support::ProgramTest {
  protected:
    void SetUp() override {
        testing_support::ProgramTest::SetUp();
        for (const char* n : {"a.jpg", "b.jpg", "b.CR2", "c.jpg", "d.jpg", "e.jpg"}) {
            dir.touch(n);
        }
        choose(in("b.jpg"));
    }
    std::string in(const std::string& name) const { return dir.path() + "/" + name; }
    void key(int code) {
        form->hostKeyDown(code, 0);
        tp.loop.runAll();
    }
    void undo() {
        form->menuAnnulla.userClick();
        tp.loop.runAll();
    }
    // The show as names, with the current one in brackets.
    std::string show() const {
        std::string out;
        const auto& paths = form->DoveShow.items().items();
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::string n = fs::path(paths[i]).filename().string();
            const bool current = static_cast<std::int64_t>(i) + 1 == form->showList.ShowAtt() &&
                                 form->DoveShow.text() == paths[i];
            out += (out.empty() ? "" : " ") + (current ? "[" + n + "]" : n);
        }
        return out;
    }
};

TEST_F(Undo, BringsBackLastFirstToTheirPlacesAndOnlyWhatZSentToTheTrash) {
    EXPECT_FALSE(form->menuAnnulla.enabled());
    form->menuGemelli.userClick();
    key(90);  // b.jpg and its twin
    key(90);  // c.jpg
    EXPECT_EQ(show(), "a.jpg [d.jpg] e.jpg");
    // Set aside and deleted at once: nothing for undo.
    key(65);  // d.jpg
    form->menuNobin.userClick();
    tp.messages.answers = {platform::MessageAnswer::Yes};
    key(90);  // e.jpg, for good
    form->menuBin.userClick();
    EXPECT_EQ(show(), "a.jpg");
    EXPECT_TRUE(form->menuAnnulla.enabled());

    undo();
    EXPECT_EQ(tp.trash.restored, std::vector<std::string>{in("c.jpg")});
    EXPECT_EQ(show(), "a.jpg c.jpg");
    EXPECT_EQ(form->Slab[1].caption(), "Tot=2");
    undo();
    EXPECT_EQ(tp.trash.restored, (std::vector<std::string>{in("c.jpg"), in("b.jpg"), in("b.CR2")}));
    EXPECT_EQ(show(), "a.jpg b.jpg c.jpg");
    EXPECT_EQ(form->form2().ListSI.items().items(),
              (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(form->form2().TotSI.caption(), "3");
    EXPECT_NE(form->ThumbsList.text().find("\"" + in("b.jpg") + "\""), std::string::npos);
    EXPECT_FALSE(form->menuAnnulla.enabled());
    EXPECT_EQ(form->form2().ListNO.items().items(), std::vector<std::string>{"d.jpg"});
    EXPECT_TRUE(tp.messages.shown.size() == 1u);  // only the "Sei sicuro ?" of e.jpg
}

TEST_F(Undo, APictureBeforeTheCurrentOneMovesItsPositionOn) {
    key(90);  // b.jpg; c.jpg is shown at 2
    EXPECT_EQ(show(), "a.jpg [c.jpg] d.jpg e.jpg");
    EXPECT_EQ(form->Slab[2].caption(), "Att=2");
    undo();
    EXPECT_EQ(show(), "a.jpg b.jpg [c.jpg] d.jpg e.jpg");
    EXPECT_EQ(form->Slab[2].caption(), "Att=3");
}

TEST_F(Undo, APictureThatCannotComeBackKeepsItsTwinsInTheTrashWithIt) {
    form->menuGemelli.userClick();
    key(90);
    tp.trash.refuseRestore = {{in("b.jpg"), platform::RestoreRefusal::FolderMissing}};
    undo();
    EXPECT_TRUE(tp.trash.restored.empty());
    EXPECT_EQ(show(), "a.jpg [c.jpg] d.jpg e.jpg");
    ASSERT_EQ(tp.messages.shown.size(), 1u);
    EXPECT_EQ(tp.messages.shown[0].text, "Impossibile rimettere al suo posto il file\n" +
                                             in("b.jpg") +
                                             "\n\nMotivo: la sua cartella non c'è più.\nIl file "
                                             "resta nel Cestino.");
    EXPECT_FALSE(form->menuAnnulla.enabled());
}

TEST_F(Undo, AfterAnotherFolderWasLoadedTheFileComesBackButNotIntoThatShow) {
    key(90);
    const std::string other = dir.mkdir("altra");
    dir.touch("altra/z.jpg");
    form->menuFileAnnulla_Click();
    choose(other + "/z.jpg");
    ASSERT_EQ(showList(), std::vector<std::string>{other + "/z.jpg"});
    undo();
    EXPECT_EQ(tp.trash.restored, std::vector<std::string>{in("b.jpg")});
    EXPECT_EQ(showList(), std::vector<std::string>{other + "/z.jpg"});
}

TEST(TrashRecord, ThePathOfARecordIsReadWhateverTheRecordHolds) {
    struct Case {
        const char* record;
        std::optional<std::string> path;
    };
    const std::vector<Case> cases = {
        {"[Trash Info]\nPath=/home/anna/al%20mare.jpg\nDeletionDate=2026-01-01T10:00:00\n",
         "/home/anna/al mare.jpg"},
        // Escaped bytes that are not UTF-8, CRLF lines, keys in another order.
        {"[Trash Info]\r\nDeletionDate=x\r\nPath=Foto/%E9t%E9%2Ejpg\r\n", "Foto/\xe9t\xe9.jpg"},
        // A stray "%" stays as it is.
        {"[Trash Info]\nPath=/a/100%.jpg\n", "/a/100%.jpg"},
        // Only the "[Trash Info]" group counts.
        {"[Other]\nPath=/wrong\n[Trash Info]\nPath=/right\n", "/right"},
        {"Path=/no/group\n", std::nullopt},
        {"[Trash Info]\nPath=\n", std::nullopt},
        {"[Trash Info]\nPath=/a%00b\n", std::nullopt},
        {"", std::nullopt},
        {"\xff\xfe[Trash", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(platform::trashInfoPath(c.record), c.path);
    }
}

}  // namespace
