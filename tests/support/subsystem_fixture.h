#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "browserview/browser_view.h"
#include "forms/control_array.h"
#include "forms/controls.h"
#include "forms/window.h"
#include "imageview/image_view.h"
#include "imageview/window_layout.h"
#include "showlist/show_list.h"
#include "slideshow/slideshow.h"
#include "support/doubles.h"
#include "thumbnails/thumb_strip.h"

namespace testing_support {

// The controls the subsystems drive, on a bare window of their own, so that a subsystem
// is tested without the whole program. Only what a subsystem reads is set up as the main
// window has it: the path box sorts its items, the strip is 105 pixels wide, the interval
// box lists 1 to 10 seconds, the fit reduces large pictures, 1.33 is the proportion.
class ControlsWindow : public forms::Window {
  public:
    ControlsWindow() : forms::Window("Controls") {
        DoveShow.setSorted(true);
        WebBrwT.setGeometry(4, 40, 105, 345);
        WebBrwT.setVisible(false);
        Pausa.setStyle(forms::ComboBox::Style::DropDownList);
        for (int i = 1; i <= 10; ++i) {
            Pausa.addItem(std::to_string(i));
        }
        menuFitG.setChecked(true);
        Riso[1].setValue(1);
        RisoAltro.setText("1.33");
    }

    forms::Frame Risoluzione{this, nullptr, "Risoluzione"};
    forms::Button ChiudiRisoluzione{this, &Risoluzione, "ChiudiRisoluzione"};
    forms::TextBox RisoAltro{this, &Risoluzione, "RisoAltro"};
    forms::ControlArray<forms::CheckBox> Riso{this, "Riso", 7,
                                              [this](int) { return &Risoluzione; }};
    forms::TextBox BarSu{this, nullptr, "BarSu"};
    forms::TextBox BarDx{this, nullptr, "BarDx"};
    forms::Frame FrameShow{this, nullptr, "FrameShow"};
    forms::ComboBox Pausa{this, nullptr, "Pausa"};
    forms::Frame FraBot{this, nullptr, "FraBot"};
    forms::TextBox BarGiu{this, nullptr, "BarGiu"};
    browserview::BrowserView WebBrwT{this, "WebBrwT"};
    forms::TextBox ThumbsList{this, nullptr, "ThumbsList"};
    forms::Label labelShow{this, nullptr, "labelShow"};
    forms::ControlArray<forms::Label> Slab{this, "Slab", 8,
                                           [](int) -> forms::Control* { return nullptr; }};
    forms::Timer TempoSlide{this, "TempoSlide"};
    browserview::BrowserView WebBrwI{this, "WebBrwI"};
    forms::TextBox Tastiera{this, nullptr, "Tastiera"};
    forms::ComboBox DoveShow{this, nullptr, "DoveShow"};

    forms::MenuItem menuFile{this, nullptr, "menuFile", "File"};
    forms::MenuItem menuFileScegli{this, &menuFile, "menuFileScegli", "Scegli"};
    forms::MenuItem menuView{this, nullptr, "menuView", "Visualizza"};
    forms::MenuItem menuThumb{this, &menuView, "menuThumb", "Mostra Anteprime"};
    forms::MenuItem menuSlShow{this, nullptr, "menuSlShow", "Slideshow"};
    forms::MenuItem menuFit{this, &menuSlShow, "menuFit", "Tutto Schermo"};
    forms::MenuItem menuFitG{this, &menuSlShow, "menuFitG", "Riduci le grandi"};
    forms::MenuItem menuFitP{this, &menuSlShow, "menuFitP", "Ingrandisci le piccole"};
    forms::MenuItem menuStrumenti{this, nullptr, "menuStrumenti", "Strumenti"};
    forms::MenuItem menuNobin{this, &menuStrumenti, "menuNobin", "Cancella subito"};
    forms::MenuItem menuBin{this, &menuStrumenti, "menuBin", "Metti nel Cestino"};
    forms::MenuItem menuGemelli{this, &menuStrumenti, "menuGemelli", "Anche i file RAW gemelli"};
    forms::MenuItem menuAnnulla{this, &menuStrumenti, "menuAnnulla", "Annulla ultima eliminazione"};
    forms::MenuItem menuHelp{this, nullptr, "menuHelp", "?"};
    forms::MenuItem menuHelpRegole{this, &menuHelp, "menuHelpRegole", "Istruzioni"};
};

// Records what the subsystems set off above themselves, in order.
class EventRecorder : public quadrivo::ShowListEvents, public quadrivo::SlideshowEvents {
  public:
    void loadStarting() override { calls.push_back("loadStarting"); }
    void picturesAdded(std::size_t prefixLength) override {
        calls.push_back("picturesAdded");
        namesAfter = prefixLength;
    }
    void stepOntoChosen() override { calls.push_back("stepOntoChosen"); }
    void pauseShow() override { calls.push_back("pauseShow"); }
    void namesLoaded() override { calls.push_back("namesLoaded"); }
    void entriesChanged() override { calls.push_back("entriesChanged"); }
    void hideStrip() override { calls.push_back("hideStrip"); }
    void discarding() override { calls.push_back("discarding"); }
    void positionChanged() override { calls.push_back("positionChanged"); }
    void pauseToggled() override { calls.push_back("pauseToggled"); }

    std::vector<std::string> calls;
    std::size_t namesAfter = 0;  // where the bare names begin in the entries
};

// Stands for the window's layout and records what was asked of it. Of the places it
// sets only the strip's visibility, which the strip's own behaviour needs (it gives the
// shown strip the focus); the places themselves are the window's, tested on the whole
// program.
class LayoutRecorder : public quadrivo::WindowLayout {
  public:
    explicit LayoutRecorder(ControlsWindow& w) : w_(w) {}
    void placeViews() override {
        calls.push_back("placeViews");
        w_.WebBrwT.setVisible(w_.menuThumb.checked());
    }
    void enterFullScreen(const std::function<void()>& whileHidden) override {
        calls.push_back("enterFullScreen");
        whileHidden();
    }
    void leaveFullScreen(const std::function<void()>& whileHidden) override {
        calls.push_back("leaveFullScreen");
        whileHidden();
    }

    std::vector<std::string> calls;

  private:
    ControlsWindow& w_;
};

// The controls window on the doubles, in a temporary folder that is also the current
// directory; the subsystem under test is built by the fixture deriving from this one.
class SubsystemTest : public ::testing::Test {
  protected:
    SubsystemTest() {
        std::filesystem::current_path(dir.path());
        tp.windows.attach(w);
    }
    ~SubsystemTest() override { tp.windows.detach(w); }

    FakeBrowserEngine& imageView() { return tp.windows.engine(w.WebBrwI); }
    FakeBrowserEngine& thumbView() { return tp.windows.engine(w.WebBrwT); }

    quadrivo::ShowList::Controls showListControls() {
        return {w,          w.DoveShow,   w.labelShow,     w.Slab,    w.Tastiera, w.menuFileScegli,
                w.menuView, w.menuSlShow, w.menuStrumenti, w.WebBrwI, w.WebBrwT};
    }

    quadrivo::Slideshow::Controls slideshowControls() {
        return {w.DoveShow, w.labelShow,      w.Slab,  w.TempoSlide,
                w.WebBrwI,  w.menuHelpRegole, w.Pausa, w.Tastiera};
    }

    quadrivo::ThumbStrip::Controls thumbStripControls() {
        return {w.DoveShow,      w.ThumbsList, w.menuThumb, w.menuView,    w.menuSlShow,
                w.menuStrumenti, w.WebBrwT,    w.WebBrwI,   w.Risoluzione, w.labelShow};
    }

    quadrivo::ImageViewControls imageViewControls() {
        return {w.WebBrwI,    w.Tastiera,    w.BarGiu,   w.DoveShow,      w.Slab,
                w.TempoSlide, w.Risoluzione, w.Riso,     w.RisoAltro,     w.ChiudiRisoluzione,
                w.menuFit,    w.menuFitG,    w.menuFitP, w.menuHelpRegole};
    }

    TempDir dir;
    TestPlatform tp;
    ControlsWindow w;
    EventRecorder events;
    LayoutRecorder layout{w};
};

}  // namespace testing_support
