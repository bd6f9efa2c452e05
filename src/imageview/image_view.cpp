/*
 * Draws the current picture in the browser view and keeps its size, zoom, full-screen fit and
 * width correction. A completed page delivers the picture's tag and natural size; every later
 * change recomputes CurW, CurH and PadHtml and then rewrites the page from that saved tag through
 * writeMarkup(). Most steps run in their own resumeNext, so one that fails leaves its value as it
 * was and the next still runs. The same fitting arithmetic also serves pageForecast(), which tells
 * the view in advance what markup an upcoming picture will get, so the drawing and the forecast
 * have to change together.
 */
#include "imageview/image_view.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "forms/failure.h"

namespace quadrivo {

namespace {

using forms::resumeNext;

constexpr const char* kFullScreenBackground = "#0000c0";

// The proportions of the seven preset boxes, in hundredths, in index order.
constexpr std::int16_t kPresetProportions[7] = {125, 133, 142, 160, 167, 177, 178};

// The view reports sizes as long long, while the drawn sizes are 32 bits wide. Failing here leaves
// the old size in place on completion and makes a forecast give nothing.
std::int32_t sizeFromView(long long v) {
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max()) {
        throw forms::Failure("picture size out of range");
    }
    return static_cast<std::int32_t>(v);
}

// A drawn dimension after scaling: rounded half to even; growing it past the largest
// drawable size fails, so the dimension keeps its value.
std::int32_t scaledSize(std::int32_t present, double scaled) {
    const double r = forms::roundHalfEven(scaled);
    // Just growth is refused: a dimension already above the limit can still be made smaller.
    if (r > kMaxGrownSize && r > present) {
        throw forms::Failure("drawn size beyond the largest one");
    }
    return forms::toInt32(r);
}

// Counting and cutting by characters, not bytes, so a cut never falls inside one. A byte
// that starts no UTF-8 sequence counts as a character of its own.
bool continuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

long long characterCount(const std::string& s) {
    long long n = 0;
    for (char c : s) {
        n += continuationByte(c) ? 0 : 1;
    }
    return n;
}

// Walks back from the end and counts a character when it meets its first byte. For "aè", three
// bytes, a count of 1 steps over the continuation byte, stops at the lead byte and returns "è"
// whole. A count beyond the length returns the entire string.
std::string lastCharacters(const std::string& s, long long count) {
    if (count <= 0) {
        return {};
    }
    std::size_t start = s.size();
    while (start > 0 && count > 0) {
        --start;
        if (!continuationByte(s[start])) {
            --count;
        }
    }
    return s.substr(start);
}

// A zero size fails instead of giving infinity. When computeFit() skips failing steps, the ratio
// then stays at the 1 set just before.
float heightQuotient(std::int32_t avail, std::int32_t orig) {
    if (orig == 0) {
        throw forms::Failure("division by zero");
    }
    return static_cast<float>(avail) / static_cast<float>(orig);
}

double widthQuotient(std::int32_t avail, double width) {
    if (width == 0.0) {
        throw forms::Failure("division by zero");
    }
    return static_cast<double>(avail) / width;
}

}  // namespace

// ---- helpers

double FitScale::times(std::int32_t n) const {
    switch (kind_) {
        case Kind::Whole:
            return static_cast<double>(n) * value_;
        case Kind::Single:
            // Multiplies in single precision, as the height ratio was formed. For 1080 over 3000
            // the float product comes back to exactly 1080, where the same ratio multiplied in
            // double would carry a tail of about 0.00004.
            return static_cast<double>(static_cast<float>(n) * static_cast<float>(value_));
        case Kind::Double:
            break;
    }
    return static_cast<double>(n) * value_;
}

// Adds one line break for each full 50 of spare height: area 768 and drawn 600 leave 168, or 3.36,
// hence three breaks. A picture as high as the area or higher gets none. The center tag opened at
// the end is closed by imageMarkup(). Widening to 64 bits keeps the subtraction from overflowing.
std::string padHtml(std::int32_t area, std::int32_t drawn) {
    const float p = static_cast<float>(static_cast<std::int64_t>(area) - drawn) / 50.0f;
    std::string pad;
    if (p > 0) {
        for (std::int64_t n = 1; static_cast<float>(n) <= p; ++n) {
            pad += "<br>";
        }
    }
    pad += "<center>";
    return pad;
}

std::string imageMarkup(const std::string& pad, const std::string& imgHtml, std::int32_t width,
                        std::int32_t height) {
    // Without a tag the size attributes below would land on the page as plain text.
    if (imgHtml.empty()) {
        throw forms::Failure("no picture on the page");
    }
    // The last character of the saved markup is cut off to make room for the attributes, so it has
    // to be the bracket that closes the picture's tag, with nothing after it.
    return pad + imgHtml.substr(0, imgHtml.size() - 1) + "WIDTH=" + forms::str(width) +
           " HEIGHT=" + forms::str(height) + "></center>";
}

// Rounds to whole hundredths first and then places the separator in the digits, so the result does
// not depend on the C locale: 1.2345 becomes 123 and prints as 1.23 with a point.
std::string formatRatio(double ratio, const std::string& decimalSeparator) {
    double hundredths = forms::roundHalfEven(ratio * 100.0);
    if (!std::isfinite(hundredths)) {
        hundredths = 0.0;  // no ratio the program forms gets here; never print "inf"
    }
    // Taken after rounding, so -0.001 prints as 0.00 without a sign.
    const bool negative = hundredths < 0;
    // The largest finite double has 309 digits before the point, so 400 characters hold any value.
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", std::fabs(hundredths));
    std::string d = digits;
    // At least three digits are needed to leave one before the separator: 5 becomes 005 and prints
    // as 0.05.
    if (d.size() < 3) {
        d.insert(0, 3 - d.size(), '0');
    }
    std::string out = negative ? "-" : "";
    out += d.substr(0, d.size() - 2);
    out += decimalSeparator;
    out += d.substr(d.size() - 2);
    return out;
}

// Reads a proportion as hundredths, with point or comma: "1,335" gives 100, then 130, then 133,
// and the third decimal lifts it to 134. Blanks around it are ignored. Signs, a missing whole part
// (".5"), a bare separator ("1.") and more than three decimals give nothing.
std::optional<std::int16_t> parseProportion(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return std::nullopt;
    }
    std::size_t end = text.find_last_not_of(" \t") + 1;
    const std::string t = text.substr(begin, end - begin);

    std::size_t i = 0;
    long long whole = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        whole = whole * 10 + (t[i] - '0');
        // Checked at each digit, so a long run of digits cannot overflow the total.
        if (whole > 32767) {
            return std::nullopt;
        }
        ++i;
    }
    if (i == 0) {
        return std::nullopt;
    }
    long long hundredths = whole * 100;
    if (i < t.size()) {
        if (t[i] != '.' && t[i] != ',') {
            return std::nullopt;
        }
        const std::string decimals = t.substr(i + 1);
        if (decimals.empty() || decimals.size() > 3) {
            return std::nullopt;
        }
        int scale[3] = {10, 1, 0};
        for (std::size_t k = 0; k < decimals.size(); ++k) {
            const char ch = decimals[k];
            if (ch < '0' || ch > '9') {
                return std::nullopt;
            }
            if (k < 2) {
                hundredths += (ch - '0') * scale[k];
            } else if (ch >= '5') {
                ++hundredths;  // the third decimal rounds the hundredths, half up
            }
        }
    }
    // The result must fit 16 bits and be above zero, since it is later a divisor: 327.67 is the
    // largest accepted, and 0.004 comes to zero and is refused.
    if (hundredths <= 0 || hundredths > 32767) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(hundredths);
}

// ---- ImageView

ImageView::ImageView(const ImageViewControls& controls, const ImageViewInputs& inputs,
                     platform::Platform& platform, WindowLayout& layout, ImageViewHooks hooks)
    : c_(controls), in_(inputs), platform_(platform), layout_(layout), hooks_(std::move(hooks)) {}

browserview::Document& ImageView::document() {
    return c_.WebBrwI.GetDocument();
}

// Builds from ImgHtml as the view delivered it, not from what was last written, so repeated zooms
// do not pile up size attributes. If building fails, the page is left untouched.
void ImageView::writeMarkup(std::int32_t width, std::int32_t height) {
    const std::string markup = imageMarkup(PadHtml, ImgHtml, width, height);
    document().activeElement().setInnerHTML(markup);
}

void ImageView::WebBrwI_DocumentComplete(const std::string& url) {
    // A blank page carries no picture; returning here keeps the saved tag and sizes.
    if (url == "about:blank") {
        return;
    }
    // Saved before any writeMarkup() call replaces the page's content; all later drawing starts
    // from this tag.
    resumeNext([&] { ImgHtml = document().activeElement().innerHTML(); });
    resumeNext([&] { ImgElem = document().image(0); });
    auto element = [&]() -> browserview::ImageElement& {
        // A page without a picture makes each of the four size steps fail on its own, and the
        // former sizes stay.
        if (ImgElem == nullptr) {
            throw forms::Failure("the page has no picture");
        }
        return *ImgElem;
    };
    resumeNext([&] { OrigH = sizeFromView(element().height()); });
    resumeNext([&] { OrigW = sizeFromView(element().width()); });
    resumeNext([&] { CurH = sizeFromView(element().height()); });
    resumeNext([&] { CurW = sizeFromView(element().width()); });
    resumeNext([&] { PadHtml = padHtml(in_.ThumbsH, CurH); });
    resumeNext([&] { c_.Tastiera.setFocus(); });
    // FitToScreen() applies RatioFactor itself and replaces PadHtml. The windowed branch corrects
    // just the width: with 133/177, a width of 1600 becomes 1202 and the height stays. OrigW
    // remains uncorrected for later fits and the status line.
    if (c_.menuFit.checked()) {
        resumeNext([&] { FitToScreen(); });
    } else {
        resumeNext([&] { CurW = forms::toInt32(static_cast<double>(CurW) * RatioFactor); });
        resumeNext([&] { writeMarkup(CurW, CurH); });
    }
    // Events run while the view finishes; a failing view ends the wait instead of
    // spinning on it.
    resumeNext([&] {
        while (c_.WebBrwI.ReadyState() != browserview::kReadyStateComplete) {
            platform_.events.processEvents();
        }
    });
}

// ---- zoom and original size

void ImageView::menuSPiu_Click() {
    // Steps multiply: from 1000, two presses give 1100 and 1210, and one + followed by one - gives
    // 990, not 1000.
    zoom(1.1);
}

void ImageView::menuSMeno_Click() {
    zoom(0.9);
}

void ImageView::zoom(double factor) {
    // While the instructions are shown, writing the picture's markup would wipe them off the page.
    if (c_.menuHelpRegole.checked()) {
        return;
    }
    resumeNext([&] { c_.Slab[0].setCaption(""); });
    resumeNext([&] { document().setBodyContentEditable(false); });
    resumeNext([&] { CurH = scaledSize(CurH, static_cast<double>(CurH) * factor); });
    resumeNext([&] { CurW = scaledSize(CurW, static_cast<double>(CurW) * factor); });
    resumeNext([&] {
        // Without a ratio there is nothing to multiply, and the status line falls back to 1.0. A
        // product that is not finite is refused and the old ratio stays.
        if (ZoomRatio) {
            const double z = *ZoomRatio * factor;
            if (!std::isfinite(z)) {
                throw forms::Failure("zoom ratio overflow");
            }
            ZoomRatio = z;
        }
    });
    // Needs the new CurH and has to come before writeMarkup(), which reads PadHtml.
    resumeNext([&] { PadHtml = padHtml(c_.WebBrwI.height(), CurH); });
    resumeNext([&] { writeMarkup(CurW, CurH); });
    resumeNext([&] {
        if (hooks_.pause) {
            hooks_.pause();
        }
    });
    resumeNext([&] { c_.Tastiera.setFocus(); });
    resumeNext([&] { writeStatusLine(ZoomRatio.value_or(1.0)); });
}

void ImageView::menuSNormale_Click() {
    if (c_.menuHelpRegole.checked()) {
        return;
    }
    const bool full = c_.menuFit.checked();
    resumeNext([&] { c_.Slab[0].setCaption(""); });
    resumeNext([&] { document().setBodyContentEditable(false); });
    // In full screen the normal size is the one FitToScreen() last computed; in the window it is
    // the one read when the page completed.
    resumeNext([&] { CurH = full ? FitH : OrigH; });
    resumeNext([&] { CurW = full ? FitW : OrigW; });
    resumeNext([&] {
        if (full && FitRatio) {
            ZoomRatio = FitRatio->value();
        }
    });
    resumeNext([&] { PadHtml = padHtml(c_.WebBrwI.height(), CurH); });
    resumeNext([&] { writeMarkup(CurW, CurH); });
    resumeNext([&] { c_.Tastiera.setFocus(); });
    resumeNext([&] { writeStatusLine(fitRatioForStatus()); });
}

// ---- full-screen mode and fitting

void ImageView::menuFit_Click() {
    if (c_.menuHelpRegole.checked()) {
        return;
    }
    // Flipped before the layout changes, because FitToScreen() does nothing unless the item is
    // checked and the page's completion chooses its branch by it.
    c_.menuFit.setChecked(!c_.menuFit.checked());
    if (c_.menuFit.checked()) {
        enterFullScreen();
    } else {
        leaveFullScreen();
    }
    // A forecast holds the mode it was made in, so the upcoming pictures need a new one.
    reaimPrefetch();
}

void ImageView::enterFullScreen() {
    layout_.enterFullScreen([this] { FitToScreen(); });
}

void ImageView::leaveFullScreen() {
    layout_.leaveFullScreen([this] {
        // A fresh page: the picture is drawn again by its completion, windowed.
        c_.WebBrwI.Navigate2(c_.DoveShow.text());
        // These labels hold the two ratios FitToScreen() wrote; the windowed branch of the page's
        // completion does not touch them.
        c_.Slab[6].setCaption("");
        c_.Slab[7].setCaption("");
    });
}

namespace {

// The fit of one picture: its scale, the two candidate ratios the labels show, and the
// drawn size. Each step goes through `step`, which either skips a failing step (the fit
// of the page, where a failed size keeps the one before) or lets the failure end it (a
// forecast, which then tells nothing).
struct Fit {
    FitScale ratio = FitScale::one();
    float heightRatio = 1.0f;
    double widthRatio = 1.0;
    std::int32_t FitH = 0, FitW = 0;
};

struct FitInputs {
    std::int32_t OrigW, OrigH, availW, availH;
    double RatioFactor;
    bool reduce, enlarge;
};

// Finds the scale at which the picture fits, taking the smaller of the height and width ratios.
// For 4000x3000 on 1920x1080 with factor 1, the ratios are 0.36 for height and 0.48 for width;
// 0.36 wins and the picture is drawn 1440x1080. Widths are compared after RatioFactor, since that
// is how they are drawn.
template <class Step>
Fit computeFit(const FitInputs& in, Fit fit, Step&& step) {
    bool ruleRan = false;
    auto fitSizes = [&] {
        // The two sizes are separate steps, so one that does not fit 32 bits can keep its starting
        // value while the other is still set.
        step([&] { fit.FitH = forms::toInt32(fit.ratio.times(in.OrigH)); });
        step([&] { fit.FitW = forms::toInt32(fit.ratio.times(in.OrigW) * in.RatioFactor); });
    };

    if (in.reduce) {
        ruleRan = true;
        fit.heightRatio = 1.0f;
        step([&] {
            if (in.availH < in.OrigH) {
                fit.heightRatio = heightQuotient(in.availH, in.OrigH);
            }
        });
        fit.widthRatio = 1.0;
        step([&] {
            const double width = static_cast<double>(in.OrigW) * in.RatioFactor;
            if (width > in.availW) {
                fit.widthRatio = widthQuotient(in.availW, width);
            }
        });
        fit.ratio = FitScale::heightRatio(fit.heightRatio);
        if (fit.heightRatio > fit.widthRatio) {
            fit.ratio = FitScale::widthRatio(fit.widthRatio);
        }
        fitSizes();
    }

    // Enlarging is considered just when nothing was reduced. A picture too large in one dimension
    // keeps ratio 1 there, and as the smaller ratio wins it is not enlarged past the screen in
    // that direction: 800x600 on 1920x1080 gets 1.8, while 800x1200 stays at 1.
    if (fit.ratio.value() == 1.0 && in.enlarge) {
        ruleRan = true;
        fit.heightRatio = 1.0f;
        step([&] {
            if (in.availH > in.OrigH) {
                fit.heightRatio = heightQuotient(in.availH, in.OrigH);
            }
        });
        fit.widthRatio = 1.0;
        step([&] {
            const double width = static_cast<double>(in.OrigW) * in.RatioFactor;
            if (width < in.availW) {
                fit.widthRatio = widthQuotient(in.availW, width);
            }
        });
        fit.ratio = FitScale::heightRatio(fit.heightRatio);
        if (fit.widthRatio < fit.heightRatio) {
            fit.ratio = FitScale::widthRatio(fit.widthRatio);
        }
        fitSizes();
    }

    if (!ruleRan) {
        // Neither option on (the ESC key still gets here): the picture is drawn at its
        // natural height and corrected natural width, at scale 1.
        fitSizes();
    }
    return fit;
}

}  // namespace

void ImageView::FitToScreen() {
    // Reset before the mode is checked, so a call outside full screen leaves a ratio of 1 and not
    // that of an earlier fit.
    FitRatio = FitScale::one();
    if (!c_.menuFit.checked()) {
        return;
    }
    Fit start;
    // The present sizes go in as starting values, so a size step that fails keeps the last fitted
    // one.
    start.FitH = FitH;
    start.FitW = FitW;
    const Fit fit = computeFit({OrigW, OrigH, in_.AvailW, in_.AvailH, RatioFactor,
                                c_.menuFitG.checked(), c_.menuFitP.checked()},
                               start, [](auto&& s) { resumeNext(s); });
    FitRatio = fit.ratio;
    FitH = fit.FitH;
    FitW = fit.FitW;

    resumeNext([&] { PadHtml = padHtml(c_.WebBrwI.height(), FitH); });
    resumeNext([&] { document().setBgColor(kFullScreenBackground); });
    ZoomRatio = FitRatio->value();
    resumeNext([&] { writeMarkup(FitW, FitH); });
    const std::string separator = platform_.locale.decimalSeparator();
    resumeNext([&] { c_.Slab[6].setCaption(formatRatio(fit.heightRatio, separator) + "%"); });
    resumeNext([&] { c_.Slab[7].setCaption(formatRatio(fit.widthRatio, separator) + "%"); });
    // Zooming multiplies CurH and CurW, so they take the fitted size and the next + or - starts
    // from what is on the screen.
    CurH = FitH;
    CurW = FitW;
    resumeNext([&] { writeStatusLine(FitRatio->value()); });
}

// ---- what comes next

browserview::PageForecast ImageView::pageForecast() const {
    // The values the completion of a new page reads, as they are now.
    const bool full = c_.menuFit.checked();
    // The two zeros are filled in for each picture when the forecast is asked. Everything is
    // captured by value, so the forecast uses neither this object nor settings changed later;
    // reaimPrefetch() sends a new one instead.
    const FitInputs fit{
        0, 0, in_.AvailW, in_.AvailH, RatioFactor, c_.menuFitG.checked(), c_.menuFitP.checked()};
    const std::int32_t thumbsH = in_.ThumbsH;
    const std::int32_t viewH = c_.WebBrwI.height();
    return [full, fit, thumbsH, viewH](const std::string& tag, long long width,
                                       long long height) -> std::optional<std::string> {
        try {
            const std::int32_t w = sizeFromView(width);
            const std::int32_t h = sizeFromView(height);
            // Mirrors the windowed branch of WebBrwI_DocumentComplete(): padding from ThumbsH,
            // corrected width, natural height. If the two differed, the forecast would no longer
            // match the page.
            if (!full) {
                const std::int32_t drawnW =
                    forms::toInt32(static_cast<double>(w) * fit.RatioFactor);
                return imageMarkup(padHtml(thumbsH, h), tag, drawnW, h);
            }
            FitInputs in = fit;
            in.OrigW = w;
            in.OrigH = h;
            // Here a step simply runs, so the first failure leaves computeFit() and the forecast
            // gives nothing.
            const Fit f = computeFit(in, Fit{}, [](auto&& s) { s(); });
            return imageMarkup(padHtml(viewH, f.FitH), tag, f.FitW, f.FitH);
        } catch (const forms::Failure&) {
            return std::nullopt;
        }
    };
}

// The paths are kept so that reaimPrefetch() can send them again with a new forecast when the
// mode, a fit option or the ratio changes.
void ImageView::prefetch(std::vector<std::string> paths) {
    upcoming_ = std::move(paths);
    c_.WebBrwI.Prefetch({upcoming_, pageForecast()});
}

void ImageView::reaimPrefetch() {
    if (!upcoming_.empty()) {
        c_.WebBrwI.Prefetch({upcoming_, pageForecast()});
    }
}

void ImageView::menuFitG_Click() {
    toggleFitOption(c_.menuFitG);
}

void ImageView::menuFitP_Click() {
    toggleFitOption(c_.menuFitP);
}

void ImageView::toggleFitOption(forms::MenuItem& option) {
    option.setChecked(!option.checked());
    // Full screen is offered while at least one option is on. The picture already drawn is not
    // refitted here; just the forecast is renewed.
    if (c_.menuFitG.checked() || c_.menuFitP.checked()) {
        c_.menuFit.setEnabled(true);
        reaimPrefetch();
        return;
    }
    // With the last option gone, full screen ends through the same toggle the menu uses, which
    // also renews the forecast. In the window the forecast does not depend on the options.
    if (c_.menuFit.checked()) {
        menuFit_Click();
    }
    c_.menuFit.setEnabled(false);
}

// ---- the ratio panel

void ImageView::menuRisoluzione_Click() {
    if (c_.TempoSlide.timerEnabled() && hooks_.pause) {
        hooks_.pause();
    }
    c_.Risoluzione.setTop(c_.WebBrwI.top() + 2);
    c_.Risoluzione.setLeft(c_.WebBrwI.left() + 2);
    c_.Risoluzione.setVisible(true);
}

void ImageView::Riso_Click(int Index) {
    // Drops clicks that arrive while a handler is clearing the boxes; without it they could choose
    // another proportion halfway through. ApplyRatio() releases the lock.
    if (RisoLock) {
        return;
    }
    if (Index < 0 || Index >= 7) {
        return;
    }
    RisoLock = true;
    for (int i = 0; i < 7; ++i) {
        if (i != Index) {
            c_.Riso[static_cast<std::size_t>(i)].setValue(0);
        }
    }
    RatioChoice = kPresetProportions[Index];
    c_.RisoAltro.setText(proportionText(RatioChoice));
    ApplyRatio();
}

void ImageView::RisoAltro_KeyDown(int KeyCode, int /*Shift*/) {
    // Any other key means the text is being edited, so the panel cannot be closed by its button
    // until Enter brings a valid proportion or a preset is used otherwise.
    if (KeyCode != forms::keys::kEnter) {
        c_.RisoAltro.setFocus();
        c_.ChiudiRisoluzione.setEnabled(false);
        return;
    }
    if (RisoLock) {
        return;
    }
    std::optional<std::int16_t> choice = parseProportion(c_.RisoAltro.text());
    if (choice) {
        // The width the picture would get, refused when it grows past the largest one.
        const double width =
            forms::roundHalfEven((133.0 / *choice) * (static_cast<double>(CurW) / RatioFactor));
        // The same limit scaledSize() applies, tested in advance: otherwise RatioFactor would
        // change while the width stayed as it was.
        if (width > kMaxGrownSize && width > CurW) {
            choice.reset();
        }
    }
    if (!choice) {
        // Nothing is chosen: the box shows the proportion in force again, ready for
        // another try.
        RisoLock = false;
        c_.RisoAltro.setText(proportionText(RatioChoice));
        c_.RisoAltro.setFocus();
        return;
    }
    RisoLock = true;
    for (std::size_t i = 0; i < 7; ++i) {
        c_.Riso[i].setValue(0);
    }
    c_.Tastiera.setFocus();
    c_.ChiudiRisoluzione.setEnabled(true);
    RatioChoice = *choice;
    ApplyRatio();
}

void ImageView::ChiudiRisoluzione_Click() {
    c_.Risoluzione.setVisible(false);
}

void ImageView::ApplyRatio() {
    // Released before anything else, so the early return below does not leave the panel locked.
    RisoLock = false;
    if (RatioChoice.get() <= 0) {
        return;  // no proportion: nothing the panel gives
    }
    const double old = RatioFactor;
    RatioFactor = 133.0 / static_cast<double>(RatioChoice.get());
    // Dividing by the old factor takes out the former correction before the new one goes in. Going
    // from 177 to 133, a width of 1202 returns to 1600; without the division corrections would add
    // up with each choice.
    resumeNext([&] { CurW = scaledSize(CurW, RatioFactor * (static_cast<double>(CurW) / old)); });
    resumeNext([&] { writeMarkup(CurW, CurH); });
    reaimPrefetch();
}

// Uses a point whatever the locale; parseProportion() reads it back to the same hundredths, 133 as
// "1.33" and again 133.
std::string ImageView::proportionText(std::int16_t hundredths) const {
    return formatRatio(hundredths / 100.0, ".");
}

// ---- the status line

std::string ImageView::statusLine(double ratio) {
    const std::string& path = c_.DoveShow.text();
    // The name is what follows the folder and one separator: a path of 13 characters in a folder
    // of 7 leaves the last 5. A folder text as long as the path or longer gives an empty name.
    const std::string name =
        lastCharacters(path, characterCount(path) - characterCount(in_.FolderPath) - 1);
    return "  " + c_.Slab[1].caption() + "  " + c_.Slab[2].caption() + "  " + name + "  (" +
           forms::str(OrigW) + "x" + forms::str(OrigH) + " " +
           formatRatio(ratio, platform_.locale.decimalSeparator()) + "%)" + "     " +
           c_.Slab[3].caption();
}

void ImageView::writeStatusLine(double ratio) {
    c_.BarGiu.setText(statusLine(ratio));
}

}  // namespace quadrivo
