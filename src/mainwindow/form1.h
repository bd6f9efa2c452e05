#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "browserview/browser_view.h"
#include "forms/control_array.h"
#include "forms/controls.h"
#include "forms/numeric.h"
#include "forms/window.h"
#include "platform/platform.h"

namespace quadrivo {

class Form2;

// The program's name, as message boxes carry it in their title.
inline const std::string kProgramTitle = "Quadrivo";

// The main window: every control the show works on, the menu tree, and the state of the
// run. Its handlers are defined in the folder of the subsystem they belong to.
class Form1 : public forms::Window {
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
    forms::MenuItem menuHelp{this, nullptr, "menuHelp", "?"};
    forms::MenuItem menuHelpRegole{this, &menuHelp, "menuHelpRegole", "Istruzioni generali", "F1"};
    forms::MenuItem menuHelpAcc{this, &menuHelp, "menuHelpAcc", "Acceleratori"};

    // The documents of the two views, taken at start-up.
    browserview::Document* HDocBrwI = nullptr;
    browserview::Document* HDocBrwT = nullptr;

    // ---- state of the run. The show's counters hold any count a folder can give.
    std::int64_t ShowTot = 0;
    std::int64_t ShowAtt = 0;
    std::string FolderPath;
    std::string PathSep;
    std::string FilePattern;
    std::string TargetPath;
    std::string DirEntry;
    std::string LastFolder;
    std::string ChosenFile;
    forms::Int16 FilterIndex;
    forms::Int16 ScreenH, ScreenW;
    forms::Int16 AvailH, AvailW;
    forms::Int16 ThumbsH;
    double RatioFactor = 0.0;

    // ---- main window
    void Form_Load();
    void Form_Resize();

    // ---- show list and folder loading
    void LoadFolder();
    void AddIfImage();
    void BuildThumbsPage();

    // ---- choosing and discarding a folder
    std::string AskImageFile(forms::Window& owner, const std::string& filterText);
    void menuFileScegli_Click();
    void menuFileAnnulla_Click();
    // The folder of a picture named on the command line, as if chosen in the dialog.
    void openFromCommandLine(const std::string& file);

    // ---- stepping
    void menuSAvanti_Click();
    void menuSIndietro_Click();
    void DoveShow_Click();
    // Brings the current image's thumbnail into view; withFocus gives the strip the focus.
    void thumbFollowScroll(browserview::Document& document, bool withFocus);

    // ---- thumbnail strip
    void menuThumb_Click();

    // The manager window, created hidden on first use.
    Form2& form2();
    bool hasForm2() const { return form2_ != nullptr; }

    platform::Platform& platform() { return platform_; }

  private:
    void wireHandlers();
    void designProperties();
    void pause();
    void loadChosenFile();
    void showInvalidImage();
    // Lets window events run during a long loop, at most once per interval.
    void pumpEventsThrottled(std::int64_t& lastPumpMs);

    platform::Platform& platform_;
    std::unique_ptr<Form2> form2_;
    // The dialog's type index is kept from one dialog to the next, as its record is.
    int dialogTypeIndex_ = 0;
};

// The texts of the thumbnail page.
inline const std::string kThumbsHead = "<HTML><HEAD><TITLE>ORNELOT</TITLE></HEAD><BODY>";
inline const std::string kThumbsTail = "</BODY></HTML>";
inline const std::string kEmptyThumbsPage = kThumbsHead + kThumbsTail;

}  // namespace quadrivo
