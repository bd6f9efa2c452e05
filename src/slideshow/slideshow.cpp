#include "slideshow/slideshow.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "forms/failure.h"
#include "forms/numeric.h"

namespace quadrivo {

Slideshow::Slideshow(const Controls& c, ShowList& showList, SlideshowEvents& events)
    : DoveShow(c.DoveShow),
      labelShow(c.labelShow),
      Slab(c.Slab),
      TempoSlide(c.TempoSlide),
      WebBrwI(c.WebBrwI),
      menuHelpRegole(c.menuHelpRegole),
      Pausa(c.Pausa),
      Tastiera(c.Tastiera),
      showList_(showList),
      events_(events) {}

void Slideshow::menuSAvanti_Click() {
    Slab[0].setCaption("");
    TempoSlide.setTimerEnabled(false);
    if (showList_.ShowAtt() >= showList_.ShowTot()) {
        return;
    }
    showList_.stepTo(showList_.ShowAtt() + 1);
    DoveShow.setText(DoveShow.list(showList_.ShowAtt() - 1));
    labelShow.setCaption(DoveShow.text());
    WebBrwI.Navigate2(DoveShow.text());
    TempoSlide.setTimerEnabled(true);
    Slab[3].setCaption("");
    direction_ = 1;
    events_.positionChanged();
}

void Slideshow::menuSIndietro_Click() {
    Slab[0].setCaption("");
    TempoSlide.setTimerEnabled(false);
    if (showList_.ShowAtt() <= 1) {
        return;
    }
    showList_.stepTo(showList_.ShowAtt() - 1);
    DoveShow.setText(DoveShow.list(showList_.ShowAtt() - 1));
    labelShow.setCaption(DoveShow.text());
    WebBrwI.Navigate2(DoveShow.text());
    Slab[3].setCaption("Pausa");
    direction_ = -1;
    events_.positionChanged();
}

void Slideshow::DoveShow_Click() {
    if (menuHelpRegole.checked()) {
        return;
    }
    labelShow.setCaption(DoveShow.text());
    pause();
    WebBrwI.Navigate2(DoveShow.text());
    const std::int64_t index = showList_.indexOf(DoveShow.text());
    if (index < DoveShow.listCount()) {
        showList_.setCurrent(index + 1);
    }
    direction_ = 1;
    events_.positionChanged();
}

std::vector<std::string> Slideshow::upcoming(int ahead) const {
    std::vector<std::string> paths;
    const std::int64_t at = showList_.ShowAtt();
    const std::int64_t count = std::min<std::int64_t>(showList_.ShowTot(), DoveShow.listCount());
    auto add = [&](std::int64_t position) {
        if (position >= 1 && position <= count && position != at) {
            paths.push_back(DoveShow.list(position - 1));
        }
    };
    if (at < 1 || at > count) {
        return paths;
    }
    add(at + direction_);
    add(at - direction_);
    for (int k = 2; k <= ahead; ++k) {
        add(at + k * direction_);
    }
    return paths;
}

void Slideshow::pause() {
    TempoSlide.setTimerEnabled(false);
    Slab[3].setCaption("Pausa");
}

// ---- the timed show

int Slideshow::intervalFromPausa() const {
    const std::string& text = Pausa.text();
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE) {
        throw forms::Failure("Pausa: not a number of seconds");
    }
    return forms::toInt32(seconds * 1000.0);
}

void Slideshow::TempoSlide_Timer() {
    if (menuHelpRegole.checked()) {
        return;
    }
    forms::resumeNext([&] { TempoSlide.setInterval(intervalFromPausa()); });
    forms::resumeNext([&] { menuSAvanti_Click(); });
    forms::resumeNext([&] { Tastiera.setFocus(); });
}

void Slideshow::Pausa_Click() {
    TempoSlide.setInterval(intervalFromPausa());
    TempoSlide.setTimerEnabled(true);
    Slab[3].setCaption("");
}

void Slideshow::menuSPausa_Click() {
    if (TempoSlide.timerEnabled()) {
        TempoSlide.setTimerEnabled(false);
        Slab[3].setCaption("Pausa");
    } else {
        TempoSlide.setTimerEnabled(true);
        Slab[3].setCaption("");
    }
    events_.pauseToggled();
}

bool Slideshow::HDocBrwI_onclick() {
    if (!menuHelpRegole.checked()) {
        menuSPausa_Click();
    }
    return false;
}

}  // namespace quadrivo
