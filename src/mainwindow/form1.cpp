#include "mainwindow/form1.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "forms/failure.h"

namespace quadrivo {

namespace {
constexpr forms::Color kLightGreen = 0x00C0FFC0;
constexpr forms::Color kSystemColor10 = 0x8000000A;
constexpr forms::Color kMenuColor = 0x80000004;
constexpr forms::Color kButtonFace = 0x8000000F;
constexpr forms::Color kBlue = 0x00FF0000;
constexpr forms::Color kRed = 0x000000FF;
constexpr forms::Color kDarkBlue = 0x00C00000;
constexpr forms::Color kGreen = 0x0000FF00;
const forms::Font kBold825{"", 8.25, true};
}  // namespace

Form1::Form1(platform::Platform& platform) : forms::Window("Form1"), platform_(platform) {
    designProperties();
    wireHandlers();
    platform_.scheduler.attach(TempoSlide);
}

Form1::~Form1() {
    // The toolkit lets go of the windows and the timer while their controls still exist.
    setAside.release();
    platform_.scheduler.detach(TempoSlide);
    platform_.windows.detach(*this);
}

void Form1::designProperties() {
    setCaption("  " + kProgramTitle);
    setKeyPreview(true);
    setVisible(false);
    setGeometry(0, 0, 638 * forms::kTwipsPerPixel, 405 * forms::kTwipsPerPixel);

    Risoluzione.setGeometry(248, 96, 137, 289);
    Risoluzione.setVisible(false);
    Risoluzione.setBorder(false);
    Risoluzione.setBackColor(kLightGreen);
    ChiudiRisoluzione.setGeometry(40, 248, 49, 25);
    ChiudiRisoluzione.setCaption("OK");
    RisoAltro.setGeometry(16, 216, 49, 19);
    RisoAltro.setText("1.");
    static const char* const kRisoCaptions[] = {"  L/A=  1.25", "  L/A=  1.33", "  L/A=  1.42",
                                                "  L/A=  1.60", "  L/A=  1.67", "  L/A=  1.77",
                                                "  L/A=  1.78"};
    for (int i = 0; i < 7; ++i) {
        Riso[i].setGeometry(16, 40 + 24 * i, 105, 17);
        Riso[i].setCaption(kRisoCaptions[i]);
        Riso[i].setBackColor(kLightGreen);
    }
    Riso[1].setValue(1);
    Line1.setEnds(8, 32, 128, 32);
    Line1.setGeometry(8, 32, 120, 1);
    Label2.setGeometry(72, 216, 49, 17);
    Label2.setCaption("Altro");
    Label1.setGeometry(0, 8, 137, 25);
    Label1.setCaption("Cambio Rapporto");
    Label1.setAlignment(forms::Alignment::Center);
    Label1.setFont({"", 9.75, true});

    BarSu.setGeometry(0, 32, 633, 19);
    BarSu.setVisible(false);
    BarSu.setBackColor(kSystemColor10);

    WebBrwT.setGeometry(0, 40, 105, 345);
    WebBrwT.setVisible(false);

    ThumbsList.setGeometry(16, 104, 561, 105);
    ThumbsList.setVisible(false);
    ThumbsList.setMultiLine(true);
    ThumbsList.setVerticalScrollBar(true);

    FrameShow.setGeometry(72, 8, 521, 18);
    FrameShow.setBorder(false);
    labelShow.setGeometry(8, 0, 43, 13);
    labelShow.setCaption("aaaaaa");
    labelShow.setForeColor(kBlue);
    labelShow.setTransparent(true);
    labelShow.setAutoSize(true);
    labelShow.setFont(kBold825);

    BarDx.setGeometry(616, 0, 17, 405);
    BarDx.setVisible(false);
    BarDx.setBorder(false);
    BarDx.setBackColor(kDarkBlue);
    BarDx.setForeColor(kGreen);

    Info.setGeometry(0, 88, 609, 297);
    Info.setEnabled(false);
    Info.setMultiLine(true);
    Info.setVerticalScrollBar(true);
    Info.setFont({"", 9.75, false});
    Info.setText(Help::instructionsPage());

    Pausa.setGeometry(280, 384, 49, 21);
    Pausa.setStyle(forms::ComboBox::Style::DropDownList);
    for (int i = 1; i <= 10; ++i) {
        Pausa.addItem(forms::str(i));
    }
    Pausa.setToolTip("Cambia intervallo");

    FraBot.setGeometry(0, 384, 513, 21);
    FraBot.setBorder(false);
    FraBot.setBackColor(kSystemColor10);
    Slab[7].setGeometry(432, 0, 41, 17);
    Slab[6].setGeometry(344, 0, 41, 17);
    Slab[3].setGeometry(136, 0, 41, 17);
    Slab[3].setCaption("Pausa");
    Slab[3].setForeColor(kRed);
    Slab[3].setFont(kBold825);
    Slab[2].setGeometry(72, 0, 41, 17);
    Slab[2].setCaption("Att=0");
    Slab[4].setGeometry(216, 0, 57, 25);
    Slab[4].setCaption("Intervallo=");
    Slab[1].setGeometry(8, 0, 41, 17);
    Slab[1].setCaption("Tot=0");
    Slab[0].setGeometry(8, 384, 10, 17);
    Slab[0].setForeColor(kRed);
    Slab[0].setFont(kBold825);
    Slab[5].setGeometry(8, 13, 81, 17);
    Slab[5].setCaption("Cartella/File:");
    // These two come last in the design, below the views: in full-screen mode the image
    // view covers the path box's caption.
    placeBelowAll(Slab[0]);
    placeBelowAll(Slab[5]);
    for (std::size_t i = 0; i < Slab.size(); ++i) {
        Slab[i].setTransparent(i != 5);
    }
    // The count and the position grow with their numbers: a folder of thousands of
    // pictures would otherwise read "Tot=200" in a label sized for three digits.
    Slab[1].setAutoSize(true);
    Slab[2].setAutoSize(true);

    BarGiu.setGeometry(8, 392, 609, 13);
    BarGiu.setVisible(false);
    BarGiu.setBorder(false);
    BarGiu.setBackColor(kDarkBlue);
    BarGiu.setForeColor(kGreen);
    BarGiu.setText("Immagine");

    TempoSlide.setInterval(5000);

    WebBrwI.setGeometry(8, 40, 609, 345);
    // A picture larger than the view is dragged into view; the strip's presses stay clicks.
    WebBrwI.setPansByDrag(true);

    Tastiera.setGeometry(16, 104, 17, 13);
    Tastiera.setBorder(false);
    Tastiera.setBackColor(kMenuColor);
    Tastiera.setForeColor(kRed);
    Tastiera.setFont({"Small Fonts", 3.75, false});

    DoveShow.setGeometry(72, 8, 553, 21);
    DoveShow.setSorted(true);
    DoveShow.setBackColor(kButtonFace);
    DoveShow.setForeColor(kBlue);
    DoveShow.setFont(kBold825);

    menuFitG.setChecked(true);
    menuBin.setChecked(true);
}

void Form1::wireHandlers() {
    onResize = [this] { Form_Resize(); };
    menuFileScegli.onClick = [this] { menuFileScegli_Click(); };
    menuFileAnnulla.onClick = [this] { menuFileAnnulla_Click(); };
    menuSAvanti.onClick = [this] { menuSAvanti_Click(); };
    menuSIndietro.onClick = [this] { menuSIndietro_Click(); };
    menuThumb.onClick = [this] { menuThumb_Click(); };
    menuHelpRegole.onClick = [this] { menuHelpRegole_Click(); };
    DoveShow.onClick = [this] { DoveShow_Click(); };
    WebBrwI.onDocumentComplete = [this](const std::string& url) { WebBrwI_DocumentComplete(url); };
    menuSPiu.onClick = [this] { menuSPiu_Click(); };
    menuSMeno.onClick = [this] { menuSMeno_Click(); };
    menuSNormale.onClick = [this] { menuSNormale_Click(); };
    WebBrwI.onZoom = [this](int steps) { WebBrwI_Zoom(steps); };
    menuFit.onClick = [this] { menuFit_Click(); };
    menuFitG.onClick = [this] { menuFitG_Click(); };
    menuFitP.onClick = [this] { menuFitP_Click(); };
    menuRisoluzione.onClick = [this] { menuRisoluzione_Click(); };
    for (int i = 0; i < 7; ++i) {
        Riso[i].onClick = [this, i] { Riso_Click(i); };
    }
    RisoAltro.onKeyDown = [this](int keyCode, int shift) { RisoAltro_KeyDown(keyCode, shift); };
    ChiudiRisoluzione.onClick = [this] { ChiudiRisoluzione_Click(); };
    TempoSlide.onTimer = [this] { TempoSlide_Timer(); };
    Pausa.onClick = [this] { Pausa_Click(); };
    menuSPausa.onClick = [this] { menuSPausa_Click(); };
    WebBrwT.onDocumentComplete = [this](const std::string&) { WebBrwT_DocumentComplete(); };
    menuBin.onClick = [this] { menuBin_Click(); };
    menuNobin.onClick = [this] { menuNobin_Click(); };
    menuGemelli.onClick = [this] { menuGemelli_Click(); };
    menuAnnulla.onClick = [this] { menuAnnulla_Click(); };
    onKeyDown = [this](int keyCode, int shift) { Form_KeyDown(keyCode, shift); };
    menuHelpAcc.onClick = [this] { menuHelpAcc_Click(); };
    menuGestAcc.onClick = [this] { menuGestAcc_Click(); };
    menuFileChiudi.onClick = [this] { menuFileChiudi_Click(); };
    onUnload = [this](std::int16_t& Cancel) { Form_Unload(Cancel); };
}

void Form1::start(const std::optional<std::string>& file) {
    platform_.windows.attach(*this);
    Form_Load();
    setVisible(true);
    // Keys go to the window's key handler from the first moment, not to whichever
    // control the toolkit would focus first.
    Tastiera.setFocus();
    if (file) {
        openFromCommandLine(*file);
    }
}

void Form1::WebBrwI_Zoom(int Steps) {
    for (int i = 0; i < std::abs(Steps); ++i) {
        forms::resumeNext([&] { Steps > 0 ? menuSPiu_Click() : menuSMeno_Click(); });
    }
}

browserview::Document& Form1::imageDocument() {
    if (HDocBrwI == nullptr) {
        throw forms::Failure("the image view has no document yet");
    }
    return *HDocBrwI;
}

void Form1::Form_Load() {
    setGeometry(0, 0, width(), height());

    DoveShow.setText(platform_.files.currentDirectory());
    Slab[3].setCaption("");
    labelShow.setCaption(DoveShow.text());

    {
        // The start interval is no pick of the user's: it must not start the show.
        auto pick = std::exchange(Pausa.onClick, nullptr);
        Pausa.setText("10");
        Pausa.onClick = std::move(pick);
    }
    TempoSlide.setInterval(forms::toInt32(std::stod(Pausa.text()) * 1000.0));

    Info.setVisible(false);

    // Paths here are POSIX: the separator is "/" from the start.
    showList.PathSep = "/";

    // A screen of more than 32767 twips (2184 pixels) does not fit the 16-bit fields;
    // it is held as the largest size they take.
    ScreenH = std::min(platform_.screen.heightTwips(), 32767);
    ScreenW = std::min(platform_.screen.widthTwips(), 32767);

    setWindowState(forms::WindowState::Maximized);

    WebBrwI.setLeft(4);
    WebBrwI.setTop(40);
    WebBrwT.setVisible(false);
    WebBrwT.setLeft(4);
    WebBrwT.setTop(40);

    WebBrwI.setHeight(innerHeight() - 60);
    WebBrwI.setWidth(innerWidth() - 8);

    AvailH = innerHeight() - 70;
    AvailW = innerWidth() - 50;

    WebBrwI.Navigate2("about:blank");
    WebBrwT.Navigate2("about:blank");

    HDocBrwI = &WebBrwI.GetDocument();
    HDocBrwI->onclick = [this] { return HDocBrwI_onclick(); };
    thumbStrip.HDocBrwT = &WebBrwT.GetDocument();
    thumbStrip.HDocBrwT->onclick = [this] { return HDocBrwT_onclick(); };

    menuView.setEnabled(false);
    menuSlShow.setEnabled(false);
    menuStrumenti.setEnabled(false);

    imageView.RatioFactor = 1.0;
    Riso[1].setValue(1);
    RisoAltro.setText("1.33");
}

void Form1::Form_Resize() {
    if (windowState() == forms::WindowState::Minimized) {
        return;
    }
    const int SW = innerWidth();
    const int SH = innerHeight();
    if (SW <= 133) {
        return;
    }

    DoveShow.setWidth(SW - 76);
    FrameShow.setGeometry(DoveShow.left() + 2, DoveShow.top() + 2, DoveShow.width() - 22,
                          FrameShow.height());
    // The path label takes the path box's left and top as numbers, in the units of its
    // frame, which measures its contents in twips: it lands a few pixels into the edit
    // area. Taken as pixels, the label would start 72 pixels in and lose its lower half.
    labelShow.setLeft(forms::toInt32(DoveShow.left() / static_cast<double>(forms::kTwipsPerPixel)));
    labelShow.setTop(forms::toInt32(DoveShow.top() / static_cast<double>(forms::kTwipsPerPixel)));

    if (menuFit.checked()) {
        WebBrwT.setVisible(false);
        WebBrwI.setGeometry(0, 0, SW + 10, SH);
    } else {
        placeViews();
        WebBrwI.setHeight(SH - 60);
        WebBrwT.setHeight(WebBrwI.height());
    }

    Pausa.setTop(SH - 20);
    FraBot.setTop(SH - 18);
    FraBot.setWidth(SW);

    BarDx.setGeometry(SW - 18, 0, 18, SH);
    BarGiu.setLeft(1);
    BarGiu.setHeight(18);
    // Its last line of pixels is the window's last: the bar is shown only in full-screen
    // mode, where the window is the screen, and a line below it would cut the text.
    BarGiu.setTop(SH - BarGiu.height());
    BarGiu.setWidth(FraBot.width());

    AvailH = SH - 70;
    AvailW = SW - 50;
    thumbStrip.ThumbsH = WebBrwT.height();
    // The fit and the padding of the next pictures follow the window's size.
    imageView.reaimPrefetch();
}

void Form1::placeViews() {
    const int SW = innerWidth();
    if (menuThumb.checked()) {
        WebBrwT.setVisible(true);
        WebBrwI.setLeft(WebBrwT.width() + 4);
        WebBrwI.setWidth((SW - 8) - WebBrwT.width());
        thumbStrip.stripShown();
    } else {
        WebBrwT.setVisible(false);
        WebBrwI.setLeft(4);
        WebBrwI.setWidth(SW - 8);
    }
}

// The window manager's full-screen state gives a window without decorations that covers
// the screen; inside it the program lays out the mode's bars and the view itself.
void Form1::enterFullScreen(const std::function<void()>& whileHidden) {
    setVisible(false);

    BarSu.setVisible(true);
    BarSu.setTop(Slab[5].top() - 14);
    for (forms::MenuItem* menu : {&menuFile, &menuView, &menuSlShow, &menuStrumenti, &menuHelp}) {
        menu->setVisible(false);
    }
    FrameShow.setVisible(false);
    WebBrwT.setVisible(false);

    // Hidden, the window takes its full-screen size at once, and the layout of the mode
    // runs before the rest of this reads it.
    setWindowState(forms::WindowState::FullScreen);
    BarSu.setWidth(innerWidth());

    WebBrwI.setTop(17);
    WebBrwI.setLeft(0);
    Risoluzione.setTop(WebBrwI.top() + 2);
    Risoluzione.setLeft(WebBrwI.left() + 2);

    WebBrwI.setHeight(innerHeight());
    WebBrwI.setWidth(innerWidth() + 10);

    BarGiu.setVisible(true);
    BarDx.setVisible(true);
    FraBot.setVisible(false);
    Pausa.setVisible(false);

    whileHidden();

    setVisible(true);
}

void Form1::leaveFullScreen(const std::function<void()>& whileHidden) {
    // Hidden first, so the maximised size and its layout are there at once.
    setVisible(false);
    setGeometry(0, 0, width(), height());
    setWindowState(forms::WindowState::Maximized);
    WebBrwI.setTop(40);
    placeViews();
    WebBrwI.setHeight(innerHeight() - 60);

    FrameShow.setVisible(true);
    for (forms::MenuItem* menu : {&menuFile, &menuView, &menuSlShow, &menuStrumenti, &menuHelp}) {
        menu->setVisible(true);
    }

    WebBrwT.setGeometry(4, 40, WebBrwT.width(), WebBrwI.height());

    BarSu.setVisible(false);
    BarGiu.setVisible(false);
    BarDx.setVisible(false);
    FraBot.setVisible(true);
    Pausa.setVisible(true);

    Risoluzione.setTop(WebBrwI.top() + 2);
    Risoluzione.setLeft(WebBrwI.left() + 2);

    whileHidden();

    setVisible(true);
}

}  // namespace quadrivo
