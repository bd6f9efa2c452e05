#pragma once

#include <functional>
#include <optional>
#include <string>

#include "browserview/browser_view.h"
#include "forms/control_array.h"
#include "forms/controls.h"
#include "forms/numeric.h"
#include "forms/program_title.h"
#include "forms/window.h"
#include "help/help.h"
#include "imageview/image_view.h"
#include "imageview/window_layout.h"
#include "keyboard/keyboard.h"
#include "platform/platform.h"
#include "setaside/form2.h"
#include "setaside/set_aside.h"
#include "showlist/show_list.h"
#include "slideshow/slideshow.h"
#include "thumbnails/thumb_strip.h"

namespace quadrivo {

// The main window: the controls and the menu tree, the start-up and the layout, and the
// handlers, each routing to the subsystem that holds the behaviour and its state.
class Form1 : public forms::Window,
              private ShowListEvents,
              private SlideshowEvents,
              private HelpHost,
              private KeyCommands,
              private WindowLayout {
    // First, so that the subsystems below are built on it.
    platform::Platform& platform_;

  public:
    explicit Form1(platform::Platform& platform);
    ~Form1() override;

    // Builds the window with the toolkit, runs Form_Load and shows it. With a file, then
    // behaves as if that file had been chosen in the open-file dialog with the first type.
    void start(const std::optional<std::string>& file = std::nullopt);

    // ---- controls, in the order of the design (earlier ones lie above later ones)
    forms::Frame Risoluzione{this, nullptr, "Risoluzione"};
    forms::Button ChiudiRisoluzione{this, &Risoluzione, "ChiudiRisoluzione"};
    forms::TextBox RisoAltro{this, &Risoluzione, "RisoAltro"};
    forms::ControlArray<forms::CheckBox> Riso{this, "Riso", 7,
                                              [this](int) { return &Risoluzione; }};
    forms::Line Line1{this, &Risoluzione, "Line1"};
    forms::Label Label2{this, &Risoluzione, "Label2"};
    forms::Label Label1{this, &Risoluzione, "Label1"};
    forms::TextBox BarSu{this, nullptr, "BarSu"};
    browserview::BrowserView WebBrwT{this, "WebBrwT"};
    forms::TextBox ThumbsList{this, nullptr, "ThumbsList"};
    forms::Frame FrameShow{this, nullptr, "FrameShow"};
    forms::Label labelShow{this, &FrameShow, "labelShow"};
    forms::TextBox BarDx{this, nullptr, "BarDx"};
    forms::TextBox Info{this, nullptr, "Info"};
    forms::ComboBox Pausa{this, nullptr, "Pausa"};
    forms::Frame FraBot{this, nullptr, "FraBot"};
    // Slab(0) and Slab(5) lie on the window, the others in the status bar.
    forms::ControlArray<forms::Label> Slab{this, "Slab", 8, [this](int i) -> forms::Control* {
                                               return (i == 0 || i == 5) ? nullptr : &FraBot;
                                           }};
    forms::TextBox BarGiu{this, nullptr, "BarGiu"};
    forms::Timer TempoSlide{this, "TempoSlide"};
    browserview::BrowserView WebBrwI{this, "WebBrwI"};
    forms::TextBox Tastiera{this, nullptr, "Tastiera"};
    forms::ComboBox DoveShow{this, nullptr, "DoveShow"};

    // ---- menus
    forms::MenuItem menuFile{this, nullptr, "menuFile", "File"};
    forms::MenuItem menuFileScegli{this, &menuFile, "menuFileScegli",
                                   "Scegli e carica File immagine"};
    forms::MenuItem menuFileAnnulla{this, &menuFile, "menuFileAnnulla",
                                    "Annulla File immagine caricati"};
    forms::MenuItem sep1{this, &menuFile, "sep1", "-"};
    forms::MenuItem menuFileChiudi{this, &menuFile, "menuFileChiudi", "Chiudi"};
    forms::MenuItem menuView{this, nullptr, "menuView", "Visualizza"};
    forms::MenuItem menuThumb{this, &menuView, "menuThumb", "Mostra Anteprime", "F2"};
    forms::MenuItem menuSPiu{this, &menuView, "menuSPiu",
                             "Ingrandisci" + std::string(43, ' ') + "+ "};
    forms::MenuItem menuSMeno{this, &menuView, "menuSMeno", "Riduci" + std::string(51, ' ') + "-"};
    forms::MenuItem menuSNormale{this, &menuView, "menuSNormale",
                                 "Dimensioni originali" + std::string(31, ' ') + "0"};
    forms::MenuItem menuSlShow{this, nullptr, "menuSlShow", "Slideshow"};
    forms::MenuItem menuSAvanti{this, &menuSlShow, "menuSAvanti",
                                "Avanti" + std::string(24, ' ') + "Invio"};
    forms::MenuItem menuSIndietro{this, &menuSlShow, "menuSIndietro",
                                  "Indietro" + std::string(21, ' ') + "<---"};
    forms::MenuItem menuSPausa{this, &menuSlShow, "menuSPausa",
                               "Pausa on/off" + std::string(14, ' ') + "clic su immagine "};
    forms::MenuItem sep2{this, &menuSlShow, "sep2", "-"};
    forms::MenuItem menuFit{this, &menuSlShow, "menuFit",
                            "Tutto Schermo" + std::string(12, ' ') + "ESC"};
    forms::MenuItem menuFitG{this, &menuSlShow, "menuFitG", "     Riduci le grandi"};
    forms::MenuItem menuFitP{this, &menuSlShow, "menuFitP", "     Ingrandisci le piccole"};
    forms::MenuItem menuStrumenti{this, nullptr, "menuStrumenti", "Strumenti"};
    forms::MenuItem menuGestAcc{this, &menuStrumenti, "menuGestAcc", "Gestione Accantonamenti ",
                                "F3"};
    forms::MenuItem sep3{this, &menuStrumenti, "sep3", "-"};
    forms::MenuItem menuGestCanc{this, &menuStrumenti, "menuGestCanc",
                                 "Regole per le Cancellazioni..."};
    forms::MenuItem menuNobin{this, &menuGestCanc, "menuNobin", "Cancella subito"};
    forms::MenuItem menuBin{this, &menuGestCanc, "menuBin", "Metti nel Cestino"};
    forms::MenuItem sep4{this, &menuStrumenti, "sep4", "-"};
    forms::MenuItem menuRisoluzione{this, &menuStrumenti, "menuRisoluzione",
                                    "Correzione rapporto L/A "};
    forms::MenuItem sep5{this, &menuStrumenti, "sep5", "-"};
    forms::MenuItem menuGemelli{this, &menuStrumenti, "menuGemelli", "Anche i file RAW gemelli"};
    forms::MenuItem menuAnnulla{this, &menuStrumenti, "menuAnnulla", "Annulla ultima eliminazione"};
    forms::MenuItem menuHelp{this, nullptr, "menuHelp", "?"};
    forms::MenuItem menuHelpRegole{this, &menuHelp, "menuHelpRegole", "Istruzioni generali", "F1"};
    forms::MenuItem menuHelpAcc{this, &menuHelp, "menuHelpAcc", "Acceleratori"};

    // The image view's document, taken at start-up.
    browserview::Document* HDocBrwI = nullptr;

    // ---- the screen and the room the picture has in the window
    forms::Int16 ScreenH, ScreenW;
    forms::Int16 AvailH, AvailW;

    // ---- the subsystems, lowest first. Each is built on the controls it drives, the
    // platform, and the subsystems below it; what it sets off above itself comes back
    // here through its events.
    ShowList showList{{*this, DoveShow, labelShow, Slab, Tastiera, menuFileScegli, menuView,
                       menuSlShow, menuStrumenti, WebBrwI, WebBrwT},
                      platform_,
                      *this};
    ImageView imageView{{WebBrwI, Tastiera, BarGiu, DoveShow, Slab, TempoSlide, Risoluzione, Riso,
                         RisoAltro, ChiudiRisoluzione, menuFit, menuFitG, menuFitP, menuHelpRegole},
                        {thumbStrip.ThumbsH, AvailH, AvailW, showList.FolderPath},
                        platform_,
                        *this,
                        {[this] { slideshow.pause(); }}};
    Slideshow slideshow{
        {DoveShow, labelShow, Slab, TempoSlide, WebBrwI, menuHelpRegole, Pausa, Tastiera},
        showList,
        *this};
    ThumbStrip thumbStrip{{DoveShow, ThumbsList, menuThumb, menuView, menuSlShow, menuStrumenti,
                           WebBrwT, WebBrwI, Risoluzione, labelShow},
                          showList,
                          slideshow,
                          *this,
                          platform_.events};
    SetAside setAside{platform_,
                      {*this, DoveShow, TempoSlide, WebBrwI, menuBin, menuNobin, WebBrwT,
                       menuGemelli, menuAnnulla},
                      showList,
                      slideshow,
                      thumbStrip};
    Keyboard keyboard{*this, menuHelpRegole, Tastiera, platform_.messages, *this};
    Help help{{menuFile, menuView, menuSlShow, menuStrumenti, menuHelpRegole, menuThumb, TempoSlide,
               Info},
              *this};

    // ---- main window
    void Form_Load();
    void Form_Resize();

    // ---- handlers
    void menuFileScegli_Click() { showList.menuFileScegli_Click(); }
    void menuFileAnnulla_Click() {
        showList.menuFileAnnulla_Click();
        hintUpcoming();
    }
    void menuSAvanti_Click() { slideshow.menuSAvanti_Click(); }
    void menuSIndietro_Click() { slideshow.menuSIndietro_Click(); }
    void DoveShow_Click() { slideshow.DoveShow_Click(); }
    void menuThumb_Click() { thumbStrip.menuThumb_Click(); }
    void menuHelpRegole_Click() { help.menuHelpRegole_Click(); }
    void WebBrwI_DocumentComplete(const std::string& url) {
        imageView.WebBrwI_DocumentComplete(url);
    }
    void menuSPiu_Click() { imageView.menuSPiu_Click(); }
    void menuSMeno_Click() { imageView.menuSMeno_Click(); }
    void menuSNormale_Click() { imageView.menuSNormale_Click(); }
    // The wheel turned with Ctrl over the picture: each notch is a press of + or -.
    void WebBrwI_Zoom(int Steps);
    void menuFit_Click() { imageView.menuFit_Click(); }
    void menuFitG_Click() { imageView.menuFitG_Click(); }
    void menuFitP_Click() { imageView.menuFitP_Click(); }
    void menuRisoluzione_Click() { imageView.menuRisoluzione_Click(); }
    void Riso_Click(int Index) { imageView.Riso_Click(Index); }
    void RisoAltro_KeyDown(int KeyCode, int Shift) { imageView.RisoAltro_KeyDown(KeyCode, Shift); }
    void ChiudiRisoluzione_Click() { imageView.ChiudiRisoluzione_Click(); }
    void TempoSlide_Timer() { slideshow.TempoSlide_Timer(); }
    void Pausa_Click() { slideshow.Pausa_Click(); }
    void menuSPausa_Click() { slideshow.menuSPausa_Click(); }
    bool HDocBrwI_onclick() { return slideshow.HDocBrwI_onclick(); }
    void WebBrwT_DocumentComplete() { thumbStrip.WebBrwT_DocumentComplete(); }
    bool HDocBrwT_onclick() {
        const bool answer = thumbStrip.HDocBrwT_onclick();
        hintUpcoming();
        return answer;
    }
    void menuBin_Click() { setAside.menuBin_Click(); }
    void menuNobin_Click() { setAside.menuNobin_Click(); }
    void menuGemelli_Click() { setAside.menuGemelli_Click(); }
    void menuAnnulla_Click() { setAside.menuAnnulla_Click(); }
    void Form_KeyDown(int KeyCode, int Shift) { keyboard.Form_KeyDown(KeyCode, Shift); }
    void menuHelpAcc_Click() { keyboard.menuHelpAcc_Click(); }
    void menuGestAcc_Click() { setAside.menuGestAcc_Click(); }
    void menuGestAccRitorno() { setAside.menuGestAccRitorno(); }
    void Form_Unload(std::int16_t& Cancel) { setAside.Form_Unload(Cancel); }
    void menuFileChiudi_Click() { setAside.menuFileChiudi_Click(); }

    // The folder of a picture named on the command line, as if chosen in the dialog.
    void openFromCommandLine(const std::string& file) { showList.openFromCommandLine(file); }
    void openFolderFromCommandLine(const std::string& folder) {
        showList.openFolderFromCommandLine(folder);
    }

    // The manager window, created hidden on first use.
    Form2& form2() { return setAside.form2(); }
    bool hasForm2() const { return setAside.hasForm2(); }

    platform::Platform& platform() { return platform_; }

  private:
    // ---- what the subsystems set off in one another
    void loadStarting() override { setAside.clearLists(); }
    void picturesAdded(std::size_t prefixLength) override { setAside.namesOfShow(prefixLength); }
    void stepOntoChosen() override { slideshow.menuSAvanti_Click(); }
    void pauseShow() override { slideshow.pause(); }
    void namesLoaded() override { setAside.showTotals(); }
    void entriesChanged() override { thumbStrip.pageChanged(); }
    void hideStrip() override { thumbStrip.hide(); }
    void discarding() override { thumbStrip.keepPage(); }
    void positionChanged() override {
        thumbStrip.followIfShown();
        hintUpcoming();
    }
    void pauseToggled() override { imageView.writeStatusLine(imageView.fitRatioForStatus()); }
    void toggleThumbStrip() override { thumbStrip.menuThumb_Click(); }
    // Asked only of a running show, which the pause toggle pauses.
    void togglePause() override { slideshow.menuSPausa_Click(); }
    bool imageShown() const override { return showList.ShowAtt() > 0; }
    browserview::Document& imageDocument() override;
    // The commands of the keys.
    void stepForward() override { menuSAvanti_Click(); }
    void stepBack() override { menuSIndietro_Click(); }
    void toggleFullScreen() override { menuFit_Click(); }
    void originalSize() override { menuSNormale_Click(); }
    void zoomIn() override { menuSPiu_Click(); }
    void zoomOut() override { menuSMeno_Click(); }
    void sposta(int keyCode) override {
        setAside.sposta(keyCode);
        // The picture that left the show is no longer one of the next.
        hintUpcoming();
    }
    void rebuildThumbsPage() override { thumbStrip.BuildThumbsPage(); }
    void setThumbsRescroll(bool on) override { thumbStrip.ThumbsRescroll = on; }
    void reloadThumbStrip() override { thumbStrip.reload(); }
    void writeThumbsPage() override { thumbStrip.writePage(); }
    void findCurrentThumb() override { thumbStrip.findCurrent(); }

    // ---- the layout of the window, in both modes
    void placeViews() override;
    void enterFullScreen(const std::function<void()>& whileHidden) override;
    void leaveFullScreen(const std::function<void()>& whileHidden) override;

    // Tells the image view which pictures come next, so they are ready before they are
    // asked for.
    void hintUpcoming() { imageView.prefetch(slideshow.upcoming(kPicturesAhead)); }
    static constexpr int kPicturesAhead = 8;

    void wireHandlers();
    void designProperties();
};

}  // namespace quadrivo
