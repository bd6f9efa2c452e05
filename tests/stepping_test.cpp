#include <gtest/gtest.h>

#include "support/program_fixture.h"

using testing_support::ProgramTest;

// Steps through the whole program: where they meet the strip and the timer.
class Stepping : public ProgramTest {
  protected:
    // A show of n pictures p0.jpg .. p<n-1>.jpg standing on position `at`.
    void showOf(int n, int at) {
        for (int i = 0; i < n; ++i) {
            dir.touch("p" + std::to_string(i) + ".jpg");
        }
        choose(path(at), 1);
        ASSERT_EQ(form->showList.ShowTot(), n);
        ASSERT_EQ(form->showList.ShowAtt(), at);
    }
    std::string path(int position) const {
        return dir.path() + "/p" + std::to_string(position - 1) + ".jpg";
    }
};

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

TEST_F(Stepping, TheTimerIsTheOnlyThingTheLoadLeavesPaused) {
    showOf(3, 1);
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    EXPECT_EQ(form->Slab[3].caption(), "Pausa");
    tp.scheduler.advance(60000);  // paused: no tick moves the show
    EXPECT_EQ(form->showList.ShowAtt(), 1);
}
