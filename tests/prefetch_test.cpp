// What the program tells the image view is coming: after every kind of move the pictures
// likely next, and after a change of mode the same pictures with a forecast of their
// pages that matches what the program then writes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "browserview/file_url.h"
#include "forms/controls.h"
#include "support/program_fixture.h"

using testing_support::ProgramTest;

namespace {

class Prefetch : public ProgramTest {
  protected:
    // Picture n of the folder; the names sort in their numbers' order.
    std::string path(int n) const {
        return dir.path() + (n < 10 ? "/p0" : "/p") + std::to_string(n) + ".jpg";
    }
    // A folder of `count` pictures p00 .. p<count-1> of the sizes given in turn, loaded on
    // picture `at`.
    void load(int count, int at, const std::vector<std::pair<int, int>>& sizes = {{800, 600}}) {
        for (int n = 0; n < count; ++n) {
            dir.touch(path(n).substr(dir.path().size() + 1));
            tp.windows.imageSizes[path(n)] = sizes[static_cast<std::size_t>(n) % sizes.size()];
        }
        choose(path(at));
    }
    void key(int code) {
        form->hostKeyDown(code, 0);
        tp.loop.runAll();
    }
    // The pictures of the last hint, by their numbers.
    std::vector<int> hinted() {
        std::vector<int> numbers;
        for (const std::string& p : imageView().hints.back().paths) {
            const std::string name = p.substr(dir.path().size());
            numbers.push_back(std::stoi(name.substr(2, 2)));
        }
        return numbers;
    }
    std::string tag(const std::string& p) const {
        return "<IMG src=\"" + browserview::fileUrl(p) + "\">";
    }
};

TEST_F(Prefetch, EveryMoveTellsTheViewTheNextPicturesInTheShowsDirection) {
    using Numbers = std::vector<int>;
    struct Move {
        const char* what;
        std::function<void()> act;
        Numbers next;
    };
    const Move moves[] = {
        {"the load shows its picture",
         [&] {
             load(12, 4);
             form->menuThumb_Click();
             tp.loop.runAll();
         },
         {5, 3, 6, 7, 8, 9, 10, 11}},
        {"Enter", [&] { key(forms::keys::kEnter); }, {6, 4, 7, 8, 9, 10, 11}},
        {"a tick of the show",
         [&] {
             form->TempoSlide_Timer();
             tp.loop.runAll();
         },
         {7, 5, 8, 9, 10, 11}},
        {"Backspace turns the direction",
         [&] { key(forms::keys::kBackspace); },
         {4, 6, 3, 2, 1, 0}},
        {"the menu's step back",
         [&] {
             form->menuSIndietro_Click();
             tp.loop.runAll();
         },
         {3, 5, 2, 1, 0}},
        {"the jump by name goes forward again",
         [&] {
             form->DoveShow.setText(path(9));
             form->DoveShow_Click();
             tp.loop.runAll();
         },
         {10, 8, 11}},
        {"a click on a thumbnail",
         [&] {
             thumbView().clickLink(browserview::fileUrl(path(1)));
             tp.loop.runAll();
         },
         {2, 0, 3, 4, 5, 6, 7, 8, 9}},
        // p01 leaves the show; p02 is shown.
        {"setting aside", [&] { key('A'); }, {3, 0, 4, 5, 6, 7, 8, 9, 10}},
        // p02 goes to the trash; p03 is shown.
        {"deleting", [&] { key('Z'); }, {4, 0, 5, 6, 7, 8, 9, 10, 11}},
        {"discarding the show",
         [&] {
             form->menuFileAnnulla_Click();
             tp.loop.runAll();
         },
         {}},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        const std::size_t before = imageView().hints.size();
        m.act();
        ASSERT_GT(imageView().hints.size(), before);
        EXPECT_EQ(hinted(), m.next);
    }
}

TEST_F(Prefetch, AChangeOfModeTellsTheSamePicturesWithThePagesTheStepsThenWrite) {
    // Large, small, tall and wide pictures in turn, so that each rule has work to do.
    load(12, 0, {{6000, 4000}, {400, 300}, {1000, 1908}, {3000, 200}});
    struct Change {
        const char* what;
        std::function<void()> act;
    };
    const Change changes[] = {
        {"the ratio L/A 1.60", [&] { form->Riso_Click(3); }},
        {"full screen", [&] { form->menuFit_Click(); }},
        {"the small ones enlarged too", [&] { form->menuFitP_Click(); }},
        {"the large ones no longer reduced", [&] { form->menuFitG_Click(); }},
        {"both rules again", [&] { form->menuFitG_Click(); }},
        {"windowed again, the ratio still in force", [&] { form->menuFit_Click(); }},
        {"the ratio back to 1.33", [&] { form->Riso_Click(1); }},
    };
    // Before any change: the load's own hint, windowed at the natural size.
    {
        const std::string next = imageView().hints.back().paths.front();
        const auto [w, h] = tp.windows.imageSizes.at(next);
        const std::optional<std::string> forecast = imageView().hints.back().page(tag(next), w, h);
        key(forms::keys::kEnter);
        ASSERT_TRUE(forecast.has_value());
        EXPECT_EQ(imageView().body, *forecast);
    }
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> paths = imageView().hints.back().paths;
        const std::size_t before = imageView().hints.size();
        c.act();
        tp.loop.runAll();
        ASSERT_GT(imageView().hints.size(), before);
        const browserview::PrefetchHint& hint = imageView().hints.back();
        EXPECT_EQ(hint.paths, paths);
        ASSERT_FALSE(hint.paths.empty());
        const std::string next = hint.paths.front();
        const auto [w, h] = tp.windows.imageSizes.at(next);
        const std::optional<std::string> forecast = hint.page(tag(next), w, h);
        ASSERT_TRUE(forecast.has_value());

        key(forms::keys::kEnter);
        ASSERT_EQ(form->DoveShow.text(), next);
        EXPECT_EQ(imageView().body, *forecast);
    }
}

TEST_F(Prefetch, AForecastTellsNothingOfASizeThePageCouldNotTake) {
    load(3, 0);
    const browserview::PrefetchHint& hint = imageView().hints.back();
    EXPECT_FALSE(hint.page(tag(path(1)), 1LL << 40, 600).has_value());
    EXPECT_FALSE(hint.page(tag(path(1)), 800, -(1LL << 40)).has_value());
    // In full screen, enlarging a picture of no height would divide by zero.
    form->menuFit_Click();
    form->menuFitP_Click();
    EXPECT_FALSE(imageView().hints.back().page(tag(path(1)), 800, 0).has_value());
}

}  // namespace
