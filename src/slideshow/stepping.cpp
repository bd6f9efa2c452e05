/*
 * Steps and jumps on the form's own ShowAtt and ShowTot, where ShowAtt is 1-based and list() takes
 * ShowAtt - 1. Each move updates the path box or reads it, then the label, the picture view and
 * the captions, and lastly scrolls a visible thumbnail view to the new position.
 */
#include "mainwindow/form1.h"

namespace quadrivo {

void Form1::menuSAvanti_Click() {
    Slab[0].setCaption("");
    TempoSlide.setTimerEnabled(false);
    if (ShowAtt >= ShowTot) {
        return;
    }
    ++ShowAtt;
    DoveShow.setText(DoveShow.list(ShowAtt - 1));
    labelShow.setCaption(DoveShow.text());
    WebBrwI.Navigate2(DoveShow.text());
    Slab[2].setCaption("Att=" + forms::str(ShowAtt));
    if (ShowAtt == ShowTot) {
        Slab[2].setCaption("FINE");
    }
    TempoSlide.setTimerEnabled(true);
    Slab[3].setCaption("");
    if (WebBrwT.visible()) {
        thumbFollowScroll(*HDocBrwT, true);
    }
}

void Form1::menuSIndietro_Click() {
    Slab[0].setCaption("");
    TempoSlide.setTimerEnabled(false);
    if (ShowAtt <= 1) {
        return;
    }
    --ShowAtt;
    DoveShow.setText(DoveShow.list(ShowAtt - 1));
    labelShow.setCaption(DoveShow.text());
    WebBrwI.Navigate2(DoveShow.text());
    Slab[2].setCaption("Att=" + forms::str(ShowAtt));
    Slab[3].setCaption("Pausa");
    // After a step back this holds only if the position had passed the end: 6 of 5 becomes 5 of 5.
    if (ShowAtt == ShowTot) {
        Slab[2].setCaption("FINE");
    }
    if (WebBrwT.visible()) {
        thumbFollowScroll(*HDocBrwT, true);
    }
}

void Form1::DoveShow_Click() {
    if (menuHelpRegole.checked()) {
        return;
    }
    labelShow.setCaption(DoveShow.text());
    pause();
    WebBrwI.Navigate2(DoveShow.text());
    const std::int64_t count = DoveShow.listCount();
    for (std::int64_t i = 0; i < count; ++i) {
        if (DoveShow.text() == DoveShow.list(i)) {
            ShowAtt = i + 1;
            Slab[2].setCaption("Att=" + forms::str(ShowAtt));
            // The first equal entry wins; with no match the position and its caption stay as they
            // were.
            break;
        }
    }
    if (WebBrwT.visible()) {
        thumbFollowScroll(*HDocBrwT, true);
    }
}

void Form1::thumbFollowScroll(browserview::Document& document, bool withFocus) {
    // Without entries there is nothing to scroll to, and the division below would be by zero.
    if (ShowTot == 0) {
        return;
    }
    const long long scrollHeight = document.bodyScrollHeight();
    // Takes each entry to be equally tall: position 4 of 10 in a page 1000 high scrolls to 3 * 100
    // = 300.
    const double offset = static_cast<double>(ShowAtt - 1) *
                          (static_cast<double>(scrollHeight) / static_cast<double>(ShowTot));
    if (withFocus) {
        WebBrwT.setFocus();
    }
    document.scrollTo(0, forms::toInt32(offset));
}

}  // namespace quadrivo
