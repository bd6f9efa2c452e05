// Culling through the keys of the whole program: the show, the strip that follows it and
// the keys' own steps around them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/program_fixture.h"

using testing_support::ProgramTest;
namespace fs = std::filesystem;

class Culling : public ProgramTest {
  protected:
    std::string path(int position) const {
        return dir.path() + "/p" + std::to_string(position - 1) + ".jpg";
    }
    // A folder of n pictures p0.jpg .. p<n-1>.jpg loaded on position `at`, the strip shown.
    void loadShowing(int n, int at) {
        for (int i = 0; i < n; ++i) {
            dir.touch("p" + std::to_string(i) + ".jpg");
        }
        choose(path(at), 1);
        ASSERT_EQ(form->showList.ShowAtt(), at);
        form->menuThumb_Click();
        tp.loop.runAll();  // the strip's page, written by its blank page's completion
        thumbView().scrolls.clear();
        thumbView().navigations.clear();
    }
    void key(int code, int shift = 0) { form->hostKeyDown(code, shift); }
};

TEST_F(Culling, AFolderLoadPutsItsThumbnailsInTheStrip) {
    loadShowing(3, 1);
    EXPECT_NE(form->ThumbsList.text(), quadrivo::kEmptyThumbsPage);
    EXPECT_EQ(thumbView().body, form->ThumbsList.text());
    EXPECT_NE(thumbView().body.find(path(3)), std::string::npos);
}

TEST_F(Culling, SettingAsideRebuildsTheStripWhichScrollsToThePictureNowShown) {
    loadShowing(10, 3);
    thumbView().scrollHeight = 900;
    key('A');
    key('A', forms::keys::kShiftMask);  // the same key with Shift: the next one goes too
    EXPECT_EQ(form->showList.ShowTot(), 8);
    EXPECT_EQ(form->DoveShow.text(), path(5));
    EXPECT_EQ(form->form2().ListNO.items().items(), (std::vector<std::string>{"p2.jpg", "p3.jpg"}));
    // The page without them reaches the strip once its blank page has loaded; written
    // before, it would only be replaced by the blank page.
    EXPECT_EQ(form->ThumbsList.text().find(path(3)), std::string::npos);
    EXPECT_EQ(thumbView().navigations, (std::vector<std::string>{"about:blank", "about:blank"}));
    EXPECT_NE(thumbView().body, form->ThumbsList.text());
    EXPECT_TRUE(form->Tastiera.hasFocus());

    // The steps onto the next pictures followed them on the old page; the reloaded page
    // scrolls once more.
    thumbView().scrolls.clear();
    tp.loop.runAll();
    EXPECT_EQ(thumbView().body, form->ThumbsList.text());
    // Position 3 of 8 on a page 900 high.
    EXPECT_EQ(thumbView().scrolls, (std::vector<std::pair<int, int>>{{0, 225}}));
    EXPECT_TRUE(form->WebBrwT.hasFocus());
    EXPECT_FALSE(form->thumbStrip.ThumbsRescroll);
}

TEST_F(Culling, AKeyBeforeTheStripHasLoadedCancelsItsScroll) {
    loadShowing(10, 3);
    thumbView().scrollHeight = 900;
    key('Z');
    EXPECT_TRUE(form->thumbStrip.ThumbsRescroll);
    key('B');
    thumbView().scrolls.clear();
    tp.loop.runAll();
    EXPECT_TRUE(thumbView().scrolls.empty());
    EXPECT_EQ(thumbView().body, form->ThumbsList.text());
    EXPECT_EQ(tp.trash.recycled, std::vector<std::string>{path(3)});
}

TEST_F(Culling, ARefusedDeletionStillRebuildsAndReloadsTheStrip) {
    loadShowing(10, 3);
    form->menuNobin.userClick();
    fs::remove(path(3));
    tp.messages.answers = {platform::MessageAnswer::Yes};
    key('Z');
    EXPECT_EQ(form->showList.ShowTot(), 10);
    EXPECT_EQ(form->DoveShow.text(), path(3));
    EXPECT_EQ(thumbView().navigations, std::vector<std::string>{"about:blank"});
    EXPECT_TRUE(form->Tastiera.hasFocus());
    EXPECT_EQ(form->Slab[3].caption(), "Pausa");
}

TEST_F(Culling, BeforeAnyLoadAAndZOnlyPauseAndTheStripGetsTheEmptyPage) {
    for (int code : {'A', 'Z'}) {
        form->TempoSlide.setTimerEnabled(true);
        form->Slab[3].setCaption("");
        thumbView().navigations.clear();
        key(code);
        EXPECT_FALSE(form->TempoSlide.timerEnabled());
        EXPECT_EQ(form->Slab[3].caption(), "Pausa");
        EXPECT_EQ(form->ThumbsList.text(), quadrivo::kEmptyThumbsPage);
        EXPECT_EQ(thumbView().navigations, std::vector<std::string>{"about:blank"});
        tp.loop.runAll();
        EXPECT_EQ(form->showList.ShowTot(), 0);
    }
    EXPECT_TRUE(tp.trash.recycled.empty());
    EXPECT_TRUE(tp.messages.shown.empty());
}

TEST_F(Culling, QFindsTheCurrentThumbnailOnlyInAShownStrip) {
    loadShowing(8, 3);
    thumbView().scrollHeight = 1000;
    key('Q');
    EXPECT_EQ(thumbView().scrolls, (std::vector<std::pair<int, int>>{{0, 250}}));
    EXPECT_TRUE(form->Tastiera.hasFocus());
    form->menuThumb_Click();  // hidden
    thumbView().scrolls.clear();
    key('Q');
    EXPECT_TRUE(thumbView().scrolls.empty());
    EXPECT_TRUE(form->Tastiera.hasFocus());
}

TEST_F(Culling, TheAcceleratorMenuItemShowsTheKeyList) {
    form->menuHelpAcc.userClick();
    ASSERT_EQ(tp.messages.shown.size(), 1u);
    EXPECT_EQ(tp.messages.shown[0].title, "                  ACCELERATORI");
    EXPECT_EQ(tp.messages.shown[0].owner, form.get());
}

TEST_F(Culling, ThePictureKeysReachTheImageView) {
    using namespace forms::keys;
    dir.touch("a.jpg");
    tp.windows.imageSizes[dir.path() + "/a.jpg"] = {800, 600};
    choose(dir.path() + "/a.jpg", 1);
    ASSERT_EQ(form->imageView.CurW, 800);
    // Both plus keys zoom in, both minus keys zoom out, the keypad 0 does nothing and the
    // main-row 0 goes back to the natural size.
    const std::vector<std::pair<int, int>> widths = {{kNumpadPlus, 880},  {kPlus, 968},
                                                     {kNumpadMinus, 871}, {kMinus, 784},
                                                     {kNumpad0, 784},     {kDigit0, 800}};
    for (const auto& [code, width] : widths) {
        key(code);
        EXPECT_EQ(form->imageView.CurW, width) << code;
    }
    key(kEscape);
    EXPECT_TRUE(form->menuFit.checked());
    key(kEscape);
    EXPECT_FALSE(form->menuFit.checked());
}

// A and Z that reach the path box's edit field or the ratio box are letters typed into
// it: under either deletion rule no picture leaves the show or the disk, no question is
// asked, and the keys' focus handling stays (the path box hands the focus to the focus
// keeper, the ratio box takes it back). On the focus keeper they cull as ever.
TEST_F(Culling, AAndZTypedIntoATextFieldCullNothingUnderEitherRule) {
    loadShowing(5, 2);
    struct Field {
        forms::Control* control;
        bool keepsTheFocus;
    };
    const std::vector<Field> fields = {{&form->DoveShow, true}, {&form->RisoAltro, true}};
    for (bool toTrash : {true, false}) {
        form->menuBin.setChecked(toTrash);
        form->menuNobin.setChecked(!toTrash);
        for (const Field& field : fields) {
            for (int code : {'A', 'Z'}) {
                for (int shift : {0, forms::keys::kShiftMask}) {
                    SCOPED_TRACE(std::string(toTrash ? "trash " : "at once ") +
                                 field.control->name() + " " + static_cast<char>(code) + " shift " +
                                 std::to_string(shift));
                    field.control->setFocus();
                    key(code, shift);
                    if (field.control == &form->RisoAltro) {
                        form->RisoAltro.userKeyDown(code, shift);
                    }
                    EXPECT_EQ(form->showList.ShowTot(), 5);
                    EXPECT_EQ(form->DoveShow.text(), path(2));
                    EXPECT_TRUE(form->form2().ListNO.items().items().empty());
                    EXPECT_TRUE(tp.trash.recycled.empty());
                    EXPECT_TRUE(fs::exists(path(2)));
                    EXPECT_TRUE(tp.messages.shown.empty());
                    EXPECT_EQ(field.control->hasFocus(), field.keepsTheFocus);
                    EXPECT_EQ(form->Tastiera.hasFocus(), !field.keepsTheFocus);
                }
            }
        }
    }
    tp.loop.runAll();
    EXPECT_EQ(form->showList.ShowTot(), 5);

    // From the focus keeper the same keys cull: A sets aside, Z deletes after its question.
    ASSERT_TRUE(form->menuNobin.checked());
    form->Tastiera.setFocus();
    key('A');
    EXPECT_EQ(form->form2().ListNO.items().items(), std::vector<std::string>{"p1.jpg"});
    tp.messages.answers = {platform::MessageAnswer::Yes};
    key('Z');
    EXPECT_EQ(form->showList.ShowTot(), 3);
    EXPECT_FALSE(fs::exists(path(3)));

    // A whole word typed into the path box stays there, its letters after the first too,
    // and what acts on the show without typing (Enter) still hands the focus back.
    const std::size_t asked = tp.messages.shown.size();
    form->DoveShow.setFocus();
    for (char c : std::string("PIZZA.0Z-A")) {
        key(c == '.' ? 190 : c == '-' ? forms::keys::kMinus : c);
    }
    EXPECT_EQ(form->showList.ShowTot(), 3);
    EXPECT_EQ(form->form2().ListNO.items().items(), std::vector<std::string>{"p1.jpg"});
    EXPECT_TRUE(tp.trash.recycled.empty());
    EXPECT_TRUE(fs::exists(path(4)));
    EXPECT_EQ(tp.messages.shown.size(), asked);
    EXPECT_TRUE(form->DoveShow.hasFocus());
    key(forms::keys::kEnter);
    EXPECT_TRUE(form->Tastiera.hasFocus());
}
