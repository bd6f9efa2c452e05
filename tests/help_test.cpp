/*
 * Exercises the switch between the picture and the instructions page at three levels. The toggle
 * first runs against a small window, a fake host that flips the window's own controls, and a
 * document double whose body holds what was written. The page's text is then checked by itself for
 * order, line ends and tags. Last, the main paths are repeated in the whole program through its
 * menu item. A first click opens the page and saves the markup of a shown picture, a second puts
 * that markup back, so the tests click in pairs.
 */
#include "help/help.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "browserview/file_url.h"
#include "forms/window.h"
#include "support/doubles.h"
#include "support/program_fixture.h"

namespace {

// The main window's part that the toggle works on, with a document double for the view.
class HelpWindow : public forms::Window {
  public:
    HelpWindow() : forms::Window("Form1") {}
    forms::TextBox Info{this, nullptr, "Info"};
    forms::Timer TempoSlide{this, "TempoSlide"};
    browserview::BrowserView WebBrwI{this, "WebBrwI"};
    forms::MenuItem menuFile{this, nullptr, "menuFile", "File"};
    forms::MenuItem menuView{this, nullptr, "menuView", "Visualizza"};
    forms::MenuItem menuThumb{this, &menuView, "menuThumb", "Mostra Anteprime", "F2"};
    forms::MenuItem menuSlShow{this, nullptr, "menuSlShow", "Slideshow"};
    forms::MenuItem menuStrumenti{this, nullptr, "menuStrumenti", "Strumenti"};
    forms::MenuItem menuHelp{this, nullptr, "menuHelp", "?"};
    forms::MenuItem menuHelpRegole{this, &menuHelp, "menuHelpRegole", "Istruzioni generali", "F1"};
};

// Plays the strip and pause toggles as the program does them, and counts the calls.
class FakeHelpHost : public quadrivo::HelpHost {
  public:
    FakeHelpHost(HelpWindow& w, browserview::Document& doc) : w_(w), doc_(doc) {}
    // Both toggles flip a control that the Help under test also refers to. A second call would
    // undo the first in the window's state, and only the counters tell that from no call at all.
    void toggleThumbStrip() override {
        ++stripToggles;
        w_.menuThumb.setChecked(!w_.menuThumb.checked());
    }
    void togglePause() override {
        ++pauseToggles;
        w_.TempoSlide.setTimerEnabled(!w_.TempoSlide.timerEnabled());
    }
    bool imageShown() const override { return shown; }
    browserview::Document& imageDocument() override { return doc_; }

    // False until a test sets it, so a test that expects its markup to be saved sets this along
    // with the view's body.
    bool shown = false;
    int stripToggles = 0;
    int pauseToggles = 0;

  private:
    HelpWindow& w_;
    browserview::Document& doc_;
};

// Joins the toggle to the small window and the doubles, starting from the state without a show: no
// strip, no pause and a blank page.
class HelpToggle : public ::testing::Test {
  protected:
    // The page's text is put into the box that Help is given, and three of the four menus start
    // disabled, so that a test can see them come back enabled after the page closes.
    HelpToggle() {
        w.Info.setText(quadrivo::Help::instructionsPage());
        w.menuView.setEnabled(false);
        w.menuSlShow.setEnabled(false);
        w.menuStrumenti.setEnabled(false);
    }

    // Lists File, View, Slideshow and Strumenti in that order. The "?" menu is left out because it
    // must stay enabled: it holds the item that closes the page.
    std::vector<bool> mainMenusEnabled() const {
        return {w.menuFile.enabled(), w.menuView.enabled(), w.menuSlShow.enabled(),
                w.menuStrumenti.enabled()};
    }

    // Declaration order matters here, since members are built from top to bottom: the view refers
    // to the window, the loop and the sizes, the host to the window and the view, and help to the
    // window and the host.
    HelpWindow w;
    testing_support::FakeEventLoop loop;
    std::map<std::string, std::pair<int, int>> sizes;
    testing_support::FakeBrowserEngine view{w.WebBrwI, loop, sizes};
    FakeHelpHost host{w, view};
    quadrivo::Help help{{w.menuFile, w.menuView, w.menuSlShow, w.menuStrumenti, w.menuHelpRegole,
                         w.menuThumb, w.TempoSlide, w.Info},
                        host};
};

TEST_F(HelpToggle, WithoutAShowWritesThePageIntoTheBlankPageAndLeavesItEmptyAfter) {
    help.menuHelpRegole_Click();
    EXPECT_TRUE(w.menuHelpRegole.checked());
    EXPECT_EQ(mainMenusEnabled(), (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(w.menuHelp.enabled());
    EXPECT_EQ(view.body, quadrivo::Help::instructionsPage());
    // With no picture shown nothing is saved, so the second click has only an empty text to put
    // back.
    EXPECT_EQ(help.savedHtml(), "");

    help.menuHelpRegole_Click();
    EXPECT_FALSE(w.menuHelpRegole.checked());
    // The menus come back enabled, even those a show would enable.
    EXPECT_EQ(mainMenusEnabled(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(view.body, "");
    EXPECT_EQ(host.stripToggles, 0);
    EXPECT_EQ(host.pauseToggles, 0);
}

TEST_F(HelpToggle, RunningShowWithStripIsPausedAndStripHiddenAndBothStaySoAfterwards) {
    // The markup carries a zoomed size, which a plain reload of a.jpg would lose; finding it again
    // at the end proves that the saved text itself was written back.
    const std::string zoomed = "<br><br><center><IMG WIDTH=330 HEIGHT=220 src=\"a.jpg\">";
    host.shown = true;
    view.body = zoomed;
    w.menuThumb.setChecked(true);
    w.TempoSlide.setTimerEnabled(true);

    help.menuHelpRegole_Click();
    EXPECT_EQ(host.stripToggles, 1);
    EXPECT_FALSE(w.menuThumb.checked());
    EXPECT_EQ(host.pauseToggles, 1);
    EXPECT_FALSE(w.TempoSlide.timerEnabled());
    EXPECT_EQ(help.savedHtml(), zoomed);
    EXPECT_EQ(view.body, quadrivo::Help::instructionsPage());

    help.menuHelpRegole_Click();
    EXPECT_EQ(view.body, zoomed);
    EXPECT_EQ(help.savedHtml(), "");
    // Still one call each after closing: the toggles are used on the way in only, so neither the
    // strip nor the running show comes back by itself.
    EXPECT_EQ(host.stripToggles, 1);
    EXPECT_EQ(host.pauseToggles, 1);
    EXPECT_FALSE(w.menuThumb.checked());
    EXPECT_FALSE(w.TempoSlide.timerEnabled());
}

// The timer is off and the strip unchecked from the start. A toggle called without looking at that
// state would start the show or open the strip instead of leaving them alone.
TEST_F(HelpToggle, PausedShowWithoutStripCallsNeitherToggle) {
    host.shown = true;
    view.body = "<IMG src=\"a.jpg\">";
    help.menuHelpRegole_Click();
    help.menuHelpRegole_Click();
    EXPECT_EQ(host.stripToggles, 0);
    EXPECT_EQ(host.pauseToggles, 0);
    EXPECT_EQ(view.body, "<IMG src=\"a.jpg\">");
}

// ---- the page itself

std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
    // Collects the first capture group of each match, so a pattern passed here needs at least one
    // group. The regex is a named local because the iterator keeps a pointer to it for the whole
    // loop.
    std::vector<std::string> out;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
        out.push_back((*it)[1].str());
    }
    return out;
}

TEST(InstructionsPage, HasTheTitleAndTheEightSectionsInOrderAndTheClosingLine) {
    const std::string& page = quadrivo::Help::instructionsPage();
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // test for a prefix.
    EXPECT_EQ(page.rfind("<font color=red><h2><center>Istruzioni di utilizzo di "
                         "Quadrivo</center></h2></font>\r\n",
                         0),
              0u);
    EXPECT_EQ(matches(page, "<font color=red><h4>([^<]*)</h4></font>"),
              (std::vector<std::string>{"INIZIO", "AVANZAMENTO", "MINIATURE", "PAUSA",
                                        "DIMENSIONI IMMAGINE", "IMMAGINE A TUTTO SCHERMO",
                                        "ACCANTONARE E ELIMINARE IMMAGINI",
                                        "CORREZIONE DEL RAPPORTO L/A"}));
    const std::string closing = "<br><br><center>(F1 = FINE)</center>";
    // Stops the test on a page shorter than the closing line; the unsigned subtraction below would
    // wrap around and substr would throw.
    ASSERT_GE(page.size(), closing.size());
    EXPECT_EQ(page.substr(page.size() - closing.size()), closing);
    // Every heading, the introduction and each section's text are lines of their own.
    EXPECT_NE(page.find("</h2></font>\r\nQuadrivo mostra"), std::string::npos);
    // The first line feed must belong to a CR LF pair. A page without line breaks fails too,
    // because npos + 1 wraps to 0 and differs from npos.
    EXPECT_EQ(page.find('\n', 0), page.find("\r\n", 0) + 1);
    // Finds a line feed after any character other than a carriage return, so no bare line feed may
    // follow the first pair either.
    EXPECT_EQ(matches(page, "([^\r])\n").size(), 0u);
}

TEST(InstructionsPage, SpeaksOfThisProgramAndHasNoStrayMarkup) {
    const std::string& page = quadrivo::Help::instructionsPage();
    // "Cestino di" is banned as a phrase, while "Cestino del desktop" is required below; the two
    // do not overlap.
    for (const char* word : {"Explorer", "Microsoft", "Internet", "Windows", "Cestino di"}) {
        EXPECT_EQ(page.find(word), std::string::npos) << word;
    }
    for (const char* word : {"Cestino del desktop", "F2", "F3", "Esc", "Invio", "Backspace",
                             "Mantien", "Scegli e carica File immagine", "Mostra Anteprime",
                             "Ctrl, la rotellina", "Maiusc", "Trascinare l'immagine"}) {
        EXPECT_NE(page.find(word), std::string::npos) << word;
    }
    // Only the tags of the page's conventions; every other "<" or ">" is an entity.
    const std::vector<std::string> tags = matches(page, "<(/?[a-zA-Z0-9]+)[^>]*>");
    // The captured name has its slash but no attributes, so "<font color=red>" arrives as "font".
    // The match covers the whole name: "/h4" passes and "h3" would not.
    for (const std::string& tag : tags) {
        EXPECT_TRUE(std::regex_match(tag, std::regex("/?(font|h2|h4|center|br)"))) << tag;
    }
    // Once the tags are gone, an angle bracket still left was written raw in the text instead of
    // as an entity.
    std::string withoutTags = std::regex_replace(page, std::regex("<[^>]*>"), "");
    EXPECT_EQ(withoutTags.find_first_of("<>"), std::string::npos);
}

// ---- in the whole program: F1 is the menu item's shortcut

class HelpInProgram : public testing_support::ProgramTest {
  protected:
    void pressF1() { form->menuHelpRegole.userClick(); }
    std::vector<bool> mainMenusEnabled() const {
        return {form->menuFile.enabled(), form->menuView.enabled(), form->menuSlShow.enabled(),
                form->menuStrumenti.enabled()};
    }
};

TEST_F(HelpInProgram, WithoutAShowThePageComesAndGoesAndTheShowMenusAreEnabledAfter) {
    pressF1();
    EXPECT_EQ(imageView().body, form->Info.text());
    EXPECT_EQ(mainMenusEnabled(), (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(form->menuHelpRegole.available());  // only "?" stays usable
    pressF1();
    EXPECT_EQ(imageView().body, "");
    EXPECT_EQ(mainMenusEnabled(), (std::vector<bool>{true, true, true, true}));
}

TEST_F(HelpInProgram, RunningZoomedShowWithStripStaysPausedWithoutStripAndGetsItsMarkupBack) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        dir.touch(name);
    }
    choose(dir.path() + "/a.jpg");
    form->menuSAvanti_Click();  // onto b, running
    tp.loop.runAll();
    // The show must be running, and the strip visible below, before the page opens; otherwise the
    // later checks for a pause and a hidden strip would prove nothing.
    ASSERT_TRUE(form->TempoSlide.timerEnabled());
    form->menuThumb_Click();
    ASSERT_TRUE(form->WebBrwT.visible());
    // The picture as a zoom leaves it: new markup written over the page.
    const std::string zoomed = "<br><br><center><IMG WIDTH=484 HEIGHT=363 src=\"" +
                               browserview::fileUrl(dir.path() + "/b.jpg") + "\"></center>";
    imageView().body = zoomed;

    pressF1();
    EXPECT_TRUE(form->menuHelpRegole.checked());
    EXPECT_EQ(imageView().body, quadrivo::Help::instructionsPage());
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    EXPECT_EQ(form->Slab[3].caption(), "Pausa");
    EXPECT_FALSE(form->menuThumb.checked());
    EXPECT_FALSE(form->WebBrwT.visible());
    // The image view is back at the left margin of 4, having taken over the room of the strip.
    EXPECT_EQ(form->WebBrwI.left(), 4);
    // The page takes no picture: a name picked in the path box is ignored.
    form->DoveShow.setText(dir.path() + "/c.jpg");
    form->DoveShow_Click();
    EXPECT_EQ(imageView().body, quadrivo::Help::instructionsPage());
    // Positions count from 1, so b.jpg, the second of the three, is still the current picture.
    EXPECT_EQ(form->showList.ShowAtt(), 2);
    // Puts the box back on the current picture, so the page is closed with box and show in
    // agreement.
    form->DoveShow.setText(dir.path() + "/b.jpg");

    pressF1();
    EXPECT_FALSE(form->menuHelpRegole.checked());
    // The zoomed markup returns as it was, and the pause and the hidden strip outlast the page.
    EXPECT_EQ(imageView().body, zoomed);
    EXPECT_EQ(form->help.savedHtml(), "");
    EXPECT_FALSE(form->TempoSlide.timerEnabled());
    EXPECT_EQ(form->Slab[3].caption(), "Pausa");
    EXPECT_FALSE(form->menuThumb.checked());
    EXPECT_FALSE(form->WebBrwT.visible());
    EXPECT_EQ(mainMenusEnabled(), (std::vector<bool>{true, true, true, true}));
}

}  // namespace
