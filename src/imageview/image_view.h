#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "browserview/browser_view.h"
#include "forms/control_array.h"
#include "forms/controls.h"
#include "forms/numeric.h"
#include "forms/window.h"
#include "imageview/window_layout.h"
#include "platform/platform.h"

namespace quadrivo {

// The controls of the main window that the image view reads and writes. The window
// places them (WindowLayout); the view only writes their contents and the ratio panel.
struct ImageViewControls {
    browserview::BrowserView& WebBrwI;
    forms::TextBox& Tastiera;
    forms::TextBox& BarGiu;
    forms::ComboBox& DoveShow;
    forms::ControlArray<forms::Label>& Slab;
    forms::Timer& TempoSlide;
    forms::Frame& Risoluzione;
    forms::ControlArray<forms::CheckBox>& Riso;
    forms::TextBox& RisoAltro;
    forms::Button& ChiudiRisoluzione;
    forms::MenuItem& menuFit;
    forms::MenuItem& menuFitG;
    forms::MenuItem& menuFitP;
    forms::MenuItem& menuHelpRegole;
};

// Values owned by the window's layout and by the show, read here as they are at the time.
struct ImageViewInputs {
    const forms::Int16& ThumbsH;
    const forms::Int16& AvailH;
    const forms::Int16& AvailW;
    const std::string& FolderPath;
};

// What the image view asks of the rest of the program.
struct ImageViewHooks {
    // Pauses the show: the timer stops and the status bar reads "Pausa".
    std::function<void()> pause;
};

// The scale of the last fit, kept in the precision of the value it was given: the
// whole number 1, a height ratio in single precision or a width ratio in double
// precision. Products with it are formed in that same precision.
class FitScale {
  public:
    enum class Kind { Whole, Single, Double };
    static FitScale one() { return {}; }
    static FitScale heightRatio(float v) { return FitScale(Kind::Single, v); }
    static FitScale widthRatio(double v) { return FitScale(Kind::Double, v); }

    Kind kind() const { return kind_; }
    double value() const { return value_; }
    // n times the scale, formed in the scale's precision.
    double times(std::int32_t n) const;

  private:
    FitScale() = default;
    FitScale(Kind k, double v) : kind_(k), value_(v) {}
    Kind kind_ = Kind::Whole;
    double value_ = 1.0;
};

// The largest size a zoom step or a ratio change may grow a drawn dimension to.
constexpr std::int32_t kMaxGrownSize = 32767;

// The padding prefix for an area of height `area` and a picture drawn `drawn` high:
// one "<br>" per full 50 pixels of the difference, then "<center>".
std::string padHtml(std::int32_t area, std::int32_t drawn);

// The markup that draws the page's picture at a size: the prefix, the picture's tag
// without its closing ">", the size attributes. Fails when there is no tag to draw.
std::string imageMarkup(const std::string& pad, const std::string& imgHtml, std::int32_t width,
                        std::int32_t height);

// A ratio as the status line and the fit labels show it: at least one digit, the
// user's decimal separator, two decimals.
std::string formatRatio(double ratio, const std::string& decimalSeparator);

// A proportion typed in the ratio panel, in hundredths: digits, optionally "." or ","
// and one to three decimals (a third decimal rounds half up). Nothing for any other
// text, for 0, and for more than 327.67.
std::optional<std::int16_t> parseProportion(const std::string& text);

// The page of the current picture: how it is drawn in the image view, its zoom, the fit
// to the screen in full-screen mode, the width correction of the ratio panel, and the
// status line of full-screen mode.
class ImageView {
  public:
    ImageView(const ImageViewControls& controls, const ImageViewInputs& inputs,
              platform::Platform& platform, WindowLayout& layout, ImageViewHooks hooks);

    // ---- the page of the current picture
    void WebBrwI_DocumentComplete(const std::string& url);

    // ---- zoom and original size
    void menuSPiu_Click();
    void menuSMeno_Click();
    void menuSNormale_Click();

    // ---- full-screen mode and fitting
    void menuFit_Click();
    void menuFitG_Click();
    void menuFitP_Click();
    void FitToScreen();

    // ---- the ratio panel
    void menuRisoluzione_Click();
    void Riso_Click(int Index);
    void RisoAltro_KeyDown(int KeyCode, int Shift);
    void ChiudiRisoluzione_Click();
    void ApplyRatio();

    // ---- what comes next
    // The markup the page of a picture not shown yet gets when it completes in the mode
    // in force now: windowed at its natural size, or fitted to the screen, with the width
    // correction either way.
    browserview::PageForecast pageForecast() const;
    // Tells the view which pictures come next, most likely first, and how their pages will
    // be drawn. The list is kept: a change of mode tells the view again.
    void prefetch(std::vector<std::string> paths);
    // The mode the next pictures are drawn in changed: the same pictures, drawn anew.
    void reaimPrefetch();

    // ---- the status line of full-screen mode
    std::string statusLine(double ratio);
    void writeStatusLine(double ratio);
    // The ratio the status line shows for the last fit: 1 before any fit.
    double fitRatioForStatus() const { return FitRatio ? FitRatio->value() : 1.0; }

    // ---- state of the page, all empty or 0 until a picture has been drawn.
    // Natural and drawn sizes hold any size a picture has; a zoom step or a ratio change
    // that would grow a drawn dimension past kMaxGrownSize leaves that dimension as it is.
    std::string ImgHtml;
    browserview::ImageElement* ImgElem = nullptr;
    std::int32_t OrigH = 0, OrigW = 0;
    std::int32_t CurH = 0, CurW = 0;
    std::string PadHtml;
    std::int32_t FitH = 0, FitW = 0;
    // No value until the first fit.
    std::optional<FitScale> FitRatio;
    std::optional<double> ZoomRatio;
    // The proportion in force, in hundredths; the neutral 1.33 until the first choice.
    forms::Int16 RatioChoice = 133;
    double RatioFactor = 1.0;
    bool RisoLock = false;

  private:
    void zoom(double factor);
    void enterFullScreen();
    void leaveFullScreen();
    void toggleFitOption(forms::MenuItem& option);
    void writeMarkup(std::int32_t width, std::int32_t height);
    browserview::Document& document();
    std::string proportionText(std::int16_t hundredths) const;

    ImageViewControls c_;
    ImageViewInputs in_;
    platform::Platform& platform_;
    WindowLayout& layout_;
    ImageViewHooks hooks_;
    std::vector<std::string> upcoming_;
};

}  // namespace quadrivo
