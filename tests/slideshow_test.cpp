/*
 * Drives the forward, backward and jump-by-name commands directly over a show list filled by hand,
 * with no folder loaded. A test puts entries in the drop-down list, sets count and position, runs
 * a command, then reads back what it left: position, captions, timer state, the image view's
 * navigations and the recorded events. Positions count from 1 while list entries and file names
 * count from 0, so position 5 is p4.jpg. Navigations and events pile up within a test, so one that
 * runs several cases has to clear them in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/subsystem_fixture.h"

using testing_support::SubsystemTest;

// The steps on their own, over a show list whose entries the test writes in.
class SlideshowTest : public SubsystemTest {
  protected:
    // Only the drop-down list needs wiring, because the tests reach the jump through userPick but
    // call the two steps themselves.
    SlideshowTest() {
        w.DoveShow.onClick = [this] { show.DoveShow_Click(); };
    }

    // A show of n pictures /f/p0.jpg .. /f/p<n-1>.jpg standing on position `at`.
    void showOf(int n, int at) {
        for (int i = 0; i < n; ++i) {
            w.DoveShow.addItem("/f/p" + std::to_string(i) + ".jpg");
        }
        list.recount(n, 0);
        list.setCurrent(at);
    }
    static std::string path(int position) { return "/f/p" + std::to_string(position - 1) + ".jpg"; }
    // Sets the running state by hand, so that a later "Pausa" or a stopped timer can only come
    // from the command under test.
    void run() {
        w.TempoSlide.setTimerEnabled(true);
        w.Slab[3].setCaption("");
    }

    // Must stay above show: members are constructed in declaration order, and show is given this
    // list.
    quadrivo::ShowList list{showListControls(), tp.platform, events};
    quadrivo::Slideshow show{slideshowControls(), list, events};
};

TEST_F(SlideshowTest, ForwardMovesOnRunsTheShowAndTheStripFollows) {
    showOf(10, 4);
    // A leftover text, so that the empty caption checked below proves the step cleared it.
    w.Slab[0].setCaption("x");
    show.menuSAvanti_Click();
    EXPECT_EQ(list.ShowAtt(), 5);
    EXPECT_EQ(w.DoveShow.text(), path(5));
    EXPECT_EQ(w.labelShow.caption(), path(5));
    EXPECT_EQ(imageView().navigations, std::vector<std::string>{path(5)});
    EXPECT_EQ(w.Slab[2].caption(), "Att=5");
    EXPECT_EQ(w.Slab[3].caption(), "");
    EXPECT_EQ(w.Slab[0].caption(), "");
    EXPECT_TRUE(w.TempoSlide.timerEnabled());
    EXPECT_EQ(events.calls, std::vector<std::string>{"positionChanged"});
}

TEST_F(SlideshowTest, ForwardOntoTheLastShowsFineThenOnlyStopsTheTimer) {
    // A show of one picture: the step of the load lands on the last one too.
    for (const auto& [n, at] : {std::pair{10, 9}, std::pair{1, 0}}) {
        // Without clearing, the second case would add its entry to the old ten, and the checks for
        // exactly one navigation and one event would still see those of the first.
        w.DoveShow.clear();
        imageView().navigations.clear();
        events.calls.clear();
        showOf(n, at);
        show.menuSAvanti_Click();
        EXPECT_EQ(list.ShowAtt(), n);
        EXPECT_EQ(w.Slab[2].caption(), "FINE") << n;
        EXPECT_TRUE(w.TempoSlide.timerEnabled());
        // The position is already n, so this step neither navigates nor reports; the single-entry
        // checks below cover both steps together.
        show.menuSAvanti_Click();
        EXPECT_EQ(list.ShowAtt(), n);
        EXPECT_EQ(w.Slab[2].caption(), "FINE");
        EXPECT_EQ(w.Slab[3].caption(), "");
        EXPECT_FALSE(w.TempoSlide.timerEnabled());
        EXPECT_EQ(imageView().navigations, std::vector<std::string>{path(n)});
        EXPECT_EQ(events.calls, std::vector<std::string>{"positionChanged"});  // once
    }
}

TEST_F(SlideshowTest, BackwardMovesBackAndPauses) {
    showOf(10, 5);
    run();
    show.menuSIndietro_Click();
    EXPECT_EQ(list.ShowAtt(), 4);
    EXPECT_EQ(w.Slab[2].caption(), "Att=4");
    EXPECT_EQ(w.Slab[3].caption(), "Pausa");
    EXPECT_FALSE(w.TempoSlide.timerEnabled());
    EXPECT_EQ(imageView().navigations.back(), path(4));
    EXPECT_EQ(events.calls, std::vector<std::string>{"positionChanged"});
}

TEST_F(SlideshowTest, BackwardAtTheFirstOnlyStopsTheTimer) {
    showOf(10, 1);
    run();
    show.menuSIndietro_Click();
    EXPECT_EQ(list.ShowAtt(), 1);
    EXPECT_FALSE(w.TempoSlide.timerEnabled());
    EXPECT_EQ(w.Slab[3].caption(), "");  // not moved: the pause word stays as it was
    EXPECT_TRUE(events.calls.empty());
}

TEST_F(SlideshowTest, PastTheEndAfterTheLastWasRemovedBackwardLandsOnFine) {
    showOf(10, 10);
    // As after the last picture left the show: one entry fewer, position one past it.
    w.DoveShow.removeItem(9);
    // The position is not pulled back by the recount: it stays 10 with 9 entries. The step back
    // therefore lands on 9, the new last picture, which is why "FINE" appears after a backward
    // move.
    list.recount(9, 0);
    show.menuSAvanti_Click();
    EXPECT_EQ(list.ShowAtt(), 10);
    EXPECT_FALSE(w.TempoSlide.timerEnabled());
    show.menuSIndietro_Click();
    EXPECT_EQ(list.ShowAtt(), 9);
    EXPECT_EQ(w.DoveShow.text(), path(9));
    EXPECT_EQ(w.Slab[2].caption(), "FINE");
}

TEST_F(SlideshowTest, BeforeAnyFolderBothStepsOnlyStopTheTimer) {
    w.Slab[2].setCaption("Att=0");
    run();
    show.menuSAvanti_Click();
    EXPECT_FALSE(w.TempoSlide.timerEnabled());
    // The forward step has just stopped the timer, so it is started again to give the backward
    // step something to stop.
    run();
    show.menuSIndietro_Click();
    EXPECT_FALSE(w.TempoSlide.timerEnabled());
    EXPECT_EQ(list.ShowAtt(), 0);
    EXPECT_EQ(w.Slab[2].caption(), "Att=0");
    EXPECT_TRUE(imageView().navigations.empty());
    EXPECT_TRUE(events.calls.empty());
}

TEST_F(SlideshowTest, JumpByNameShowsThePickedPicturePausedWithoutFine) {
    showOf(10, 2);
    run();
    // userPick takes the 0-based index, so 9 is position 10. A step landing there would write
    // "FINE"; the jump writes "Att=10".
    w.DoveShow.userPick(9);  // the user picks the last name in the drop-down list
    EXPECT_EQ(list.ShowAtt(), 10);
    EXPECT_EQ(w.Slab[2].caption(), "Att=10");
    EXPECT_EQ(w.labelShow.caption(), path(10));
    EXPECT_EQ(imageView().navigations.back(), path(10));
    EXPECT_FALSE(w.TempoSlide.timerEnabled());
    EXPECT_EQ(w.Slab[3].caption(), "Pausa");
    EXPECT_EQ(events.calls, std::vector<std::string>{"positionChanged"});
}

TEST_F(SlideshowTest, JumpIsIgnoredWhileTheInstructionsAreShown) {
    showOf(3, 1);
    w.menuHelpRegole.setChecked(true);
    w.DoveShow.userPick(2);
    EXPECT_EQ(list.ShowAtt(), 1);
    EXPECT_TRUE(imageView().navigations.empty());
    EXPECT_TRUE(events.calls.empty());
}
