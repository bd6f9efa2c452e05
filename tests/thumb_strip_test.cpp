#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "browserview/file_url.h"
#include "support/subsystem_fixture.h"

using testing_support::SubsystemTest;

namespace {
const std::string kHead = "<HTML><HEAD><TITLE>ORNELOT</TITLE></HEAD><BODY>";
const std::string kTail = "</BODY></HTML>";

std::string entry(const std::string& path) {
    return "<br><A HREF=\"" + path + "\" ><IMG src=\"" + path + "\" WIDTH=50 HEIGHT=50><br>";
}
}  // namespace

// The strip on its own, over a show list whose entries the test writes in.
class ThumbStripTest : public SubsystemTest {
  protected:
    ThumbStripTest() {
        w.hostResized(1000, 700);
        w.WebBrwI.setGeometry(4, 40, 992, 640);
        strip.HDocBrwT = &w.WebBrwT.GetDocument();
    }

    quadrivo::ShowList list{showListControls(), tp.platform, events};
    quadrivo::ThumbStrip strip{{w, w.DoveShow, w.ThumbsList, w.menuThumb, w.menuView, w.menuSlShow,
                                w.menuStrumenti, w.WebBrwT, w.WebBrwI, w.Risoluzione},
                               list};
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

TEST_F(ThumbStripTest, ToggleMovesTheImageViewAndTheRatioPanel) {
    strip.menuThumb_Click();
    EXPECT_TRUE(w.menuThumb.checked());
    EXPECT_TRUE(w.WebBrwT.visible());
    EXPECT_EQ(w.WebBrwI.left(), 109);
    EXPECT_EQ(w.WebBrwI.width(), 887);
    EXPECT_EQ(w.Risoluzione.left(), 111);
    EXPECT_TRUE(thumbView().scrolls.empty());  // empty show: nothing to scroll to
    strip.menuThumb_Click();
    EXPECT_FALSE(w.menuThumb.checked());
    EXPECT_FALSE(w.WebBrwT.visible());
    EXPECT_EQ(w.WebBrwI.left(), 4);
    EXPECT_EQ(w.WebBrwI.width(), 992);
    EXPECT_EQ(w.Risoluzione.left(), 6);
    strip.hide();  // already hidden: stays so
    EXPECT_FALSE(w.menuThumb.checked());
    strip.menuThumb_Click();
    strip.hide();
    EXPECT_FALSE(w.menuThumb.checked());
    EXPECT_FALSE(w.WebBrwT.visible());
}

TEST_F(ThumbStripTest, FollowsTheShowOnlyWhileItIsShown) {
    list.ShowTot = 8;
    list.ShowAtt = 3;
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
        list.ShowTot = c.total;
        list.ShowAtt = c.position;
        thumbView().scrollHeight = c.height;
        strip.thumbFollowScroll(thumbView(), false);
        ASSERT_FALSE(thumbView().scrolls.empty());
        EXPECT_EQ(thumbView().scrolls.back(), std::make_pair(0, c.y))
            << c.total << " " << c.position << " " << c.height;
    }
    EXPECT_FALSE(w.WebBrwT.hasFocus());
    thumbView().scrolls.clear();
    list.ShowTot = 0;
    strip.thumbFollowScroll(thumbView(), true);
    EXPECT_TRUE(thumbView().scrolls.empty());
}
