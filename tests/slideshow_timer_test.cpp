// The timed show on the doubles: the tick, the interval box, the pause toggle and the
// click on the picture, and which commands leave the show paused or running.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/program_fixture.h"

using testing_support::ProgramTest;

namespace {

// Runs the whole form, with time passing only through advance, so an interval can be checked to
// the millisecond.
class SlideshowTimer : public ProgramTest {
  protected:
    // A show of n pictures p0.jpg .. p<n-1>.jpg, 400 x 300 each, standing on the first.
    void showOf(int n) {
        for (int i = 0; i < n; ++i) {
            const std::string path = dir.touch(std::string("p").append(std::to_string(i)) + ".jpg");
            // The fake engine has no image for a path without an entry here, so each file needs
            // its size before it is shown.
            tp.windows.imageSizes[path] = {400, 300};
        }
        choose(dir.path() + "/p0.jpg");
        ASSERT_EQ(form->showList.ShowTot(), n);
        ASSERT_EQ(form->showList.ShowAtt(), 1);
    }
    bool clickPicture() { return imageView().onclick(); }
    void pick(const std::string& seconds) {
        // The interval is looked up by its text, so it has to be one of the entries of the box.
        form->Pausa.userPick(form->Pausa.items().find(seconds));
        tp.loop.runAll();
    }
    // All ticks due within ms fire first, and this helper drains the loop only after the last one.
    // Tests that look at the show between two ticks therefore advance one interval at a time.
    void advance(int ms) {
        tp.scheduler.advance(ms);
        tp.loop.runAll();
    }
    // Timer and caption must agree. A stopped timer with an empty Slab[3], as before any load or
    // after a step at the end, is neither running nor paused.
    bool running() const {
        return form->TempoSlide.timerEnabled() && form->Slab[3].caption().empty();
    }
    bool paused() const {
        return !form->TempoSlide.timerEnabled() && form->Slab[3].caption() == "Pausa";
    }
};

// Each row starts from the state the row before it left, so the order matters: "interval picked
// while paused" relies on the backward step above it. The position goes 1, then 2 with the forward
// step, back to 1, and to 4 with the jump, which the checks after the loop need.
TEST_F(SlideshowTimer, EveryCommandLeavesTheShowPausedOrRunning) {
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    EXPECT_EQ(form->Slab[3].caption(), "");

    showOf(4);
    enum class After { Paused, Running };
    struct Step {
        const char* command;
        std::function<void()> run;
        After state;
    } steps[] = {
        {"folder loaded", [] {}, After::Paused},
        {"pause toggle", [&] { form->menuSPausa_Click(); }, After::Running},
        {"pause toggle again", [&] { form->menuSPausa_Click(); }, After::Paused},
        {"click on the picture", [&] { EXPECT_FALSE(clickPicture()); }, After::Running},
        {"zoom in", [&] { form->menuSPiu_Click(); }, After::Paused},
        {"forward step", [&] { form->menuSAvanti_Click(); }, After::Running},
        {"zoom out", [&] { form->menuSMeno_Click(); }, After::Paused},
        {"original size while paused", [&] { form->menuSNormale_Click(); }, After::Paused},
        {"interval picked", [&] { pick("3"); }, After::Running},
        {"original size while running", [&] { form->menuSNormale_Click(); }, After::Running},
        {"backward step", [&] { form->menuSIndietro_Click(); }, After::Paused},
        {"interval picked while paused", [&] { pick("2"); }, After::Running},
        {"ratio panel opened", [&] { form->menuRisoluzione_Click(); }, After::Paused},
        {"ratio panel opened while paused", [&] { form->menuRisoluzione_Click(); }, After::Paused},
        {"menu pause toggle", [&] { form->menuSPausa.userClick(); }, After::Running},
        {"jump by name",
         [&] {
             form->DoveShow.userPick(3);
             tp.loop.runAll();
         },
         After::Paused},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        s.run();
        // Pending page loads finish before the state is read, so a change made on completion is
        // seen too.
        tp.loop.runAll();
        if (s.state == After::Paused) {
            EXPECT_TRUE(paused());
        } else {
            EXPECT_TRUE(running());
        }
    }
    // The last interval picked was "2", and the commands after it must not have changed it.
    EXPECT_EQ(form->TempoSlide.interval(), 2000);

    // On the last picture a forward step only stops the timer; "Pausa" stays as it was.
    ASSERT_EQ(form->showList.ShowAtt(), 4);
    form->menuSAvanti_Click();
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    EXPECT_EQ(form->Slab[3].caption(), "Pausa");
    // The toggle starts the timer and empties Slab[3]; the step at the end then stops the timer
    // without writing the word back, so the caption stays empty this time.
    form->menuSPausa_Click();
    form->menuSAvanti_Click();
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    EXPECT_EQ(form->Slab[3].caption(), "");
}

// With three pictures and 1000 ms, the tick at 1000 moves to position 2, the one at 2000 to
// position 3 with "FINE", and the one at 3000 finds no next picture and only stops the timer.
TEST_F(SlideshowTimer, TicksMoveTheShowOnOncePerIntervalUntilTheEnd) {
    showOf(3);
    pick("1");
    EXPECT_EQ(form->TempoSlide.interval(), 1000);
    advance(999);
    EXPECT_EQ(form->showList.ShowAtt(), 1);
    advance(1);
    EXPECT_EQ(form->showList.ShowAtt(), 2);
    EXPECT_EQ(form->Slab[2].caption(), "Att=2");
    EXPECT_TRUE(form->Tastiera.hasFocus());
    EXPECT_EQ(imageView().navigations.back(), dir.path() + "/p1.jpg");
    advance(1000);
    EXPECT_EQ(form->showList.ShowAtt(), 3);
    EXPECT_EQ(form->Slab[2].caption(), "FINE");
    EXPECT_TRUE(running());  // "FINE" shows for one interval
    advance(1000);
    EXPECT_EQ(form->showList.ShowAtt(), 3);
    EXPECT_EQ(form->Slab[2].caption(), "FINE");
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    EXPECT_EQ(form->Slab[3].caption(), "");
    advance(5000);
    EXPECT_EQ(form->showList.ShowAtt(), 3);
}

TEST_F(SlideshowTimer, PickingAnIntervalWhilePausedRunsTheShowAtThatPace) {
    showOf(3);
    ASSERT_TRUE(paused());
    pick("3");
    EXPECT_EQ(form->TempoSlide.interval(), 3000);
    EXPECT_TRUE(running());
    advance(2999);
    EXPECT_EQ(form->showList.ShowAtt(), 1);
    advance(1);
    EXPECT_EQ(form->showList.ShowAtt(), 2);
}

TEST_F(SlideshowTimer, AClickBeforeAnyFolderRunsTheTimerUntilItsFirstTick) {
    EXPECT_FALSE(clickPicture());
    EXPECT_TRUE(running());
    // Long enough for at least one tick at the starting interval. With no show loaded, that tick
    // stops the timer and writes no pause word.
    advance(10000);
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    EXPECT_EQ(form->Slab[3].caption(), "");
    EXPECT_EQ(form->showList.ShowAtt(), 0);
}

TEST_F(SlideshowTimer, WhileTheInstructionsAreShownTicksAndClicksDoNothing) {
    showOf(3);
    pick("1");
    form->menuHelpRegole.setChecked(true);
    // Three intervals go by with the timer still enabled, so the ticks are ignored rather than
    // stopped. Once the item is unchecked, the next interval moves the show without a new start.
    advance(3000);
    EXPECT_EQ(form->showList.ShowAtt(), 1);
    EXPECT_FALSE(clickPicture());
    EXPECT_TRUE(running());
    form->menuHelpRegole.setChecked(false);
    advance(1000);
    EXPECT_EQ(form->showList.ShowAtt(), 2);
}

TEST_F(SlideshowTimer, ThePauseToggleWritesTheStatusLineBothWays) {
    showOf(3);
    // The fake locale starts with a comma; the expected texts below are written with a point.
    tp.locale.separator = ".";
    form->menuSPausa_Click();
    EXPECT_EQ(form->BarGiu.text(), "  Tot=3  Att=1  p0.jpg  (400x300 1.00%)     ");
    form->menuSPausa_Click();
    EXPECT_EQ(form->BarGiu.text(), "  Tot=3  Att=1  p0.jpg  (400x300 1.00%)     Pausa");
    // In full screen the ratio is the fit's.
    tp.windows.imageSizes[dir.path() + "/p0.jpg"] = {400, 3000};
    // Position 1 is picked again after its size was changed, so that the program takes in the new
    // 400 x 3000.
    form->DoveShow.userPick(0);
    tp.loop.runAll();
    form->menuFit_Click();
    const double fit = form->imageView.FitRatio->value();
    // A height of 3000 cannot fit the full screen's 1024, so the picture must shrink. With a ratio
    // of 1 the text would read the same as outside full screen, and the last check would prove
    // nothing.
    ASSERT_LT(fit, 1.0);
    form->menuSPausa_Click();
    EXPECT_EQ(form->BarGiu.text(),
              "  Tot=3  Att=1  p0.jpg  (400x3000 " + quadrivo::formatRatio(fit, ".") + "%)     ");
}

}  // namespace
