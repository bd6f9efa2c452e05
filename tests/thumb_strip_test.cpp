#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "browserview/file_url.h"
#include "support/subsystem_fixture.h"
#include "support/thumbs_page.h"

using testing_support::SubsystemTest;
using testing_support::thumbs_page::entry;
using testing_support::thumbs_page::kHead;
using testing_support::thumbs_page::kTail;

// The strip on its own, over a show list whose entries the test writes in.
class ThumbStripTest : public SubsystemTest {
  protected:
    ThumbStripTest() {
        w.hostResized(1000, 700);
        w.WebBrwI.setGeometry(4, 40, 992, 640);
        strip.HDocBrwT = &w.WebBrwT.GetDocument();
        w.WebBrwT.onDocumentComplete = [this](const std::string&) {
            strip.WebBrwT_DocumentComplete();
        };
        strip.HDocBrwT->onclick = [this] { return strip.HDocBrwT_onclick(); };
    }

    // A show of the given paths, standing on position `at`, with its page text.
    void showOf(const std::vector<std::string>& paths, int at) {
        for (const std::string& p : paths) {
            w.DoveShow.addItem(p);
        }
        list.recount(static_cast<int>(paths.size()), 0);
        list.setCurrent(at);
        strip.BuildThumbsPage();
    }
    static std::vector<std::string> pictures(int n) {
        std::vector<std::string> paths;
        for (int i = 0; i < n; ++i) {
            paths.push_back("/f/p" + std::to_string(i) + ".jpg");
        }
        return paths;
    }

    quadrivo::ShowList list{showListControls(), tp.platform, events};
    quadrivo::Slideshow show{slideshowControls(), list, events};
    quadrivo::ThumbStrip strip{thumbStripControls(), list, show, layout, tp.loop};
};

TEST_F(ThumbStripTest, PageLinksEachEntryAroundItsThumbnailAndEscapesMarkupCharacters) {
    const std::string a = dir.path() + "/a&b.jpg";
    const std::string q = dir.path() + "/q\"<x>.jpg";
    w.DoveShow.addItem(a);
    w.DoveShow.addItem(q);
    strip.BuildThumbsPage();
    const std::string p = browserview::escapeMarkup(dir.path() + "/");
    EXPECT_EQ(w.ThumbsList.text(),
              kHead + entry(p + "a&amp;b.jpg") + entry(p + "q&quot;&lt;x&gt;.jpg") + kTail);
    EXPECT_TRUE(w.menuView.enabled());
    EXPECT_TRUE(w.menuSlShow.enabled());
    EXPECT_TRUE(w.menuStrumenti.enabled());
}

TEST_F(ThumbStripTest, AnEmptyShowGetsTheEmptyPageAndLeavesTheShowMenusDisabled) {
    for (forms::MenuItem* m : {&w.menuView, &w.menuSlShow, &w.menuStrumenti}) {
        m->setEnabled(false);
    }
    w.ThumbsList.setText("stale");
    strip.BuildThumbsPage();
    EXPECT_EQ(w.ThumbsList.text(), "<HTML><HEAD><TITLE>ORNELOT</TITLE></HEAD><BODY></BODY></HTML>");
    EXPECT_EQ(w.ThumbsList.text(), quadrivo::kEmptyThumbsPage);
    EXPECT_FALSE(w.menuView.enabled());
    EXPECT_FALSE(w.menuSlShow.enabled());
    EXPECT_FALSE(w.menuStrumenti.enabled());
}

// Where the views go is the window's (the main window's layout tests); the strip asks
// for it and the ratio panel follows the picture.
TEST_F(ThumbStripTest, ToggleAsksTheWindowToPlaceTheViewsAndTheRatioPanelFollows) {
    strip.menuThumb_Click();
    EXPECT_TRUE(w.menuThumb.checked());
    EXPECT_EQ(layout.calls, std::vector<std::string>{"placeViews"});
    EXPECT_EQ(w.Risoluzione.left(), w.WebBrwI.left() + 2);
    EXPECT_TRUE(thumbView().scrolls.empty());  // empty show: nothing to scroll to
    w.WebBrwI.setLeft(109);
    strip.menuThumb_Click();
    EXPECT_FALSE(w.menuThumb.checked());
    EXPECT_EQ(layout.calls, (std::vector<std::string>{"placeViews", "placeViews"}));
    EXPECT_EQ(w.Risoluzione.left(), 111);
    strip.hide();  // already hidden: stays so
    EXPECT_FALSE(w.menuThumb.checked());
    EXPECT_EQ(layout.calls.size(), 2u);
    strip.menuThumb_Click();
    strip.hide();
    EXPECT_FALSE(w.menuThumb.checked());
    EXPECT_FALSE(w.WebBrwT.visible());
}

TEST_F(ThumbStripTest, FollowsTheShowOnlyWhileItIsShown) {
    list.recount(8, 0);
    list.setCurrent(3);
    thumbView().scrollHeight = 1000;
    strip.followIfShown();
    EXPECT_TRUE(thumbView().scrolls.empty());
    EXPECT_FALSE(w.WebBrwT.hasFocus());
    w.WebBrwT.setVisible(true);
    strip.followIfShown();
    EXPECT_EQ(thumbView().scrolls, (std::vector<std::pair<int, int>>{{0, 250}}));
    EXPECT_TRUE(w.WebBrwT.hasFocus());
}

TEST_F(ThumbStripTest, FollowScrollRoundsTheOffsetHalfToEven) {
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
        list.recount(c.total, 0);
        list.setCurrent(c.position);
        thumbView().scrollHeight = c.height;
        strip.thumbFollowScroll(thumbView(), false);
        ASSERT_FALSE(thumbView().scrolls.empty());
        EXPECT_EQ(thumbView().scrolls.back(), std::make_pair(0, c.y))
            << c.total << " " << c.position << " " << c.height;
    }
    EXPECT_FALSE(w.WebBrwT.hasFocus());
    thumbView().scrolls.clear();
    list.recount(0, 0);
    strip.thumbFollowScroll(thumbView(), true);
    EXPECT_TRUE(thumbView().scrolls.empty());
}

TEST_F(ThumbStripTest, ShowingTheStripBringsTheCurrentThumbnailIntoViewAndFocusesIt) {
    showOf(pictures(8), 3);
    thumbView().scrollHeight = 1000;
    strip.menuThumb_Click();
    EXPECT_EQ(thumbView().scrolls, (std::vector<std::pair<int, int>>{{0, 250}}));
    EXPECT_TRUE(w.WebBrwT.hasFocus());
}

TEST_F(ThumbStripTest, AStripShownBeforeItsPageIsWrittenScrollsToThePictureOnceItIs) {
    showOf(pictures(8), 3);
    thumbView().scrollHeight = 1000;
    // Hidden, the strip's blank page completes and the page is owed.
    strip.pageChanged();
    tp.loop.runAll();
    ASSERT_EQ(thumbView().body, "");
    strip.menuThumb_Click();
    ASSERT_EQ(thumbView().body, "");
    thumbView().scrolls.clear();
    tp.loop.runAll();
    EXPECT_EQ(thumbView().body, w.ThumbsList.text());
    EXPECT_EQ(thumbView().scrolls, (std::vector<std::pair<int, int>>{{0, 250}}));
    EXPECT_TRUE(w.WebBrwT.hasFocus());
    EXPECT_FALSE(strip.ThumbsRescroll);

    // Shown while its blank page is still on its way (a rebuild just reloaded it): the
    // page that arrives is scrolled to the picture too.
    strip.menuThumb_Click();
    strip.pageChanged();
    strip.menuThumb_Click();
    ASSERT_NE(w.WebBrwT.ReadyState(), browserview::kReadyStateComplete);
    thumbView().scrolls.clear();
    tp.loop.runAll();
    EXPECT_EQ(thumbView().body, w.ThumbsList.text());
    EXPECT_EQ(thumbView().scrolls, (std::vector<std::pair<int, int>>{{0, 250}}));
}

TEST_F(ThumbStripTest, EveryRebuildReloadsTheStripAndItsCompletionWritesThePage) {
    // A loaded show: the page reaches the strip through the blank page's completion.
    showOf(pictures(3), 1);
    strip.menuThumb_Click();
    thumbView().navigations.clear();
    strip.pageChanged();
    EXPECT_EQ(thumbView().navigations, std::vector<std::string>{"about:blank"});
    strip.writePage();  // the blank page would replace it: left to the completion
    EXPECT_EQ(thumbView().body, "");
    tp.loop.runAll();
    EXPECT_EQ(thumbView().body, w.ThumbsList.text());
    EXPECT_NE(w.ThumbsList.text(), quadrivo::kEmptyThumbsPage);
    // On a loaded strip a write is at once.
    w.ThumbsList.setText(quadrivo::kThumbsHead + "x" + quadrivo::kThumbsTail);
    strip.writePage();
    EXPECT_EQ(thumbView().body, w.ThumbsList.text());

    // A hidden strip is not laid out: the page waits until the strip is shown, and only
    // the latest page gets there.
    strip.menuThumb_Click();
    ASSERT_FALSE(w.WebBrwT.visible());
    w.DoveShow.addItem("/f/p9.jpg");
    strip.pageChanged();
    tp.loop.runAll();
    w.DoveShow.removeItem(0);
    strip.BuildThumbsPage();
    strip.writePage();
    EXPECT_EQ(thumbView().body, "");  // the blank page, nothing laid out
    // Shown, the strip is written by a blank page's completion, in a turn of its own: the
    // turn that showed it also made the page text.
    strip.menuThumb_Click();
    EXPECT_EQ(thumbView().body, "");
    EXPECT_EQ(thumbView().navigations.back(), "about:blank");
    tp.loop.runAll();
    EXPECT_EQ(thumbView().body, w.ThumbsList.text());
    EXPECT_EQ(thumbView().body.find("/f/p0.jpg"), std::string::npos);
    EXPECT_NE(thumbView().body.find("/f/p9.jpg"), std::string::npos);
    // A blank page loaded while hidden leaves nothing owed when the page is empty.
    strip.menuThumb_Click();
    w.DoveShow.clear();
    strip.pageChanged();
    tp.loop.runAll();
    strip.menuThumb_Click();
    EXPECT_EQ(thumbView().body, "");
    strip.menuThumb_Click();

    // The empty page text is never written: the blank page stays blank.
    w.DoveShow.clear();
    strip.pageChanged();
    tp.loop.runAll();
    EXPECT_EQ(w.ThumbsList.text(), quadrivo::kEmptyThumbsPage);
    EXPECT_EQ(thumbView().body, "");
}

TEST_F(ThumbStripTest, CompletionScrollsOnlyAShownStripThatWasAskedTo) {
    showOf(pictures(8), 3);
    thumbView().scrollHeight = 1000;
    for (bool shown : {false, true}) {
        for (bool asked : {false, true}) {
            SCOPED_TRACE(std::string(shown ? "shown" : "hidden") + (asked ? " asked" : ""));
            w.WebBrwT.setVisible(shown);
            w.Tastiera.setFocus();
            thumbView().scrolls.clear();
            strip.ThumbsRescroll = asked;
            strip.reload();
            tp.loop.runAll();
            // A hidden strip gets the page once it is shown.
            EXPECT_EQ(thumbView().body, shown ? w.ThumbsList.text() : "");
            if (shown && asked) {
                EXPECT_EQ(thumbView().scrolls, (std::vector<std::pair<int, int>>{{0, 250}}));
                EXPECT_TRUE(w.WebBrwT.hasFocus());
            } else {
                EXPECT_TRUE(thumbView().scrolls.empty());
                EXPECT_TRUE(w.Tastiera.hasFocus());
            }
            EXPECT_FALSE(strip.ThumbsRescroll);
        }
    }
}

TEST_F(ThumbStripTest, AClickedThumbnailIsShownFoundByItsExactPathAndPausesTheShow) {
    // Names a decoder of blanks alone would get wrong, and one that is not UTF-8.
    const std::vector<std::string> paths = {"/f/al mare.jpg", "/f/cento%20.jpg", "/f/n#1.jpg",
                                            "/f/\xe9t\xe9.jpg", "/f/z.jpg"};
    showOf(paths, 1);
    const std::vector<std::string> entries = w.DoveShow.items().items();
    ASSERT_EQ(entries.size(), paths.size());
    for (std::size_t i = entries.size(); i-- > 0;) {
        SCOPED_TRACE(entries[i]);
        w.TempoSlide.setTimerEnabled(true);
        w.Slab[3].setCaption("");
        EXPECT_FALSE(thumbView().clickLink(browserview::fileUrl(entries[i])));
        EXPECT_EQ(w.DoveShow.text(), entries[i]);
        EXPECT_EQ(w.labelShow.caption(), entries[i]);
        EXPECT_EQ(imageView().navigations.back(), entries[i]);
        EXPECT_EQ(list.ShowAtt(), static_cast<int>(i) + 1);
        // The last entry reads its position too, never "FINE".
        EXPECT_EQ(w.Slab[2].caption(), "Att=" + std::to_string(i + 1));
        EXPECT_FALSE(w.TempoSlide.timerEnabled());
        EXPECT_EQ(w.Slab[3].caption(), "Pausa");
    }
    EXPECT_TRUE(thumbView().scrolls.empty());  // the clicked thumbnail is in view already
}

TEST_F(ThumbStripTest, AClickBesideTheLinksOrOnAStrayAddressLeavesThePosition) {
    showOf(pictures(4), 2);
    w.Slab[2].setCaption("Att=2");
    const std::size_t navigations = imageView().navigations.size();
    for (const char* address : {"", "file://", "http://example.org/a.jpg"}) {
        EXPECT_FALSE(thumbView().clickLink(address));
    }
    EXPECT_EQ(imageView().navigations.size(), navigations);
    EXPECT_EQ(list.TargetPath, "");

    // A picture outside the show is still shown; the position stays.
    EXPECT_FALSE(thumbView().clickLink(browserview::fileUrl("/altrove/x.jpg")));
    EXPECT_EQ(imageView().navigations.back(), "/altrove/x.jpg");
    EXPECT_EQ(list.ShowAtt(), 2);
    EXPECT_EQ(w.Slab[2].caption(), "Att=2");
}

TEST_F(ThumbStripTest, FindingTheCurrentThumbnailScrollsOnlyAShownStripAndKeepsTheFocus) {
    showOf(pictures(8), 3);
    thumbView().scrollHeight = 1000;
    w.Tastiera.setFocus();
    strip.findCurrent();
    EXPECT_TRUE(thumbView().scrolls.empty());
    w.WebBrwT.setVisible(true);
    strip.findCurrent();
    EXPECT_EQ(thumbView().scrolls, (std::vector<std::pair<int, int>>{{0, 250}}));
    EXPECT_TRUE(w.Tastiera.hasFocus());
}
