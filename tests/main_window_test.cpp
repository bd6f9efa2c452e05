/*
 * Checks the main window as the fixture leaves it after start-up, then how it is torn down and how
 * its layout follows the window size and the menu marks. The start-up tests mostly read state
 * without acting on it. The layout tests pass a client size to hostResized() or click a menu, then
 * read the positions of the controls. In the long resize test each stage starts from the marks and
 * sizes the stage before it left, so its steps cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include "support/program_fixture.h"

using testing_support::ProgramTest;

namespace {
// Turns a menu into its captions in order, so that a whole menu is compared at once. Separators
// count as items and appear as "-".
std::vector<std::string> captions(const std::vector<forms::MenuItem*>& items) {
    std::vector<std::string> out;
    for (const forms::MenuItem* m : items) {
        out.push_back(m->caption());
    }
    return out;
}
}  // namespace

using MainWindowStart = ProgramTest;

TEST_F(MainWindowStart, StartsWithOnlyFileAndHelpMenusAndItsStartValues) {
    quadrivo::Form1& f = *form;
    EXPECT_EQ(f.caption(), "  Quadrivo");
    EXPECT_TRUE(f.visible());
    EXPECT_EQ(f.windowState(), forms::WindowState::Maximized);
    EXPECT_EQ(captions(f.menuBar()),
              (std::vector<std::string>{"File", "Visualizza", "Slideshow", "Strumenti", "?"}));
    EXPECT_TRUE(f.menuFile.enabled());
    EXPECT_FALSE(f.menuView.enabled());
    EXPECT_FALSE(f.menuSlShow.enabled());
    EXPECT_FALSE(f.menuStrumenti.enabled());
    EXPECT_TRUE(f.menuHelp.enabled());

    EXPECT_EQ(f.DoveShow.text(), dir.path());
    EXPECT_EQ(f.labelShow.caption(), dir.path());
    EXPECT_EQ(f.Slab[1].caption(), "Tot=0");
    EXPECT_EQ(f.Slab[2].caption(), "Att=0");
    EXPECT_EQ(f.Slab[3].caption(), "");
    EXPECT_EQ(f.Slab[4].caption(), "Intervallo=");
    EXPECT_EQ(f.Slab[5].caption(), "Cartella/File:");
    EXPECT_EQ(f.Pausa.text(), "10");
    // The 10 in Pausa times 1000: the field holds seconds, the timer milliseconds.
    EXPECT_EQ(f.TempoSlide.interval(), 10000);
    EXPECT_FALSE(f.TempoSlide.timerEnabled());
    EXPECT_EQ(f.showList.PathSep, "/");
    // The screen size is held in twips, 15 to the pixel, so 1280 pixels become 19200. The layout
    // tests below work in pixels.
    EXPECT_EQ(f.ScreenW, 1280 * 15);
    EXPECT_EQ(f.ScreenH, 1024 * 15);
    EXPECT_EQ(f.imageView.RatioFactor, 1.0);
    EXPECT_EQ(f.Riso[1].value(), 1);
    EXPECT_EQ(f.RisoAltro.text(), "1.33");
    EXPECT_FALSE(f.Info.visible());
    EXPECT_FALSE(f.WebBrwT.visible());
    EXPECT_FALSE(f.ThumbsList.visible());
    EXPECT_EQ(f.ThumbsList.text(), "");
    EXPECT_EQ(f.HDocBrwI, &imageView());
    EXPECT_EQ(f.thumbStrip.HDocBrwT, &thumbView());
    EXPECT_EQ(imageView().navigations, std::vector<std::string>{"about:blank"});
    EXPECT_EQ(thumbView().navigations, std::vector<std::string>{"about:blank"});
    // The second window does not exist until form2() is first called.
    EXPECT_FALSE(f.hasForm2());
    EXPECT_TRUE(f.Tastiera.hasFocus());  // keys reach the key handler from the start
}

TEST_F(MainWindowStart, EndingLetsGoOfTheWindowsAndTheTimerBeforeTheControlsGo) {
    // Called for its effect: it creates the second window, so that two windows have to be detached
    // at the end.
    form->form2();
    form->TempoSlide.setTimerEnabled(true);
    // Destroys the form while tp lives on. From here form is null, and only tp may be used for the
    // checks.
    form.reset();
    EXPECT_EQ(tp.windows.detachCalls, 2);
    EXPECT_TRUE(tp.windows.attached.empty());
    tp.scheduler.advance(60000);  // a timer still attached would tick freed memory here
}

TEST_F(MainWindowStart, MenuTreeKeepsItsCaptionsBlanksShortcutsAndMarks) {
    quadrivo::Form1& f = *form;
    EXPECT_EQ(captions(f.menuFile.items()),
              (std::vector<std::string>{"Scegli e carica File immagine",
                                        "Annulla File immagine caricati", "-", "Chiudi"}));
    // Here the key is plain text in the caption, set off by a counted run of blanks, and trailing
    // blanks count as well. F1 to F3 further down are real shortcuts, held apart from the caption.
    EXPECT_EQ(f.menuSPiu.caption(), "Ingrandisci" + std::string(43, ' ') + "+ ");
    EXPECT_EQ(f.menuSMeno.caption(), "Riduci" + std::string(51, ' ') + "-");
    EXPECT_EQ(f.menuSNormale.caption(), "Dimensioni originali" + std::string(31, ' ') + "0");
    EXPECT_EQ(f.menuSAvanti.caption(), "Avanti" + std::string(24, ' ') + "Invio");
    EXPECT_EQ(f.menuSIndietro.caption(), "Indietro" + std::string(21, ' ') + "<---");
    EXPECT_EQ(f.menuSPausa.caption(), "Pausa on/off" + std::string(14, ' ') + "clic su immagine ");
    EXPECT_EQ(f.menuFit.caption(), "Tutto Schermo" + std::string(12, ' ') + "ESC");
    EXPECT_EQ(f.menuFitG.caption(), "     Riduci le grandi");
    EXPECT_EQ(f.menuFitP.caption(), "     Ingrandisci le piccole");
    EXPECT_EQ(f.menuGestAcc.caption(), "Gestione Accantonamenti ");
    EXPECT_EQ(f.menuRisoluzione.caption(), "Correzione rapporto L/A ");
    EXPECT_EQ(captions(f.menuGestCanc.items()),
              (std::vector<std::string>{"Cancella subito", "Metti nel Cestino"}));
    EXPECT_EQ(f.menuHelpRegole.shortcut(), "F1");
    EXPECT_EQ(f.menuThumb.shortcut(), "F2");
    EXPECT_EQ(f.menuGestAcc.shortcut(), "F3");
    EXPECT_TRUE(f.menuFitG.checked());
    EXPECT_TRUE(f.menuBin.checked());
    for (forms::MenuItem* m :
         {&f.menuThumb, &f.menuFit, &f.menuFitP, &f.menuGestAcc, &f.menuNobin, &f.menuHelpRegole}) {
        EXPECT_FALSE(m->checked()) << m->name();
    }
    EXPECT_FALSE(f.menuThumb.available());  // F2 is inert while "Visualizza" is disabled
    // An item is available only if the menu above it is enabled too. The help menu is enabled from
    // the start, so F1 works before any picture is loaded.
    EXPECT_TRUE(f.menuHelpRegole.available());
}

class MainWindowLayout : public ProgramTest {};

TEST_F(MainWindowLayout, StartUpPlacesTheViewsInTheMaximisedWindow) {
    // The expected sizes are derived from the inner size the window double reports, so they hold
    // whatever that size is.
    const int SW = tp.windows.maximisedInnerWidth;
    const int SH = tp.windows.maximisedInnerHeight;
    quadrivo::Form1& f = *form;
    EXPECT_EQ(f.left(), 0);
    EXPECT_EQ(f.top(), 0);
    EXPECT_EQ(f.WebBrwI.left(), 4);
    EXPECT_EQ(f.WebBrwI.top(), 40);
    // A margin of 4 pixels on each side. The height below leaves 40 pixels above the view and 20
    // under it.
    EXPECT_EQ(f.WebBrwI.width(), SW - 8);
    EXPECT_EQ(f.WebBrwI.height(), SH - 60);
    EXPECT_EQ(f.WebBrwT.left(), 4);
    EXPECT_EQ(f.WebBrwT.top(), 40);
    EXPECT_EQ(f.WebBrwT.width(), 105);
    EXPECT_EQ(f.AvailH, SH - 70);
    EXPECT_EQ(f.AvailW, SW - 50);
}

TEST_F(MainWindowLayout, TheStripToggleMovesTheImageViewAndTheRatioPanel) {
    quadrivo::Form1& f = *form;
    f.hostResized(1000, 700);
    f.menuThumb_Click();
    EXPECT_TRUE(f.menuThumb.checked());
    EXPECT_TRUE(f.WebBrwT.visible());
    // The strip starts at 4 and is 105 wide, so the image view starts at 109 and keeps 4 pixels
    // free on the right: 1000 - 109 - 4 = 887. The ratio panel stays 2 pixels right of the view's
    // left edge, at 111 here and at 6 without the strip.
    EXPECT_EQ(f.WebBrwI.left(), 109);
    EXPECT_EQ(f.WebBrwI.width(), 887);
    EXPECT_EQ(f.Risoluzione.left(), 111);
    f.menuThumb_Click();
    EXPECT_FALSE(f.menuThumb.checked());
    EXPECT_FALSE(f.WebBrwT.visible());
    EXPECT_EQ(f.WebBrwI.left(), 4);
    EXPECT_EQ(f.WebBrwI.width(), 992);
    EXPECT_EQ(f.Risoluzione.left(), 6);
}

TEST_F(MainWindowLayout, ResizeLaysOutEveryModeAndIgnoresTinyAndMinimisedWindows) {
    quadrivo::Form1& f = *form;
    f.hostResized(1000, 700);
    // The field is 76 pixels narrower than the window, which also gives the 724 and 58 expected
    // further down for widths of 800 and 134.
    EXPECT_EQ(f.DoveShow.width(), 924);
    EXPECT_EQ(f.FrameShow.left(), 74);
    EXPECT_EQ(f.FrameShow.top(), 10);
    EXPECT_EQ(f.FrameShow.width(), 902);
    // At 15 twips to the pixel, 72 is 4.8 and 8 is about 0.5, rounded to 5 and 1.
    EXPECT_EQ(f.labelShow.left(), 5);  // 72 and 8 twips inside the frame
    EXPECT_EQ(f.labelShow.top(), 1);
    EXPECT_EQ(f.WebBrwI.left(), 4);
    EXPECT_EQ(f.WebBrwI.width(), 992);
    EXPECT_EQ(f.WebBrwI.height(), 640);
    EXPECT_EQ(f.WebBrwT.height(), 640);
    EXPECT_FALSE(f.WebBrwT.visible());
    EXPECT_EQ(f.Pausa.top(), 680);
    EXPECT_EQ(f.FraBot.top(), 682);
    EXPECT_EQ(f.FraBot.width(), 1000);
    EXPECT_EQ(f.BarDx.left(), 982);
    EXPECT_EQ(f.BarDx.top(), 0);
    EXPECT_EQ(f.BarDx.width(), 18);
    EXPECT_EQ(f.BarDx.height(), 700);
    EXPECT_EQ(f.BarGiu.left(), 1);
    EXPECT_EQ(f.BarGiu.height(), 18);
    EXPECT_EQ(f.BarGiu.top(), 682);  // its bottom line is the window's last
    EXPECT_EQ(f.BarGiu.width(), 1000);
    EXPECT_EQ(f.AvailH, 630);
    EXPECT_EQ(f.AvailW, 950);
    EXPECT_EQ(f.thumbStrip.ThumbsH, 640);

    // Strip shown: the image view starts where the strip (4 + 105) ends.
    f.menuThumb.setChecked(true);
    // Only the mark was set, not the menu clicked, so a resize has to apply it. The size is
    // unchanged, which means a resize to the same size must still lay everything out.
    f.hostResized(1000, 700);
    EXPECT_TRUE(f.WebBrwT.visible());
    EXPECT_EQ(f.WebBrwI.left(), 109);
    EXPECT_EQ(f.WebBrwI.width(), 887);
    EXPECT_EQ(f.WebBrwT.height(), f.WebBrwI.height());
    EXPECT_EQ(f.WebBrwT.left(), 4);
    EXPECT_EQ(f.WebBrwT.width(), 105);

    // Full screen: the image view covers the client area and 10 pixels more.
    f.menuFit.setChecked(true);
    f.hostResized(1000, 700);
    // The strip's mark is still set at this point: full screen hides the strip whatever the mark
    // says.
    EXPECT_FALSE(f.WebBrwT.visible());
    EXPECT_EQ(f.WebBrwI.left(), 0);
    EXPECT_EQ(f.WebBrwI.top(), 0);
    EXPECT_EQ(f.WebBrwI.width(), 1010);
    EXPECT_EQ(f.WebBrwI.height(), 700);
    f.menuFit.setChecked(false);
    f.menuThumb.setChecked(false);

    f.hostResized(800, 600);
    // The width to compare with after the ignored resize: 800 - 8 = 792.
    const int width800 = f.WebBrwI.width();
    f.hostResized(133, 300);  // too narrow: nothing moves
    EXPECT_EQ(f.WebBrwI.width(), width800);
    EXPECT_EQ(f.DoveShow.width(), 724);
    // One pixel more than the ignored width and the layout runs again: 134 - 8 = 126.
    f.hostResized(134, 300);
    EXPECT_EQ(f.WebBrwI.width(), 126);
    EXPECT_EQ(f.DoveShow.width(), 58);

    // The state has to be set before the resize, which depends on it. A width of 500 would
    // otherwise give 492, so the 126 left from the last stage shows that nothing was laid out.
    f.setWindowState(forms::WindowState::Minimized);
    f.hostResized(500, 300);
    EXPECT_EQ(f.WebBrwI.width(), 126);
}
