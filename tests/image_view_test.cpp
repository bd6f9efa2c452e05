// The page of the current picture on the doubles: page completion and padding, zoom,
// the fit of full-screen mode, the ratio panel and the status line.
#include "imageview/image_view.h"

#include <gtest/gtest.h>

#include <string>

#include "browserview/file_url.h"
#include "support/program_fixture.h"

using quadrivo::ImageView;
using testing_support::ProgramTest;

namespace {

// Counts "<br>" at the start of a prefix and checks what follows is "<center>".
int breaksIn(const std::string& pad) {
    int n = 0;
    std::size_t at = 0;
    while (pad.compare(at, 4, "<br>") == 0) {
        ++n;
        at += 4;
    }
    EXPECT_EQ(pad.substr(at), "<center>");
    return n;
}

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

TEST(ImageMarkup, TagLosesItsClosingBracketAndTakesTheSize) {
    EXPECT_EQ(quadrivo::imageMarkup("<br><center>", "<IMG src=\"file:///a.jpg\">", 400, 300),
              "<br><center><IMG src=\"file:///a.jpg\"WIDTH=400 HEIGHT=300></center>");
    EXPECT_THROW(quadrivo::imageMarkup("<center>", "", 1, 1), forms::Failure);
}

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
            ASSERT_TRUE(parsed.has_value());
            EXPECT_EQ(*parsed, c.hundredths);
        }
    }
}

// The program with its image view.
class ImageViewTest : public ProgramTest {
  protected:
    ImageView& iv() { return form->imageView; }

    // Shows a picture of the given natural size and lets its page complete.
    std::string show(const std::string& name, int w, int h) {
        const std::string path = dir.path() + "/" + name;
        tp.windows.imageSizes[path] = {w, h};
        form->DoveShow.setText(path);
        form->WebBrwI.Navigate2(path);
        tp.loop.runAll();
        return path;
    }
    std::string tag(const std::string& path) const {
        return "<IMG src=\"" + browserview::fileUrl(path) + "\">";
    }
    std::string drawn(const std::string& pad, const std::string& path, int w, int h) const {
        return quadrivo::imageMarkup(pad, tag(path), w, h);
    }
    void run() {
        form->TempoSlide.setTimerEnabled(true);
        form->Slab[3].setCaption("");
    }
};

// ---- page completion

TEST_F(ImageViewTest, WindowedPageIsRedrawnAtItsNaturalSizeCentredAndLowered) {
    form->thumbStrip.ThumbsH = 420;
    const std::string path = show("gatto.jpg", 400, 300);
    EXPECT_EQ(imageView().body, "<br><br><center>" + tag(path).substr(0, tag(path).size() - 1) +
                                    "WIDTH=400 HEIGHT=300></center>");
    EXPECT_EQ(iv().ImgHtml, tag(path));
    EXPECT_EQ(iv().OrigW, 400);
    EXPECT_EQ(iv().OrigH, 300);
    EXPECT_EQ(iv().CurW, 400);
    EXPECT_EQ(iv().CurH, 300);
    EXPECT_EQ(iv().PadHtml, "<br><br><center>");
    EXPECT_TRUE(form->Tastiera.hasFocus());
}

TEST_F(ImageViewTest, BlankPageCompletionChangesNothing) {
    form->thumbStrip.ThumbsH = 420;
    const std::string path = show("a.jpg", 400, 300);
    form->WebBrwI.Navigate2("about:blank");
    tp.loop.runAll();
    EXPECT_EQ(iv().ImgHtml, tag(path));
    EXPECT_EQ(iv().CurW, 400);
    EXPECT_EQ(iv().PadHtml, "<br><br><center>");
}

TEST_F(ImageViewTest, WidthCorrectionOfNewPicturesRoundsHalfToEven) {
    struct Case {
        double factor;
        int natural, drawnWidth;
    } cases[] = {{133.0 / 160.0, 800, 665}, {0.5, 301, 150}, {0.5, 303, 152}, {1.0, 40000, 40000}};
    int n = 0;
    for (const Case& c : cases) {
        iv().RatioFactor = c.factor;
        const std::string path = show("p" + std::to_string(n++) + ".jpg", c.natural, 100);
        EXPECT_EQ(iv().CurW, c.drawnWidth);
        EXPECT_EQ(iv().OrigW, c.natural);  // a panorama's width is held exactly
        EXPECT_EQ(imageView().body, drawn(iv().PadHtml, path, c.drawnWidth, 100));
    }
}

TEST_F(ImageViewTest, PageWithoutPictureKeepsTheLastSizesButTakesTheNewTag) {
    show("a.jpg", 400, 300);
    const std::string other = dir.path() + "/broken.jpg";  // the view knows no size for it
    form->WebBrwI.Navigate2(other);
    tp.loop.runAll();
    EXPECT_EQ(iv().ImgElem, nullptr);
    EXPECT_EQ(iv().OrigW, 400);
    EXPECT_EQ(iv().OrigH, 300);
    EXPECT_EQ(imageView().body, drawn(iv().PadHtml, other, 400, 300));
}

TEST_F(ImageViewTest, CompletionWaitsForTheViewLettingEventsRun) {
    const std::string path = dir.path() + "/a.jpg";
    tp.windows.imageSizes[path] = {400, 300};
    form->WebBrwI.Navigate2(path);
    ASSERT_NE(form->WebBrwI.ReadyState(), browserview::kReadyStateComplete);
    // Reported complete while the view is still loading: the handler waits, and the
    // view's own completion runs inside that wait.
    iv().WebBrwI_DocumentComplete(path);
    EXPECT_EQ(form->WebBrwI.ReadyState(), browserview::kReadyStateComplete);
    EXPECT_EQ(tp.loop.pending(), 0u);
    EXPECT_EQ(imageView().body, drawn(iv().PadHtml, path, 400, 300));
}

// ---- zoom and original size

TEST_F(ImageViewTest, ZoomStepsScaleTheDrawnSizeAndPause) {
    const std::string path = show("a.jpg", 400, 300);
    run();
    iv().menuSPiu_Click();
    EXPECT_EQ(iv().CurH, 330);
    EXPECT_EQ(iv().CurW, 440);
    EXPECT_EQ(iv().PadHtml, quadrivo::padHtml(form->WebBrwI.height(), 330));
    EXPECT_EQ(imageView().body, drawn(iv().PadHtml, path, 440, 330));
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    EXPECT_EQ(form->Slab[3].caption(), "Pausa");
    EXPECT_FALSE(imageView().contentEditable);
    iv().menuSMeno_Click();
    EXPECT_EQ(iv().CurH, 297);
    EXPECT_EQ(iv().CurW, 396);
    run();
    form->Slab[0].setCaption("x");
    iv().menuSNormale_Click();
    EXPECT_EQ(iv().CurH, 300);
    EXPECT_EQ(iv().CurW, 400);
    EXPECT_EQ(imageView().body, drawn(iv().PadHtml, path, 400, 300));
    EXPECT_EQ(form->Slab[0].caption(), "");
    EXPECT_TRUE(form->TempoSlide.timerEnabled());  // original size keeps the show running
    EXPECT_EQ(form->Slab[3].caption(), "");
}

TEST_F(ImageViewTest, ZoomRoundsHalfToEvenAndKeepsTheSixteenBitCeiling) {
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
        iv().CurH = c.before;
        iv().CurW = 100;
        c.in ? iv().menuSPiu_Click() : iv().menuSMeno_Click();
        EXPECT_EQ(iv().CurH, c.after);
        EXPECT_EQ(iv().CurW, c.in ? 110 : 90);  // the other dimension still changes
    }
}

TEST_F(ImageViewTest, ZoomWithoutAPictureStillPausesAndLeavesThePage) {
    run();
    imageView().body = "vuota";
    iv().menuSPiu_Click();
    EXPECT_EQ(imageView().body, "vuota");
    EXPECT_EQ(form->Slab[3].caption(), "Pausa");
    EXPECT_NE(form->BarGiu.text().find("(0x0 1,00%)"), std::string::npos);
}

TEST_F(ImageViewTest, WhileTheInstructionsAreShownZoomDoesNothing) {
    show("a.jpg", 400, 300);
    run();
    form->menuHelpRegole.setChecked(true);
    const std::string body = imageView().body;
    iv().menuSPiu_Click();
    iv().menuSMeno_Click();
    iv().menuSNormale_Click();
    iv().menuFit_Click();
    EXPECT_EQ(iv().CurH, 300);
    EXPECT_EQ(imageView().body, body);
    EXPECT_TRUE(form->TempoSlide.timerEnabled());
    EXPECT_FALSE(form->menuFit.checked());
}

// ---- fit to screen

TEST_F(ImageViewTest, FitRulesTable) {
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
        iv().RatioFactor = 1.0;
        const std::string path = show("f" + std::to_string(n++) + ".jpg", c.w, c.h);
        iv().RatioFactor = c.factor;
        form->menuFit.setChecked(true);
        form->menuFitG.setChecked(c.reduce);
        form->menuFitP.setChecked(c.enlarge);
        form->AvailH = 700;
        form->AvailW = c.availW;
        iv().FitToScreen();
        form->menuFit.setChecked(false);
        EXPECT_EQ(iv().FitW, c.fitW);
        EXPECT_EQ(iv().FitH, c.fitH);
        EXPECT_EQ(iv().CurW, c.fitW);
        EXPECT_EQ(iv().CurH, c.fitH);
        EXPECT_DOUBLE_EQ(iv().FitRatio->value(), c.ratio);
        EXPECT_DOUBLE_EQ(*iv().ZoomRatio, c.ratio);
        EXPECT_EQ(form->Slab[6].caption(), c.heightLabel);
        EXPECT_EQ(form->Slab[7].caption(), c.widthLabel);
        EXPECT_EQ(iv().PadHtml, quadrivo::padHtml(form->WebBrwI.height(), c.fitH));
        EXPECT_EQ(imageView().body, drawn(iv().PadHtml, path, c.fitW, c.fitH));
        EXPECT_EQ(imageView().bgColor(), "#0000c0");
        EXPECT_NE(form->BarGiu.text().find("x" + std::to_string(c.h) + " " +
                                           quadrivo::formatRatio(c.ratio, ",") + "%)"),
                  std::string::npos);
    }
}

TEST_F(ImageViewTest, FitKeepsThePrecisionOfTheScaleItTook) {
    form->menuFit.setChecked(true);
    // A height ratio is single precision: 570 * (601 / 1140) comes to 300.50003 there
    // (301), where double precision would give exactly 300.5 (300).
    show("a.jpg", 570, 1140);
    form->AvailH = 601;
    form->AvailW = 2000;
    iv().FitToScreen();
    EXPECT_EQ(iv().FitRatio->kind(), quadrivo::FitScale::Kind::Single);
    EXPECT_EQ(iv().FitH, 601);
    EXPECT_EQ(iv().FitW, 301);
    // ... and so is the product: 190 * (300 / 304) is 187.5 in single precision (188),
    // 187.4999982 in double precision (187).
    show("c.jpg", 190, 304);
    form->AvailH = 300;
    iv().FitToScreen();
    EXPECT_EQ(iv().FitH, 300);
    EXPECT_EQ(iv().FitW, 188);
    // A width ratio is double precision: 573 * (602 / 764) is 451.5 (452), where single
    // precision would give 451.49997 (451).
    show("b.jpg", 764, 573);
    form->AvailH = 700;
    form->AvailW = 602;
    iv().FitToScreen();
    EXPECT_EQ(iv().FitRatio->kind(), quadrivo::FitScale::Kind::Double);
    EXPECT_EQ(iv().FitW, 602);
    EXPECT_EQ(iv().FitH, 452);
}

TEST_F(ImageViewTest, FitBeforeAnyPictureOnlyPaintsTheBackground) {
    imageView().body = "";
    form->menuFit.setChecked(true);
    form->menuFitP.setChecked(true);
    iv().FitToScreen();
    EXPECT_EQ(iv().FitH, 0);
    EXPECT_EQ(iv().FitW, 0);
    EXPECT_EQ(imageView().body, "");
    EXPECT_EQ(imageView().bgColor(), "#0000c0");
    EXPECT_EQ(form->Slab[6].caption(), "1,00%");  // division by a zero height fails: 1
}

TEST_F(ImageViewTest, ZoomInFullScreenShowsTheZoomRatioAndOriginalSizeReturnsToTheFit) {
    const std::string path = show("a.jpg", 1000, 1400);
    form->AvailH = 700;
    form->AvailW = 950;
    form->menuFit.setChecked(true);
    iv().FitToScreen();
    iv().menuSPiu_Click();
    EXPECT_EQ(iv().CurH, 770);
    EXPECT_NE(form->BarGiu.text().find("(1000x1400 0,55%)"), std::string::npos);
    iv().menuSNormale_Click();
    EXPECT_EQ(iv().CurH, 700);
    EXPECT_EQ(iv().CurW, 500);
    EXPECT_DOUBLE_EQ(*iv().ZoomRatio, 0.5);
    EXPECT_NE(form->BarGiu.text().find("(1000x1400 0,50%)"), std::string::npos);
}

// ---- full-screen mode

TEST_F(ImageViewTest, FullScreenShowsTheBarsAndTheFittedPictureAndLeavingReloadsIt) {
    const std::string path = show("a.jpg", 1000, 1908);
    form->Slab[1].setCaption("Tot=1");
    form->Slab[2].setCaption("FINE");
    form->showList.FolderPath = dir.path();
    iv().menuFit_Click();

    EXPECT_TRUE(form->menuFit.checked());
    EXPECT_EQ(form->windowState(), forms::WindowState::FullScreen);
    EXPECT_TRUE(form->visible());
    for (forms::MenuItem* m : {&form->menuFile, &form->menuView, &form->menuSlShow,
                               &form->menuStrumenti, &form->menuHelp}) {
        EXPECT_FALSE(m->visible()) << m->name();
    }
    EXPECT_FALSE(form->FrameShow.visible());
    EXPECT_FALSE(form->FraBot.visible());
    EXPECT_FALSE(form->Pausa.visible());
    EXPECT_FALSE(form->WebBrwT.visible());
    EXPECT_TRUE(form->BarSu.visible());
    EXPECT_TRUE(form->BarGiu.visible());
    EXPECT_TRUE(form->BarDx.visible());
    EXPECT_EQ(form->BarSu.top(), form->Slab[5].top() - 14);
    const int SW = tp.windows.fullScreenInnerWidth;
    const int SH = tp.windows.fullScreenInnerHeight;
    EXPECT_EQ(form->WebBrwI.left(), 0);
    EXPECT_EQ(form->WebBrwI.top(), 17);
    EXPECT_EQ(form->WebBrwI.width(), SW + 10);
    EXPECT_EQ(form->WebBrwI.height(), SH);
    EXPECT_EQ(form->BarDx.left(), SW - 18);
    EXPECT_EQ(form->Risoluzione.top(), 19);
    EXPECT_EQ(form->Risoluzione.left(), 2);
    // Fitted into the full-screen area: 1230 x 954 available.
    EXPECT_EQ(form->AvailW, SW - 50);
    EXPECT_EQ(form->AvailH, SH - 70);
    EXPECT_EQ(iv().FitH, 954);
    EXPECT_EQ(iv().FitW, 500);
    EXPECT_EQ(imageView().body, drawn(iv().PadHtml, path, 500, 954));
    EXPECT_EQ(imageView().bgColor(), "#0000c0");
    EXPECT_EQ(form->BarGiu.text(), "  Tot=1  FINE  a.jpg  (1000x1908 0,50%)     ");

    // A new picture in the mode is fitted too.
    const std::string next = show("b.jpg", 500, 400);
    EXPECT_EQ(imageView().body, drawn(iv().PadHtml, next, 500, 400));
    EXPECT_EQ(iv().PadHtml, quadrivo::padHtml(SH, 400));

    const std::size_t navigations = imageView().navigations.size();
    iv().menuFit_Click();
    EXPECT_FALSE(form->menuFit.checked());
    EXPECT_EQ(form->windowState(), forms::WindowState::Maximized);
    EXPECT_TRUE(form->visible());
    const int W = tp.windows.maximisedInnerWidth;
    const int H = tp.windows.maximisedInnerHeight;
    EXPECT_EQ(form->WebBrwI.left(), 4);
    EXPECT_EQ(form->WebBrwI.top(), 40);
    EXPECT_EQ(form->WebBrwI.width(), W - 8);
    EXPECT_EQ(form->WebBrwI.height(), H - 60);
    EXPECT_EQ(form->WebBrwT.height(), H - 60);
    EXPECT_FALSE(form->WebBrwT.visible());
    for (forms::MenuItem* m : {&form->menuFile, &form->menuView, &form->menuSlShow,
                               &form->menuStrumenti, &form->menuHelp}) {
        EXPECT_TRUE(m->visible()) << m->name();
    }
    EXPECT_TRUE(form->FrameShow.visible());
    EXPECT_TRUE(form->FraBot.visible());
    EXPECT_TRUE(form->Pausa.visible());
    EXPECT_FALSE(form->BarSu.visible());
    EXPECT_FALSE(form->BarGiu.visible());
    EXPECT_FALSE(form->BarDx.visible());
    EXPECT_EQ(form->Slab[6].caption(), "");
    EXPECT_EQ(form->Slab[7].caption(), "");
    ASSERT_EQ(imageView().navigations.size(), navigations + 1);
    EXPECT_EQ(imageView().navigations.back(), next);
    tp.loop.runAll();
    // A fresh page, drawn windowed at the natural size.
    EXPECT_EQ(imageView().bgColor(), "#ffffff");
    EXPECT_EQ(imageView().body,
              drawn(quadrivo::padHtml(form->thumbStrip.ThumbsH, 400), next, 500, 400));
}

TEST_F(ImageViewTest, LeavingFullScreenWithTheStripOnPutsTheStripBack) {
    show("a.jpg", 400, 300);
    form->menuThumb.setChecked(true);
    iv().menuFit_Click();
    EXPECT_FALSE(form->WebBrwT.visible());
    iv().menuFit_Click();
    EXPECT_TRUE(form->WebBrwT.visible());
    EXPECT_EQ(form->WebBrwI.left(), 109);
    EXPECT_EQ(form->WebBrwI.width(), tp.windows.maximisedInnerWidth - 8 - 105);
    EXPECT_EQ(form->WebBrwT.left(), 4);
    EXPECT_EQ(form->WebBrwT.top(), 40);
    EXPECT_EQ(form->Risoluzione.left(), 111);
    EXPECT_EQ(form->Risoluzione.top(), 42);
}

TEST_F(ImageViewTest, FitOptionsEnableTheModeWhileOneIsOn) {
    ASSERT_TRUE(form->menuFitG.checked());
    ASSERT_FALSE(form->menuFitP.checked());
    iv().menuFitG_Click();
    EXPECT_FALSE(form->menuFitG.checked());
    EXPECT_FALSE(form->menuFit.enabled());
    EXPECT_EQ(form->windowState(), forms::WindowState::Maximized);
    iv().menuFitP_Click();
    EXPECT_TRUE(form->menuFit.enabled());
    // In the mode, turning the only option off leaves it.
    iv().menuFit_Click();
    ASSERT_EQ(form->windowState(), forms::WindowState::FullScreen);
    iv().menuFitP_Click();
    EXPECT_FALSE(form->menuFit.checked());
    EXPECT_FALSE(form->menuFit.enabled());
    EXPECT_EQ(form->windowState(), forms::WindowState::Maximized);
}

// ---- the ratio panel

TEST_F(ImageViewTest, PresetsNarrowTheDrawnPictureAndGiveItBack) {
    const std::string path = show("a.jpg", 800, 600);
    form->Riso[6].userClick();
    EXPECT_EQ(iv().CurW, 598);
    EXPECT_EQ(iv().CurH, 600);
    EXPECT_DOUBLE_EQ(iv().RatioFactor, 133.0 / 178.0);
    EXPECT_EQ(form->RisoAltro.text(), "1.78");
    EXPECT_EQ(imageView().body, drawn(iv().PadHtml, path, 598, 600));
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(form->Riso[static_cast<std::size_t>(i)].value(), i == 6 ? 1 : 0);
    }
    EXPECT_FALSE(iv().RisoLock);
    form->Riso[1].userClick();
    EXPECT_EQ(iv().CurW, 800);
    EXPECT_EQ(form->Riso[6].value(), 0);
    // A click on the checked box leaves none checked and the width as it is.
    form->Riso[1].userClick();
    EXPECT_EQ(form->Riso[1].value(), 0);
    EXPECT_EQ(iv().CurW, 800);
    EXPECT_EQ(iv().RatioChoice, 133);
    // 1.60 on 800 at factor 1: exactly 665.
    form->Riso[3].userClick();
    EXPECT_EQ(iv().CurW, 665);
}

TEST_F(ImageViewTest, TypedProportionAppliesOnEnter) {
    const std::string path = show("a.jpg", 800, 600);
    form->RisoAltro.setText("1.50");
    form->RisoAltro.userKeyDown('5', 0);
    EXPECT_FALSE(form->ChiudiRisoluzione.enabled());
    EXPECT_TRUE(form->RisoAltro.hasFocus());
    EXPECT_EQ(iv().CurW, 800);
    form->RisoAltro.userKeyDown(forms::keys::kEnter, 0);
    EXPECT_EQ(iv().RatioChoice, 150);
    EXPECT_DOUBLE_EQ(iv().RatioFactor, 133.0 / 150.0);
    EXPECT_EQ(iv().CurW, 709);  // 800 * 0.88667 = 709.33
    EXPECT_TRUE(form->ChiudiRisoluzione.enabled());
    EXPECT_TRUE(form->Tastiera.hasFocus());
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(form->Riso[i].value(), 0);
    }
    EXPECT_FALSE(iv().RisoLock);
    EXPECT_EQ(imageView().body, drawn(iv().PadHtml, path, 709, 600));
}

TEST_F(ImageViewTest, RefusedProportionChangesNothingAndShowsTheOneInForce) {
    show("a.jpg", 800, 600);
    form->Riso[3].userClick();  // 1.60: 665 wide
    const std::string body = imageView().body;
    for (const char* text : {"", "abc", "0", "-1.5", "1.", "2,5x", "0.01"}) {
        SCOPED_TRACE(text);
        form->RisoAltro.setText(text);
        form->RisoAltro.userKeyDown('x', 0);
        form->RisoAltro.userKeyDown(forms::keys::kEnter, 0);
        EXPECT_EQ(form->RisoAltro.text(), "1.60");
        EXPECT_EQ(iv().RatioChoice, 160);
        EXPECT_EQ(iv().CurW, 665);
        EXPECT_EQ(form->Riso[3].value(), 1);
        EXPECT_FALSE(iv().RisoLock);
        EXPECT_EQ(imageView().body, body);
    }
    // 0.01 would draw 665 * 160 = 106400 wide: refused above; 0.05 gives 21280.
    form->RisoAltro.setText("0,05");
    form->RisoAltro.userKeyDown(forms::keys::kEnter, 0);
    EXPECT_EQ(iv().RatioChoice, 5);
    EXPECT_EQ(iv().CurW, 21280);
}

TEST_F(ImageViewTest, OpeningThePanelPausesARunningShowOnly) {
    form->Slab[3].setCaption("x");
    iv().menuRisoluzione_Click();
    EXPECT_TRUE(form->Risoluzione.visible());
    EXPECT_EQ(form->Slab[3].caption(), "x");
    EXPECT_EQ(form->Risoluzione.top(), form->WebBrwI.top() + 2);
    EXPECT_EQ(form->Risoluzione.left(), form->WebBrwI.left() + 2);
    iv().ChiudiRisoluzione_Click();
    EXPECT_FALSE(form->Risoluzione.visible());
    run();
    iv().menuRisoluzione_Click();
    EXPECT_EQ(form->Slab[3].caption(), "Pausa");
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
}

TEST_F(ImageViewTest, RatioBeforeAnyPictureStillTakesEffect) {
    form->Riso[0].userClick();
    EXPECT_DOUBLE_EQ(iv().RatioFactor, 133.0 / 125.0);
    EXPECT_FALSE(iv().RisoLock);
    const std::string path = show("a.jpg", 125, 10);
    EXPECT_EQ(iv().CurW, 133);
    EXPECT_EQ(imageView().body, drawn(iv().PadHtml, path, 133, 10));
}

// ---- the status line

TEST_F(ImageViewTest, StatusLineHasItsFifteenPieces) {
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
    show("a.jpg", 800, 600);
    form->Slab[1].setCaption("Tot=12");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        tp.locale.separator = c.separator;
        form->showList.FolderPath = c.folder;
        form->DoveShow.setText(c.path);
        form->Slab[2].setCaption(c.position);
        form->Slab[3].setCaption(c.pause);
        iv().writeStatusLine(c.ratio);
        EXPECT_EQ(form->BarGiu.text(), c.line);
    }
}

TEST_F(ImageViewTest, BeforeTheFirstFitTheRatioReadsOne) {
    EXPECT_DOUBLE_EQ(iv().fitRatioForStatus(), 1.0);
    EXPECT_FALSE(iv().ZoomRatio.has_value());
    show("a.jpg", 800, 600);
    iv().menuSPiu_Click();
    EXPECT_NE(form->BarGiu.text().find("(800x600 1,00%)"), std::string::npos);
}

}  // namespace
