// The manager window in the whole program: moving names between the show and the
// set-aside list, the preview, and opening and closing the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_fixture.h"

namespace {

class Manager : public testing_support::ProgramTest {
  protected:
    // A show of n pictures p0.jpg .. p<n-1>.jpg standing on position `at`.
    void showOf(int n, int at) {
        for (int i = 0; i < n; ++i) {
            dir.touch(name(i + 1));
        }
        choose(path(at));
        ASSERT_EQ(form->showList.ShowTot(), n);
        ASSERT_EQ(form->showList.ShowAtt(), at);
    }
    static std::string name(int position) { return "p" + std::to_string(position - 1) + ".jpg"; }
    std::string path(int position) const { return dir.path() + "/" + name(position); }
    quadrivo::Form2& f2() { return form->form2(); }

    // The user picks the name at a 1-based position in a list.
    void pickInShow(int position) { f2().ListSI.userPick(position - 1); }
    void pickSetAside(const std::string& n) { f2().ListNO.userPick(f2().ListNO.items().find(n)); }

    void expectShowInStep() {
        const auto& names = f2().ListSI.items().items();
        const auto& paths = form->DoveShow.items().items();
        ASSERT_EQ(names.size(), paths.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(paths[i], dir.path() + "/" + names[i]);
        }
        EXPECT_EQ(form->showList.ShowTot(), static_cast<std::int64_t>(names.size()));
        EXPECT_EQ(f2().TotSI.caption(), std::to_string(names.size()));
        EXPECT_EQ(f2().TotNO.caption(), std::to_string(f2().ListNO.listCount()));
        EXPECT_EQ(form->Slab[1].caption(), "Tot=" + std::to_string(names.size()));
    }
};

struct OtherName {
    int picked;
    int expectedAtt;
    const char* label;
};

class ManagerOtherName : public Manager, public ::testing::WithParamInterface<OtherName> {};

TEST_P(ManagerOtherName, SettingItAsideMovesOnlyTheCountsAndTheCurrentPictureStays) {
    const OtherName c = GetParam();
    showOf(10, 6);
    const std::size_t navigations = imageView().navigations.size();

    pickInShow(c.picked);
    EXPECT_TRUE(f2().ComNo.enabled());
    EXPECT_FALSE(f2().ComSi.enabled());
    f2().ComNo.userClick();

    EXPECT_EQ(f2().ListNO.items().items(), std::vector<std::string>{name(c.picked)});
    EXPECT_EQ(form->DoveShow.items().find(path(c.picked)), -1);
    expectShowInStep();
    EXPECT_EQ(form->showList.ShowAtt(), c.expectedAtt);
    EXPECT_EQ(form->Slab[2].caption(), c.label);
    // The picture on screen is still the sixth of the folder, and the view untouched.
    EXPECT_EQ(form->DoveShow.text(), path(6));
    EXPECT_EQ(form->DoveShow.list(form->showList.ShowAtt() - 1), path(6));
    EXPECT_EQ(imageView().navigations.size(), navigations);

    // The selection went with the name: a second press does nothing.
    f2().ComNo.userClick();
    EXPECT_EQ(f2().ListNO.listCount(), 1);
    EXPECT_EQ(form->showList.ShowTot(), 9);
}

INSTANTIATE_TEST_SUITE_P(BeforeAndAfterTheCurrentPicture, ManagerOtherName,
                         ::testing::Values(OtherName{3, 5, "Att=5"}, OtherName{8, 6, "Att=6"},
                                           OtherName{10, 6, "Att=6"}));

TEST_F(Manager, SettingAsideTheCurrentPictureIsKeyA) {
    showOf(10, 6);
    form->TempoSlide.setTimerEnabled(true);
    form->Slab[3].setCaption("");
    pickInShow(6);
    f2().ComNo.userClick();
    tp.loop.runAll();

    EXPECT_EQ(f2().ListNO.items().items(), std::vector<std::string>{name(6)});
    EXPECT_EQ(form->showList.ShowAtt(), 6);
    EXPECT_EQ(form->DoveShow.text(), path(7));
    EXPECT_EQ(imageView().navigations.back(), path(7));
    EXPECT_EQ(form->Slab[2].caption(), "Att=6");
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    EXPECT_EQ(form->Slab[3].caption(), "Pausa");
    expectShowInStep();
}

TEST_F(Manager, RestoringANameBeforeTheCurrentPictureMovesThePositionUpButNotOnceTheShowRanOut) {
    showOf(10, 6);
    pickInShow(3);
    f2().ComNo.userClick();
    ASSERT_EQ(form->showList.ShowAtt(), 5);

    pickSetAside(name(3));
    EXPECT_FALSE(f2().ComNo.enabled());
    EXPECT_TRUE(f2().ComSi.enabled());
    f2().ComSi.userClick();
    EXPECT_EQ(f2().ListNO.listCount(), 0);
    EXPECT_EQ(form->showList.ShowAtt(), 6);
    EXPECT_EQ(form->Slab[2].caption(), "Att=6");
    EXPECT_EQ(form->DoveShow.list(5), path(6));
    expectShowInStep();

    // The last picture set aside with A: the show has run out, the path box is empty.
    form->menuSAvanti_Click();
    form->menuSAvanti_Click();
    form->menuSAvanti_Click();
    form->menuSAvanti_Click();
    ASSERT_EQ(form->showList.ShowAtt(), 10);
    form->setAside.sposta(65);
    ASSERT_EQ(form->DoveShow.text(), "");
    ASSERT_EQ(form->showList.ShowAtt(), 10);
    pickInShow(2);
    f2().ComNo.userClick();
    EXPECT_EQ(form->showList.ShowAtt(), 10);

    pickSetAside(name(2));
    f2().ComSi.userClick();
    EXPECT_EQ(form->showList.ShowAtt(), 10);
    EXPECT_EQ(form->showList.ShowTot(), 9);
    EXPECT_EQ(form->Slab[2].caption(), "FINE");
    expectShowInStep();
}

TEST_F(Manager, PositionFollowsTheListsOwnOrderForAccentedAndMixedCaseNames) {
    // Upper-cased byte order would put "É" after "f" and "_" after the letters; the lists
    // sort them as a reader does.
    for (const char* n : {"Éa.jpg", "_b.jpg", "c.jpg", "f.jpg", "g.jpg"}) {
        dir.touch(n);
    }
    choose(dir.path() + "/f.jpg");
    ASSERT_EQ(form->showList.ShowAtt(), form->DoveShow.items().find(dir.path() + "/f.jpg") + 1);
    for (const char* n : {"Éa.jpg", "_b.jpg"}) {
        f2().ListSI.userPick(f2().ListSI.items().find(n));
        f2().ComNo.userClick();
        EXPECT_EQ(form->DoveShow.list(form->showList.ShowAtt() - 1), dir.path() + "/f.jpg") << n;
    }
    for (const char* n : {"Éa.jpg", "_b.jpg"}) {
        pickSetAside(n);
        f2().ComSi.userClick();
        EXPECT_EQ(form->DoveShow.list(form->showList.ShowAtt() - 1), dir.path() + "/f.jpg") << n;
    }
}

TEST_F(Manager, ButtonsWithNothingSelectedChangeNothing) {
    showOf(4, 2);
    f2().ComNo.userClick();
    f2().ComSi.userClick();
    EXPECT_EQ(form->showList.ShowTot(), 4);
    EXPECT_EQ(form->showList.ShowAtt(), 2);
    EXPECT_EQ(f2().ListNO.listCount(), 0);
    EXPECT_EQ(f2().ListSI.listCount(), 4);
}

TEST_F(Manager, PreviewTakesTheLongerSideToTheBoxAndKeepsTheProportion) {
    showOf(3, 1);
    struct Case {
        int picture;
        int naturalW, naturalH;  // pixels, 15 twips each
        int boxW, boxH;
    };
    // 3870 x 1290 twips -> 1935 x 645; 900 x 1350 -> 1290 x 1935 (enlarged).
    for (const Case c : {Case{2, 3870 / 15, 1290 / 15, 1935 / 15, 645 / 15},
                         Case{3, 900 / 15, 1350 / 15, 1290 / 15, 1935 / 15}}) {
        SCOPED_TRACE(c.picture);
        tp.windows.imageSizes[path(c.picture)] = {c.naturalW, c.naturalH};
        tp.windows.pictureLoads.clear();
        pickInShow(c.picture);
        EXPECT_EQ(f2().LisClic, name(c.picture));
        tp.loop.runAll();
        EXPECT_EQ(f2().Minia.left(), 6720 / 15);
        EXPECT_EQ(f2().Minia.top(), 120 / 15);
        EXPECT_EQ(f2().Minia.width(), c.boxW);
        EXPECT_EQ(f2().Minia.height(), c.boxH);
        EXPECT_TRUE(f2().Minia.stretch());
        EXPECT_EQ(f2().Minia.picture(), path(c.picture));
        // Once at its own size, then again drawn into the box.
        EXPECT_EQ(tp.windows.pictureLoads,
                  (std::vector<std::pair<std::string, std::string>>{{"Minia", path(c.picture)},
                                                                    {"Minia", path(c.picture)}}));
    }
}

TEST_F(Manager, PreviewOfAFileThatIsNoPictureIsAnEmptyBoxAndALateReadIsDropped) {
    showOf(3, 1);
    tp.windows.imageSizes[path(2)] = {300, 200};
    // Two clicks before either file is read: only the second counts.
    pickInShow(2);
    pickInShow(1);  // no size known for it: not a picture
    tp.loop.runAll();
    EXPECT_EQ(f2().Minia.picture(), "");
    EXPECT_EQ(f2().Minia.width(), 1935 / 15);
    EXPECT_EQ(f2().Minia.height(), 1935 / 15);
    EXPECT_TRUE(f2().Minia.stretch());

    pickInShow(2);
    tp.loop.runAll();
    EXPECT_EQ(f2().Minia.width(), 1935 / 15);
    EXPECT_EQ(f2().Minia.height(), 86);  // 200 / 300 of 1935 twips, in pixels
}

TEST_F(Manager, OpeningPausesAndHidesTheMainWindowAndItsCloseBoxOnlyHidesItAgain) {
    showOf(5, 2);
    form->menuSAvanti_Click();
    ASSERT_TRUE(form->TempoSlide.timerEnabled());
    form->menuGestAcc.userClick();  // F3
    EXPECT_TRUE(f2().visible());
    EXPECT_FALSE(form->visible());
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    EXPECT_EQ(form->Slab[3].caption(), "Pausa");

    pickInShow(5);
    f2().ComNo.userClick();
    form->thumbStrip.ThumbsRescroll = true;
    const std::size_t stripNavigations = thumbView().navigations.size();

    EXPECT_FALSE(f2().hostClose());  // kept for the next F3
    EXPECT_FALSE(f2().visible());
    EXPECT_TRUE(form->visible());
    EXPECT_TRUE(form->hasForm2());
    // The strip page is written anew from the show as it is now, and the strip reloaded.
    EXPECT_EQ(form->ThumbsList.text().find(path(5)), std::string::npos);
    EXPECT_NE(form->ThumbsList.text().find(path(4)), std::string::npos);
    ASSERT_GT(thumbView().navigations.size(), stripNavigations);
    EXPECT_EQ(thumbView().navigations.back(), "about:blank");
    EXPECT_TRUE(form->thumbStrip.ThumbsRescroll);  // left to the strip's own completion
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    tp.loop.runAll();
    // The strip is hidden: the page reaches it when it is shown, by its blank page.
    EXPECT_EQ(thumbView().body, "");
    form->menuThumb_Click();
    EXPECT_EQ(thumbView().navigations.back(), "about:blank");
    tp.loop.runAll();
    EXPECT_EQ(thumbView().body, form->ThumbsList.text());
}

}  // namespace
