// Full-screen mode on the whole program: the mode's layout, which the window's own
// layout completes, the fit into the full-screen area, and the way back; the zoom the
// image view asks for (the wheel with Ctrl).
#include <gtest/gtest.h>

#include <string>

#include "browserview/file_url.h"
#include "imageview/image_view.h"
#include "support/program_fixture.h"

using testing_support::ProgramTest;

namespace {

// Drives the image view in the real main window without loading a show, so the tests fill in by
// hand the captions and the folder that they need.
class ImageViewProgram : public ProgramTest {
  protected:
    // Shows a picture of the given natural size and lets its page complete.
    std::string show(const std::string& name, int w, int h) {
        const std::string path = dir.path() + "/" + name;
        // The size is registered before the navigation, so it is there when the page completes in
        // runAll. The path box is filled in too, because navigating directly bypasses the steps
        // that choose a picture.
        tp.windows.imageSizes[path] = {w, h};
        form->DoveShow.setText(path);
        form->WebBrwI.Navigate2(path);
        tp.loop.runAll();
        return path;
    }
    // Builds the expected body with the program's own markup function. A comparison therefore
    // checks the padding, the picture and the drawn size, not how the markup is composed.
    std::string drawn(const std::string& pad, const std::string& path, int w, int h) const {
        return quadrivo::imageMarkup(pad, "<IMG src=\"" + browserview::fileUrl(path) + "\">", w, h);
    }
};

TEST_F(ImageViewProgram, FullScreenShowsTheBarsAndTheFittedPictureAndLeavingReloadsIt) {
    const std::string path = show("a.jpg", 1000, 1908);
    // These captions and the folder feed the bottom bar's text checked below, where the picture
    // appears by its name without the folder.
    form->Slab[1].setCaption("Tot=1");
    form->Slab[2].setCaption("FINE");
    form->showList.FolderPath = dir.path();
    form->imageView.menuFit_Click();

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
    // The areas checked below imply an inner size of 1280 x 1024: 1230 is the width less 50, and
    // 954 is the height less 70.
    const int SW = tp.windows.fullScreenInnerWidth;
    const int SH = tp.windows.fullScreenInnerHeight;
    EXPECT_EQ(form->WebBrwI.left(), 0);
    EXPECT_EQ(form->WebBrwI.top(), 17);
    EXPECT_EQ(form->WebBrwI.width(), SW + 10);
    EXPECT_EQ(form->WebBrwI.height(), SH);
    EXPECT_EQ(form->BarDx.left(), SW - 18);
    // The resolution label sits 2 to the right of and 2 below the image view's corner, here (0,
    // 17); the windowed layout keeps the same offset.
    EXPECT_EQ(form->Risoluzione.top(), 19);
    EXPECT_EQ(form->Risoluzione.left(), 2);
    // Fitted into the full-screen area: 1230 x 954 available.
    EXPECT_EQ(form->AvailW, SW - 50);
    EXPECT_EQ(form->AvailH, SH - 70);
    // The height is the limit: 1908 has to shrink to 954, a factor of 0.5, which takes the width
    // from 1000 to 500. The bar shows that factor as 0,50.
    EXPECT_EQ(form->imageView.FitH, 954);
    EXPECT_EQ(form->imageView.FitW, 500);
    EXPECT_EQ(imageView().body, drawn(form->imageView.PadHtml, path, 500, 954));
    EXPECT_EQ(imageView().bgColor(), "#0000c0");
    EXPECT_EQ(form->BarGiu.text(), "  Tot=1  FINE  a.jpg  (1000x1908 0,50%)     ");

    // A new picture in the mode is fitted too.
    const std::string next = show("b.jpg", 500, 400);
    // At 500 x 400 the picture already fits, so it is not enlarged. Its padding is worked out from
    // the full inner height, not from the 954 available to the fit.
    EXPECT_EQ(imageView().body, drawn(form->imageView.PadHtml, next, 500, 400));
    EXPECT_EQ(form->imageView.PadHtml, quadrivo::padHtml(SH, 400));

    // Counted before leaving, so that the check below sees exactly one more navigation, the reload
    // of the current picture.
    const std::size_t navigations = imageView().navigations.size();
    form->imageView.menuFit_Click();
    EXPECT_FALSE(form->menuFit.checked());
    EXPECT_EQ(form->windowState(), forms::WindowState::Maximized);
    EXPECT_TRUE(form->visible());
    const int W = tp.windows.maximisedInnerWidth;
    const int H = tp.windows.maximisedInnerHeight;
    EXPECT_EQ(form->WebBrwI.left(), 4);
    EXPECT_EQ(form->WebBrwI.top(), 40);
    EXPECT_EQ(form->WebBrwI.width(), W - 8);
    EXPECT_EQ(form->WebBrwI.height(), H - 60);
    // The strip gets its windowed height even while hidden, ready for when it is shown.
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
    // Must hold before back() is read. The new page is drawn only when the loop runs, hence the
    // body is compared after runAll.
    ASSERT_EQ(imageView().navigations.size(), navigations + 1);
    EXPECT_EQ(imageView().navigations.back(), next);
    tp.loop.runAll();
    // A fresh page, drawn windowed at the natural size.
    EXPECT_EQ(imageView().bgColor(), "#ffffff");
    EXPECT_EQ(imageView().body,
              drawn(quadrivo::padHtml(form->thumbStrip.ThumbsH, 400), next, 500, 400));
}

TEST_F(ImageViewProgram, LeavingFullScreenWithTheStripOnPutsTheStripBack) {
    show("a.jpg", 400, 300);
    // Only the check mark is set, without the menu's click handler, so the strip seen after
    // leaving comes from the layout reading that mark.
    form->menuThumb.setChecked(true);
    form->imageView.menuFit_Click();
    EXPECT_FALSE(form->WebBrwT.visible());
    form->imageView.menuFit_Click();
    EXPECT_TRUE(form->WebBrwT.visible());
    // The strip takes 105 from the image view: its left edge moves from 4 to 109 and its width
    // shrinks by the same amount.
    EXPECT_EQ(form->WebBrwI.left(), 109);
    EXPECT_EQ(form->WebBrwI.width(), tp.windows.maximisedInnerWidth - 8 - 105);
    EXPECT_EQ(form->WebBrwT.left(), 4);
    EXPECT_EQ(form->WebBrwT.top(), 40);
    EXPECT_EQ(form->Risoluzione.left(), 111);
    EXPECT_EQ(form->Risoluzione.top(), 42);
}

TEST_F(ImageViewProgram, AZoomTheImageViewAsksForIsPlusOrMinusOncePerStep) {
    const std::string path = show("a.jpg", 400, 300);
    // The show is set running with an empty caption, so the pause checked at the end can only come
    // from the zoom.
    form->TempoSlide.setTimerEnabled(true);
    form->Slab[3].setCaption("");
    struct Case {
        int steps;
        int w, h;
    };
    // 400 x 300 enlarged twice, then reduced once: the products of + and - as the keys
    // give them, rounded at each step.
    for (const Case c : {Case{2, 484, 363}, Case{-1, 436, 327}}) {
        form->WebBrwI.raiseZoom(c.steps);
        EXPECT_EQ(form->imageView.CurW, c.w) << c.steps;
        EXPECT_EQ(form->imageView.CurH, c.h) << c.steps;
        EXPECT_EQ(imageView().body,
                  drawn(quadrivo::padHtml(form->WebBrwI.height(), c.h), path, c.w, c.h));
    }
    // Zooming pauses the show, as the keys do.
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    EXPECT_EQ(form->Slab[3].caption(), "Pausa");
}

}  // namespace
