#include <gtest/gtest.h>

#include "support/program_fixture.h"

using testing_support::ProgramTest;

class Stepping : public ProgramTest {
  protected:
    // A show of n pictures p0.jpg .. p<n-1>.jpg standing on position `at`.
    void showOf(int n, int at) {
        for (int i = 0; i < n; ++i) {
            dir.touch("p" + std::to_string(i) + ".jpg");
        }
        choose(path(at), 1);
        ASSERT_EQ(form->showList.ShowTot, n);
        ASSERT_EQ(form->showList.ShowAtt, at);
    }
    std::string path(int position) const {
        return dir.path() + "/p" + std::to_string(position - 1) + ".jpg";
    }
    void run() {
        form->TempoSlide.setTimerEnabled(true);
        form->Slab[3].setCaption("");
    }
};

TEST_F(Stepping, ForwardMovesOnAndRunsTheShow) {
    showOf(10, 4);
    form->Slab[0].setCaption("x");
    form->menuSAvanti_Click();
    EXPECT_EQ(form->showList.ShowAtt, 5);
    EXPECT_EQ(form->DoveShow.text(), path(5));
    EXPECT_EQ(form->labelShow.caption(), path(5));
    EXPECT_EQ(imageView().navigations.back(), path(5));
    EXPECT_EQ(form->Slab[2].caption(), "Att=5");
    EXPECT_EQ(form->Slab[3].caption(), "");
    EXPECT_EQ(form->Slab[0].caption(), "");
    EXPECT_TRUE(form->TempoSlide.timerEnabled());
    EXPECT_TRUE(thumbView().scrolls.empty());  // strip hidden: never scrolled
}

TEST_F(Stepping, ForwardOntoTheLastShowsFineThenOnlyStopsTheTimer) {
    showOf(10, 9);
    form->menuSAvanti_Click();
    EXPECT_EQ(form->showList.ShowAtt, 10);
    EXPECT_EQ(form->Slab[2].caption(), "FINE");
    EXPECT_TRUE(form->TempoSlide.timerEnabled());
    const std::size_t navigations = imageView().navigations.size();
    form->menuSAvanti_Click();
    EXPECT_EQ(form->showList.ShowAtt, 10);
    EXPECT_EQ(form->Slab[2].caption(), "FINE");
    EXPECT_EQ(form->Slab[3].caption(), "");
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    EXPECT_EQ(imageView().navigations.size(), navigations);
}

TEST_F(Stepping, BackwardMovesBackAndPauses) {
    showOf(10, 5);
    run();
    form->menuSIndietro_Click();
    EXPECT_EQ(form->showList.ShowAtt, 4);
    EXPECT_EQ(form->Slab[2].caption(), "Att=4");
    EXPECT_EQ(form->Slab[3].caption(), "Pausa");
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    EXPECT_EQ(imageView().navigations.back(), path(4));
}

TEST_F(Stepping, BackwardAtTheFirstOnlyStopsTheTimer) {
    showOf(10, 1);
    run();
    form->menuSIndietro_Click();
    EXPECT_EQ(form->showList.ShowAtt, 1);
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    EXPECT_EQ(form->Slab[3].caption(), "");  // not moved: the pause word stays as it was
}

TEST_F(Stepping, PastTheEndAfterTheLastWasRemovedBackwardLandsOnFine) {
    showOf(10, 10);
    // As after the last picture left the show: one entry fewer, position one past it.
    form->DoveShow.removeItem(9);
    form->showList.ShowTot = 9;
    form->menuSAvanti_Click();
    EXPECT_EQ(form->showList.ShowAtt, 10);
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    form->menuSIndietro_Click();
    EXPECT_EQ(form->showList.ShowAtt, 9);
    EXPECT_EQ(form->DoveShow.text(), path(9));
    EXPECT_EQ(form->Slab[2].caption(), "FINE");
}

TEST_F(Stepping, BeforeAnyFolderBothStepsOnlyStopTheTimer) {
    run();
    form->menuSAvanti_Click();
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    run();
    form->menuSIndietro_Click();
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    EXPECT_EQ(form->showList.ShowAtt, 0);
    EXPECT_EQ(form->Slab[2].caption(), "Att=0");
    EXPECT_EQ(imageView().navigations, std::vector<std::string>{"about:blank"});
}

TEST_F(Stepping, JumpByNameShowsThePickedPicturePausedWithoutFine) {
    showOf(10, 2);
    run();
    form->DoveShow.userPick(9);  // the user picks the last name in the drop-down list
    EXPECT_EQ(form->showList.ShowAtt, 10);
    EXPECT_EQ(form->Slab[2].caption(), "Att=10");
    EXPECT_EQ(form->labelShow.caption(), path(10));
    EXPECT_EQ(imageView().navigations.back(), path(10));
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    EXPECT_EQ(form->Slab[3].caption(), "Pausa");
}

TEST_F(Stepping, JumpIsIgnoredWhileTheInstructionsAreShown) {
    showOf(3, 1);
    form->menuHelpRegole.setChecked(true);
    const std::size_t navigations = imageView().navigations.size();
    form->DoveShow.userPick(2);
    EXPECT_EQ(form->showList.ShowAtt, 1);
    EXPECT_EQ(imageView().navigations.size(), navigations);
}

TEST_F(Stepping, StepsFollowTheStripWhenItIsShown) {
    showOf(8, 2);
    form->menuThumb_Click();
    thumbView().scrollHeight = 1000;
    thumbView().scrolls.clear();
    form->menuSAvanti_Click();  // position 3 of 8 on a page 1000 high: 2 * 125
    ASSERT_EQ(thumbView().scrolls.size(), 1u);
    EXPECT_EQ(thumbView().scrolls.back(), std::make_pair(0, 250));
    EXPECT_TRUE(form->WebBrwT.hasFocus());
    form->menuSIndietro_Click();
    EXPECT_EQ(thumbView().scrolls.back(), std::make_pair(0, 125));
    form->DoveShow.userPick(7);
    EXPECT_EQ(thumbView().scrolls.back(), std::make_pair(0, 875));
}

TEST_F(Stepping, FollowScrollRoundsTheOffsetHalfToEven) {
    struct Case {
        int total;
        int position;
        long long height;
        int y;
    } cases[] = {
        {8, 3, 1000, 250}, {8, 4, 1003, 376},
        {2, 2, 1001, 500}, {2, 2, 1003, 502},  // 501.5 goes to the even 502
        {8, 1, 1003, 0},   {3, 3, 100, 67},
    };
    for (const Case& c : cases) {
        form->showList.ShowTot = c.total;
        form->showList.ShowAtt = c.position;
        thumbView().scrollHeight = c.height;
        form->thumbStrip.thumbFollowScroll(thumbView(), false);
        ASSERT_FALSE(thumbView().scrolls.empty());
        EXPECT_EQ(thumbView().scrolls.back(), std::make_pair(0, c.y))
            << c.total << " " << c.position << " " << c.height;
    }
    thumbView().scrolls.clear();
    form->showList.ShowTot = 0;
    form->thumbStrip.thumbFollowScroll(thumbView(), true);
    EXPECT_TRUE(thumbView().scrolls.empty());
}

TEST_F(Stepping, TheTimerIsTheOnlyThingTheLoadLeavesPaused) {
    showOf(3, 1);
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    EXPECT_EQ(form->Slab[3].caption(), "Pausa");
    tp.scheduler.advance(60000);  // paused: no tick moves the show
    EXPECT_EQ(form->showList.ShowAtt, 1);
}
