// The page of the current picture on the doubles: page completion and padding, zoom,
// the fit of full-screen mode, the ratio panel and the status line.
#include "imageview/image_view.h"

#include <gtest/gtest.h>

#include <string>

#include "browserview/file_url.h"
#include "support/subsystem_fixture.h"

using quadrivo::ImageView;
using testing_support::SubsystemTest;

namespace {

// Counts "<br>" at the start of a prefix and checks what follows is "<center>".
int breaksIn(const std::string& pad) {
    // The position can't run past the end: it moves on by four only after four characters have
    // matched, and at the end of the string compare sees an empty piece, which differs from "<br>"
    // and ends the loop.
    int n = 0;
    std::size_t at = 0;
    while (pad.compare(at, 4, "<br>") == 0) {
        ++n;
        at += 4;
    }
    EXPECT_EQ(pad.substr(at), "<center>");
    return n;
}

// The breaks are the whole fifties in area minus drawn: 449 - 300 = 149 gives 2 and 450 - 300 =
// 150 gives 3. A picture taller than its area gives none, so the negative difference of 0 and
// 32767 must end as zero breaks, not as a negative count.
TEST(PadHtml, OneBreakPerFullFiftyPixels) {
    struct Case {
        int area, drawn, breaks;
    } cases[] = {
        {349, 300, 0}, {350, 300, 1}, {449, 300, 2}, {450, 300, 3},
        {420, 300, 2}, {299, 300, 0}, {0, 32767, 0}, {300, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.area) + " - " + std::to_string(c.drawn));
        EXPECT_EQ(breaksIn(quadrivo::padHtml(c.area, c.drawn)), c.breaks);
    }
}

// The tag's last character is cut off without a look at what it is, and WIDTH follows the quote
// with no space between. An empty tag has no character to cut, so it must fail with
// forms::Failure.
TEST(ImageMarkup, TagLosesItsClosingBracketAndTakesTheSize) {
    EXPECT_EQ(quadrivo::imageMarkup("<br><center>", "<IMG src=\"file:///a.jpg\">", 400, 300),
              "<br><center><IMG src=\"file:///a.jpg\"WIDTH=400 HEIGHT=300></center>");
    EXPECT_THROW(quadrivo::imageMarkup("<center>", "", 1, 1), forms::Failure);
}

// The separator comes in as an argument, so the result doesn't hang on the locale of the machine
// running the test. 0.95f is slightly below 0.95 and must still read 0,95; 0.001 rounds down to
// 0,00, and 1.1 cubed, about 1.331, to 1,33.
TEST(FormatRatio, TwoDecimalsInTheUsersNotation) {
    struct Case {
        double ratio;
        const char* comma;
        const char* point;
    } cases[] = {
        {1.0, "1,00", "1.00"},    {0.5, "0,50", "0.50"},   {0.5 * 1.1, "0,55", "0.55"},
        {2.4, "2,40", "2.40"},    {0.95f, "0,95", "0.95"}, {123.456, "123,46", "123.46"},
        {-0.5, "-0,50", "-0.50"}, {0.001, "0,00", "0.00"}, {1.1 * 1.1 * 1.1, "1,33", "1.33"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quadrivo::formatRatio(c.ratio, ","), c.comma);
        EXPECT_EQ(quadrivo::formatRatio(c.ratio, "."), c.point);
    }
}

// Proportions are whole hundredths from 1 to 32767. A third decimal is rounded, a five going up:
// 1.505 gives 151. 0.004 rounds to 0 and is refused, as is 327.68, one above the 16-bit limit; a
// fourth decimal or a point with no digit after it is refused too.
TEST(ParseProportion, PointOrCommaAndOneToThreeDecimals) {
    struct Case {
        const char* text;
        int hundredths;  // 0: refused
    } cases[] = {
        {"1.50", 150},  {"1.33", 133},
        {"1.78", 178},  {"1.5", 150},
        {"1,50", 150},  {"1.505", 151},
        {"1.504", 150}, {"2", 200},
        {" 1.6 ", 160}, {"327.67", 32767},
        {"", 0},        {"   ", 0},
        {"abc", 0},     {"1.a", 0},
        {"0", 0},       {"0.004", 0},
        {"-1.5", 0},    {"1.", 0},
        {"1.5555", 0},  {"327.68", 0},
        {"1.2.3", 0},   {"99999999999999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = quadrivo::parseProportion(c.text);
        if (c.hundredths == 0) {
            EXPECT_FALSE(parsed.has_value());
        } else {
            // ASSERT rather than EXPECT: a refused text must end the test here, because the next
            // line reads the optional's value.
            ASSERT_TRUE(parsed.has_value());
            EXPECT_EQ(*parsed, c.hundredths);
        }
    }
}

// The image view on its own, over the controls it drives.
class ImageViewTest : public SubsystemTest {
  protected:
    // The body runs after every member is built, so the handlers can call view, although it is
    // declared further down. They take the place of the program's wiring: without them neither a
    // completed page nor a click on a box would reach the view.
    ImageViewTest() {
        w.setWindowState(forms::WindowState::Maximized);
        w.WebBrwI.setGeometry(4, 40, 1272, 900);
        w.WebBrwI.onDocumentComplete = [this](const std::string& url) {
            view.WebBrwI_DocumentComplete(url);
        };
        // Each handler keeps its own copy of i, so box 3 still reports 3 after the loop has ended.
        for (int i = 0; i < 7; ++i) {
            w.Riso[static_cast<std::size_t>(i)].onClick = [this, i] { view.Riso_Click(i); };
        }
        w.RisoAltro.onKeyDown = [this](int key, int shift) { view.RisoAltro_KeyDown(key, shift); };
        // Loading the blank page and emptying the loop gives each test a view that has finished
        // loading and no event left over from the setup.
        w.WebBrwI.Navigate2("about:blank");
        tp.loop.runAll();
    }

    // Shows a picture of the given natural size and lets its page complete.
    std::string show(const std::string& name, int width, int height) {
        // The size is registered before the navigation because the page's completion reads it. The
        // path also goes into DoveShow, from which the status line takes the file name. Nothing
        // completes until runAll lets the queued events through.
        const std::string path = dir.path() + "/" + name;
        tp.windows.imageSizes[path] = {width, height};
        w.DoveShow.setText(path);
        w.WebBrwI.Navigate2(path);
        tp.loop.runAll();
        return path;
    }
    std::string tag(const std::string& path) const {
        return "<IMG src=\"" + browserview::fileUrl(path) + "\">";
    }
    // Builds the expected page with the same function as the view, so tests that use it check the
    // padding, tag and size handed over. The exact text of the markup is held by the literals in
    // the ImageMarkup and windowed page tests.
    std::string drawn(const std::string& pad, const std::string& path, int w, int h) const {
        return quadrivo::imageMarkup(pad, tag(path), w, h);
    }
    // A running show is a timer that is on and an empty pause caption; the pause callback given to
    // view reverses both, so tests can read either one.
    void run() {
        w.TempoSlide.setTimerEnabled(true);
        w.Slab[3].setCaption("");
    }

    // Owned by the window's layout and the show in the program.
    forms::Int16 thumbsH = 900;
    // These must stay declared above view, which is built from them. Tests change them later and
    // expect the view to use the new values at its next call.
    forms::Int16 availH = 890;
    forms::Int16 availW = 1230;
    std::string folderPath;
    int pauses = 0;
    ImageView view{
        imageViewControls(), {thumbsH, availH, availW, folderPath}, tp.platform, layout, {[this] {
            ++pauses;
            w.TempoSlide.setTimerEnabled(false);
            w.Slab[3].setCaption("Pausa");
        }}};
};

// ---- page completion

TEST_F(ImageViewTest, WindowedPageIsRedrawnAtItsNaturalSizeCentredAndLowered) {
    // Page completion pads against thumbsH, not the view's own height: (420 - 300) / 50 gives two
    // breaks. The zoom and fit tests expect padding against the height of WebBrwI instead.
    thumbsH = 420;
    const std::string path = show("gatto.jpg", 400, 300);
    EXPECT_EQ(imageView().body, "<br><br><center>" + tag(path).substr(0, tag(path).size() - 1) +
                                    "WIDTH=400 HEIGHT=300></center>");
    EXPECT_EQ(view.ImgHtml, tag(path));
    EXPECT_EQ(view.OrigW, 400);
    EXPECT_EQ(view.OrigH, 300);
    EXPECT_EQ(view.CurW, 400);
    EXPECT_EQ(view.CurH, 300);
    EXPECT_EQ(view.PadHtml, "<br><br><center>");
    EXPECT_TRUE(w.Tastiera.hasFocus());
}

// A blank page also reports completion. It must not overwrite the stored tag, size and padding,
// which later redraws of the picture rely on.
TEST_F(ImageViewTest, BlankPageCompletionChangesNothing) {
    thumbsH = 420;
    const std::string path = show("a.jpg", 400, 300);
    w.WebBrwI.Navigate2("about:blank");
    tp.loop.runAll();
    EXPECT_EQ(view.ImgHtml, tag(path));
    EXPECT_EQ(view.CurW, 400);
    EXPECT_EQ(view.PadHtml, "<br><br><center>");
}

// The factor is set before the picture loads, since completion applies it. Ties go to the even
// number: 301 * 0.5 = 150.5 gives 150 and 303 * 0.5 = 151.5 gives 152. The 40000 row shows that
// widths are not cut to 16 bits.
TEST_F(ImageViewTest, WidthCorrectionOfNewPicturesRoundsHalfToEven) {
    struct Case {
        double factor;
        int natural, drawnWidth;
    } cases[] = {{133.0 / 160.0, 800, 665}, {0.5, 301, 150}, {0.5, 303, 152}, {1.0, 40000, 40000}};
    int n = 0;
    for (const Case& c : cases) {
        view.RatioFactor = c.factor;
        const std::string path = show(std::to_string(n++) + ".jpg", c.natural, 100);
        EXPECT_EQ(view.CurW, c.drawnWidth);
        EXPECT_EQ(view.OrigW, c.natural);  // a panorama's width is held exactly
        EXPECT_EQ(imageView().body, drawn(view.PadHtml, path, c.drawnWidth, 100));
    }
}

TEST_F(ImageViewTest, PageWithoutPictureKeepsTheLastSizesButTakesTheNewTag) {
    show("a.jpg", 400, 300);
    const std::string other = dir.path() + "/broken.jpg";  // the view knows no size for it
    w.WebBrwI.Navigate2(other);
    tp.loop.runAll();
    EXPECT_EQ(view.ImgElem, nullptr);
    EXPECT_EQ(view.OrigW, 400);
    EXPECT_EQ(view.OrigH, 300);
    EXPECT_EQ(imageView().body, drawn(view.PadHtml, other, 400, 300));
}

TEST_F(ImageViewTest, CompletionWaitsForTheViewLettingEventsRun) {
    const std::string path = dir.path() + "/a.jpg";
    tp.windows.imageSizes[path] = {400, 300};
    w.WebBrwI.Navigate2(path);
    // Guards the setup: if Navigate2 had already finished, the direct call below would have
    // nothing to wait for and the test would prove nothing.
    ASSERT_NE(w.WebBrwI.ReadyState(), browserview::kReadyStateComplete);
    // Reported complete while the view is still loading: the handler waits, and the
    // view's own completion runs inside that wait.
    view.WebBrwI_DocumentComplete(path);
    // By now two completions have run for one page, the inner one first. The page must read as if
    // there had been one, with nothing left in the queue.
    EXPECT_EQ(w.WebBrwI.ReadyState(), browserview::kReadyStateComplete);
    EXPECT_EQ(tp.loop.pending(), 0u);
    EXPECT_EQ(imageView().body, drawn(view.PadHtml, path, 400, 300));
}

// ---- zoom and original size

TEST_F(ImageViewTest, ZoomStepsScaleTheDrawnSizeAndPause) {
    // A step in multiplies by 1.1 and a step out by 0.9, each from the drawn size, so the two
    // don't cancel: 300 goes to 330, then to 297. Only the original size command brings back 300.
    const std::string path = show("a.jpg", 400, 300);
    run();
    view.menuSPiu_Click();
    EXPECT_EQ(view.CurH, 330);
    EXPECT_EQ(view.CurW, 440);
    EXPECT_EQ(view.PadHtml, quadrivo::padHtml(w.WebBrwI.height(), 330));
    EXPECT_EQ(imageView().body, drawn(view.PadHtml, path, 440, 330));
    EXPECT_FALSE(w.TempoSlide.timerEnabled());
    EXPECT_EQ(w.Slab[3].caption(), "Pausa");
    EXPECT_FALSE(imageView().contentEditable);
    view.menuSMeno_Click();
    EXPECT_EQ(view.CurH, 297);
    EXPECT_EQ(view.CurW, 396);
    // The zoom steps have stopped the show, so it is started again here; otherwise the timer check
    // below couldn't tell whether the original size command leaves it running.
    run();
    w.Slab[0].setCaption("x");
    view.menuSNormale_Click();
    EXPECT_EQ(view.CurH, 300);
    EXPECT_EQ(view.CurW, 400);
    EXPECT_EQ(imageView().body, drawn(view.PadHtml, path, 400, 300));
    EXPECT_EQ(w.Slab[0].caption(), "");
    EXPECT_TRUE(w.TempoSlide.timerEnabled());  // original size keeps the show running
    EXPECT_EQ(w.Slab[3].caption(), "");
    // One pause for each of the two zoom steps, none for the original size.
    EXPECT_EQ(pauses, 2);
}

TEST_F(ImageViewTest, ZoomRoundsHalfToEvenAndKeepsTheSixteenBitCeiling) {
    // 5 * 1.1 = 5.5 gives 6 and 15 * 0.9 = 13.5 gives 14. Growing stops at 32767: 29788 gives
    // 32766.8, which rounds to the limit, while 29789 would give 32768 and stays as it is.
    // Shrinking is not held to that limit, so 40000 may become 36000.
    struct Case {
        int before;
        bool in;
        int after;
    } cases[] = {
        {5, true, 6},         {15, false, 14},       {4, true, 4},
        {4, false, 4},        {29788, true, 32767},  {29789, true, 29789},
        {32767, true, 32767}, {40000, false, 36000}, {40000, true, 40000},
    };
    show("a.jpg", 10, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + (c.in ? " in" : " out"));
        // The sizes are written straight into the view, so each row starts from its own height
        // without a picture of that size.
        view.CurH = c.before;
        view.CurW = 100;
        c.in ? view.menuSPiu_Click() : view.menuSMeno_Click();
        EXPECT_EQ(view.CurH, c.after);
        EXPECT_EQ(view.CurW, c.in ? 110 : 90);  // the other dimension still changes
    }
}

TEST_F(ImageViewTest, ZoomWithoutAPictureStillPausesAndLeavesThePage) {
    run();
    // A marker text: any redraw would replace it, so finding it afterwards shows that the page was
    // left alone.
    imageView().body = "vuota";
    view.menuSPiu_Click();
    EXPECT_EQ(imageView().body, "vuota");
    EXPECT_EQ(w.Slab[3].caption(), "Pausa");
    EXPECT_NE(w.BarGiu.text().find("(0x0 1,00%)"), std::string::npos);
}

TEST_F(ImageViewTest, WhileTheInstructionsAreShownZoomDoesNothing) {
    show("a.jpg", 400, 300);
    run();
    w.menuHelpRegole.setChecked(true);
    // A copy, taken before the commands, so that a page rewritten by one of them would show as a
    // difference.
    const std::string body = imageView().body;
    view.menuSPiu_Click();
    view.menuSMeno_Click();
    view.menuSNormale_Click();
    view.menuFit_Click();
    EXPECT_EQ(view.CurH, 300);
    EXPECT_EQ(imageView().body, body);
    // The commands must return before they pause: the show still runs after both zoom steps.
    EXPECT_TRUE(w.TempoSlide.timerEnabled());
    EXPECT_FALSE(w.menuFit.checked());
}

// ---- fit to screen

TEST_F(ImageViewTest, FitRulesTable) {
    // The smaller of the height and width ratios wins. For 1000x1400 in 950x700 they are 0.95 for
    // the width and 0.5 for the height, so 500x700 is drawn. Enlarging needs room on both sides:
    // 1200x350 is too wide for 960, so its height ratio counts as 1, not 2, and 0.8 is taken.
    struct Case {
        int w, h, availW;
        double factor;
        bool reduce, enlarge;
        int fitW, fitH;
        const char *heightLabel, *widthLabel;
        double ratio;
    } cases[] = {
        {1000, 1400, 950, 1.0, true, false, 500, 700, "0,50%", "0,95%", 0.5},
        {400, 350, 960, 1.0, true, true, 800, 700, "2,00%", "2,40%", 2.0},
        {960, 350, 960, 1.0, true, true, 960, 350, "2,00%", "1,00%", 1.0},
        {1200, 350, 960, 1.0, true, true, 960, 280, "1,00%", "0,80%", 0.8},
        {1000, 600, 950, 133.0 / 160.0, true, false, 831, 600, "1,00%", "1,00%", 1.0},
        // a tie takes the height ratio
        {1900, 1400, 950, 1.0, true, false, 950, 700, "0,50%", "0,50%", 0.5},
        // enlarge alone on a large picture: natural height, corrected natural width
        {2000, 1400, 950, 1.0, false, true, 2000, 1400, "1,00%", "1,00%", 1.0},
        // neither option (the ESC key): natural height and corrected width, scale 1
        {1000, 1400, 950, 0.5, false, false, 500, 1400, "1,00%", "1,00%", 1.0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The picture loads at factor 1 and the row's factor is set only afterwards, so the
        // corrected width must come from FitToScreen itself: 1000 * 133 / 160 = 831.25, drawn as
        // 831.
        view.RatioFactor = 1.0;
        const std::string path = show("f" + std::to_string(n++) + ".jpg", c.w, c.h);
        view.RatioFactor = c.factor;
        w.menuFit.setChecked(true);
        w.menuFitG.setChecked(c.reduce);
        w.menuFitP.setChecked(c.enlarge);
        availH = 700;
        availW = c.availW;
        view.FitToScreen();
        // Turned off again so that show() loads the next row's picture outside full-screen mode,
        // before that row's options and area are set.
        w.menuFit.setChecked(false);
        EXPECT_EQ(view.FitW, c.fitW);
        EXPECT_EQ(view.FitH, c.fitH);
        EXPECT_EQ(view.CurW, c.fitW);
        EXPECT_EQ(view.CurH, c.fitH);
        // The exact comparison works for rows scaled by height because 0.5, 1 and 2 have no
        // rounding error in single precision. A new row with a height ratio such as 0.7 would need
        // a tolerance.
        EXPECT_DOUBLE_EQ(view.FitRatio->value(), c.ratio);
        EXPECT_DOUBLE_EQ(*view.ZoomRatio, c.ratio);
        EXPECT_EQ(w.Slab[6].caption(), c.heightLabel);
        EXPECT_EQ(w.Slab[7].caption(), c.widthLabel);
        EXPECT_EQ(view.PadHtml, quadrivo::padHtml(w.WebBrwI.height(), c.fitH));
        EXPECT_EQ(imageView().body, drawn(view.PadHtml, path, c.fitW, c.fitH));
        EXPECT_EQ(imageView().bgColor(), "#0000c0");
        EXPECT_NE(w.BarGiu.text().find("x" + std::to_string(c.h) + " " +
                                       quadrivo::formatRatio(c.ratio, ",") + "%)"),
                  std::string::npos);
    }
}

TEST_F(ImageViewTest, FitKeepsThePrecisionOfTheScaleItTook) {
    w.menuFit.setChecked(true);
    // A height ratio is single precision: 570 * (601 / 1140) comes to 300.50003 there
    // (301), where double precision would give exactly 300.5 (300).
    show("a.jpg", 570, 1140);
    availH = 601;
    availW = 2000;
    view.FitToScreen();
    EXPECT_EQ(view.FitRatio->kind(), quadrivo::FitScale::Kind::Single);
    EXPECT_EQ(view.FitH, 601);
    EXPECT_EQ(view.FitW, 301);
    // ... and so is the product: 190 * (300 / 304) is 187.5 in single precision (188),
    // 187.4999982 in double precision (187).
    show("c.jpg", 190, 304);
    // availW is still 2000 from the first picture, so the height remains the side that decides.
    availH = 300;
    view.FitToScreen();
    EXPECT_EQ(view.FitH, 300);
    EXPECT_EQ(view.FitW, 188);
    // A width ratio is double precision: 573 * (602 / 764) is 451.5 (452), where single
    // precision would give 451.49997 (451).
    show("b.jpg", 764, 573);
    // The height of 573 now fits in 700 and only the width of 764 is too large, which makes the
    // width ratio the one taken.
    availH = 700;
    availW = 602;
    view.FitToScreen();
    EXPECT_EQ(view.FitRatio->kind(), quadrivo::FitScale::Kind::Double);
    EXPECT_EQ(view.FitW, 602);
    EXPECT_EQ(view.FitH, 452);
}

TEST_F(ImageViewTest, FitBeforeAnyPictureOnlyPaintsTheBackground) {
    imageView().body = "";
    w.menuFit.setChecked(true);
    w.menuFitP.setChecked(true);
    view.FitToScreen();
    EXPECT_EQ(view.FitH, 0);
    EXPECT_EQ(view.FitW, 0);
    EXPECT_EQ(imageView().body, "");
    EXPECT_EQ(imageView().bgColor(), "#0000c0");
    EXPECT_EQ(w.Slab[6].caption(), "1,00%");  // division by a zero height fails: 1
}

TEST_F(ImageViewTest, ZoomInFullScreenShowsTheZoomRatioAndOriginalSizeReturnsToTheFit) {
    const std::string path = show("a.jpg", 1000, 1400);
    availH = 700;
    availW = 950;
    w.menuFit.setChecked(true);
    view.FitToScreen();
    view.menuSPiu_Click();
    // The zoom ratio moves with the drawn size, 0.5 * 1.1 = 0.55, while the status line keeps
    // showing the natural 1000x1400. In this mode the original size is the fitted one, so the next
    // command returns to 500x700 and 0.5.
    EXPECT_EQ(view.CurH, 770);
    EXPECT_NE(w.BarGiu.text().find("(1000x1400 0,55%)"), std::string::npos);
    view.menuSNormale_Click();
    EXPECT_EQ(view.CurH, 700);
    EXPECT_EQ(view.CurW, 500);
    EXPECT_DOUBLE_EQ(*view.ZoomRatio, 0.5);
    EXPECT_NE(w.BarGiu.text().find("(1000x1400 0,50%)"), std::string::npos);
}

// ---- full-screen mode

TEST_F(ImageViewTest, FitOptionsEnableTheModeWhileOneIsOn) {
    // The steps below rely on this starting state: with reduce as the only option on, one click
    // leaves both off and must disable the mode's menu.
    ASSERT_TRUE(w.menuFitG.checked());
    ASSERT_FALSE(w.menuFitP.checked());
    view.menuFitG_Click();
    EXPECT_FALSE(w.menuFitG.checked());
    EXPECT_FALSE(w.menuFit.enabled());
    // Outside the mode, losing the last option only disables the menu; there is no full screen to
    // leave, so the layout is not called.
    EXPECT_TRUE(layout.calls.empty());
    view.menuFitP_Click();
    EXPECT_TRUE(w.menuFit.enabled());
    // In the mode, turning the only option off leaves it.
    view.menuFit_Click();
    ASSERT_EQ(layout.calls, std::vector<std::string>{"enterFullScreen"});
    view.menuFitP_Click();
    EXPECT_FALSE(w.menuFit.checked());
    EXPECT_FALSE(w.menuFit.enabled());
    EXPECT_EQ(layout.calls, (std::vector<std::string>{"enterFullScreen", "leaveFullScreen"}));
}

// ---- the ratio panel

TEST_F(ImageViewTest, PresetsNarrowTheDrawnPictureAndGiveItBack) {
    const std::string path = show("a.jpg", 800, 600);
    // The factor is 133 divided by the chosen hundredths, so box 6 draws 800 * 133 / 178 = 597.75,
    // rounded to 598. Box 1 stands for 133 itself, factor 1, and gives back the full 800.
    w.Riso[6].userClick();
    EXPECT_EQ(view.CurW, 598);
    EXPECT_EQ(view.CurH, 600);
    EXPECT_DOUBLE_EQ(view.RatioFactor, 133.0 / 178.0);
    // The panel writes proportions with a point, even where the status line uses the comma of the
    // locale.
    EXPECT_EQ(w.RisoAltro.text(), "1.78");
    EXPECT_EQ(imageView().body, drawn(view.PadHtml, path, 598, 600));
    // Changing a box's value from code raises its click too, and the fixture sends that click back
    // to Riso_Click. Clearing the other boxes must therefore not count as new choices, or the one
    // the user clicked would not stay checked.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(w.Riso[static_cast<std::size_t>(i)].value(), i == 6 ? 1 : 0);
    }
    EXPECT_FALSE(view.RisoLock);
    w.Riso[1].userClick();
    EXPECT_EQ(view.CurW, 800);
    EXPECT_EQ(w.Riso[6].value(), 0);
    // A click on the checked box leaves none checked and the width as it is.
    w.Riso[1].userClick();
    EXPECT_EQ(w.Riso[1].value(), 0);
    EXPECT_EQ(view.CurW, 800);
    EXPECT_EQ(view.RatioChoice, 133);
    // 1.60 on 800 at factor 1: exactly 665.
    w.Riso[3].userClick();
    EXPECT_EQ(view.CurW, 665);
}

TEST_F(ImageViewTest, TypedProportionAppliesOnEnter) {
    const std::string path = show("a.jpg", 800, 600);
    w.RisoAltro.setText("1.50");
    // A key other than Enter only begins an entry: the panel can't be closed and the picture keeps
    // its width until Enter applies the text, enables closing and hands the focus back to
    // Tastiera.
    w.RisoAltro.userKeyDown('5', 0);
    EXPECT_FALSE(w.ChiudiRisoluzione.enabled());
    EXPECT_TRUE(w.RisoAltro.hasFocus());
    EXPECT_EQ(view.CurW, 800);
    w.RisoAltro.userKeyDown(forms::keys::kEnter, 0);
    EXPECT_EQ(view.RatioChoice, 150);
    EXPECT_DOUBLE_EQ(view.RatioFactor, 133.0 / 150.0);
    EXPECT_EQ(view.CurW, 709);  // 800 * 0.88667 = 709.33
    EXPECT_TRUE(w.ChiudiRisoluzione.enabled());
    EXPECT_TRUE(w.Tastiera.hasFocus());
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(w.Riso[i].value(), 0);
    }
    EXPECT_FALSE(view.RisoLock);
    EXPECT_EQ(imageView().body, drawn(view.PadHtml, path, 709, 600));
}

TEST_F(ImageViewTest, RefusedProportionChangesNothingAndShowsTheOneInForce) {
    show("a.jpg", 800, 600);
    w.Riso[3].userClick();  // 1.60: 665 wide
    const std::string body = imageView().body;
    for (const char* text : {"", "abc", "0", "-1.5", "1.", "2,5x", "0.01"}) {
        SCOPED_TRACE(text);
        w.RisoAltro.setText(text);
        // An ordinary key first puts the panel in its typing state, so Enter has to undo a started
        // entry and not just ignore the text.
        w.RisoAltro.userKeyDown('x', 0);
        w.RisoAltro.userKeyDown(forms::keys::kEnter, 0);
        EXPECT_EQ(w.RisoAltro.text(), "1.60");
        EXPECT_EQ(view.RatioChoice, 160);
        EXPECT_EQ(view.CurW, 665);
        EXPECT_EQ(w.Riso[3].value(), 1);
        EXPECT_FALSE(view.RisoLock);
        EXPECT_EQ(imageView().body, body);
    }
    // 0.01 would draw 665 * 160 = 106400 wide: refused above; 0.05 gives 21280.
    w.RisoAltro.setText("0,05");
    w.RisoAltro.userKeyDown(forms::keys::kEnter, 0);
    EXPECT_EQ(view.RatioChoice, 5);
    EXPECT_EQ(view.CurW, 21280);
}

TEST_F(ImageViewTest, OpeningThePanelPausesARunningShowOnly) {
    // The timer is off here, so the marker caption must survive the opening of the panel; a pause
    // would replace it with "Pausa".
    w.Slab[3].setCaption("x");
    view.menuRisoluzione_Click();
    EXPECT_TRUE(w.Risoluzione.visible());
    EXPECT_EQ(w.Slab[3].caption(), "x");
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(w.Risoluzione.top(), w.WebBrwI.top() + 2);
    EXPECT_EQ(w.Risoluzione.left(), w.WebBrwI.left() + 2);
    view.ChiudiRisoluzione_Click();
    EXPECT_FALSE(w.Risoluzione.visible());
    run();
    view.menuRisoluzione_Click();
    EXPECT_EQ(w.Slab[3].caption(), "Pausa");
    EXPECT_FALSE(w.TempoSlide.timerEnabled());
}

TEST_F(ImageViewTest, RatioBeforeAnyPictureStillTakesEffect) {
    // With no picture there is no width to change, but the factor must be kept for the next one:
    // 125 * 133 / 125 gives exactly 133.
    w.Riso[0].userClick();
    EXPECT_DOUBLE_EQ(view.RatioFactor, 133.0 / 125.0);
    EXPECT_FALSE(view.RisoLock);
    const std::string path = show("a.jpg", 125, 10);
    EXPECT_EQ(view.CurW, 133);
    EXPECT_EQ(imageView().body, drawn(view.PadHtml, path, 133, 10));
}

// ---- the status line

TEST_F(ImageViewTest, StatusLineHasItsFifteenPieces) {
    // The name is what follows the folder and its slash in the path. With an empty folder "/a.jpg"
    // gives a.jpg, and a path equal to the folder gives no name. The spaces around a missing name
    // or pause caption stay, so those lines keep the double gap or end in blanks.
    struct Case {
        const char* separator;
        const char* folder;
        const char* path;
        const char* position;
        const char* pause;
        double ratio;
        const char* line;
    } cases[] = {
        {".", "/foto", "/foto/mare.jpg", "Att=3", "Pausa", 1.0,
         "  Tot=12  Att=3  mare.jpg  (800x600 1.00%)     Pausa"},
        {",", "/foto", "/foto/mare.jpg", "Att=3", "Pausa", 1.0,
         "  Tot=12  Att=3  mare.jpg  (800x600 1,00%)     Pausa"},
        {",", "", "/a.jpg", "FINE", "", 0.5, "  Tot=12  FINE  a.jpg  (800x600 0,50%)     "},
        {".", "/foto", "", "Att=3", "", 1.1, "  Tot=12  Att=3    (800x600 1.10%)     "},
        {".", "/foto", "/foto", "Att=3", "", 1.0, "  Tot=12  Att=3    (800x600 1.00%)     "},
        {".", "/foto", "/foto/caffè.jpg", "Att=3", "", 1.0,
         "  Tot=12  Att=3  caffè.jpg  (800x600 1.00%)     "},
    };
    // Loaded once for the natural size of 800x600. show() also writes DoveShow, which is why each
    // row sets its own path afterwards.
    show("a.jpg", 800, 600);
    w.Slab[1].setCaption("Tot=12");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        tp.locale.separator = c.separator;
        folderPath = c.folder;
        w.DoveShow.setText(c.path);
        w.Slab[2].setCaption(c.position);
        w.Slab[3].setCaption(c.pause);
        view.writeStatusLine(c.ratio);
        EXPECT_EQ(w.BarGiu.text(), c.line);
    }
}

TEST_F(ImageViewTest, BeforeTheFirstFitTheRatioReadsOne) {
    EXPECT_DOUBLE_EQ(view.fitRatioForStatus(), 1.0);
    // A zoom ratio exists only after a fit. Until then a step in windowed mode changes the drawn
    // size, but the status line goes on reading 1,00%.
    EXPECT_FALSE(view.ZoomRatio.has_value());
    show("a.jpg", 800, 600);
    view.menuSPiu_Click();
    EXPECT_NE(w.BarGiu.text().find("(800x600 1,00%)"), std::string::npos);
}

}  // namespace
