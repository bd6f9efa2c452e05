/*
 * Moves through the show by a step, a pick in the path box or a timer tick. Each move sets the
 * position through ShowList, sends the entry's path to the label and the picture view, records the
 * direction and reports positionChanged. The timer itself is the pause state: a forward step
 * restarts it, while a step back or a pick leaves it stopped.
 */
#include "slideshow/slideshow.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "forms/failure.h"
#include "forms/numeric.h"

namespace quadrivo {

Slideshow::Slideshow(const Controls& c, ShowList& showList, SlideshowEvents& events)
    : c_(c), showList_(showList), events_(events) {}

void Slideshow::menuSAvanti_Click() {
    c_.Slab[0].setCaption("");
    c_.TempoSlide.setTimerEnabled(false);
    // The timer is already off here, so a timed show ends on its last picture: at 5 of 5 nothing
    // moves and the timer is not started again.
    if (showList_.ShowAtt() >= showList_.ShowTot()) {
        return;
    }
    showList_.stepTo(showList_.ShowAtt() + 1);
    c_.DoveShow.setText(c_.DoveShow.list(showList_.ShowAtt() - 1));
    c_.labelShow.setCaption(c_.DoveShow.text());
    c_.WebBrwI.Navigate2(c_.DoveShow.text());
    c_.TempoSlide.setTimerEnabled(true);
    c_.Slab[3].setCaption("");
    direction_ = 1;
    events_.positionChanged();
}

void Slideshow::menuSIndietro_Click() {
    c_.Slab[0].setCaption("");
    c_.TempoSlide.setTimerEnabled(false);
    if (showList_.ShowAtt() <= 1) {
        return;
    }
    showList_.stepTo(showList_.ShowAtt() - 1);
    c_.DoveShow.setText(c_.DoveShow.list(showList_.ShowAtt() - 1));
    c_.labelShow.setCaption(c_.DoveShow.text());
    c_.WebBrwI.Navigate2(c_.DoveShow.text());
    c_.Slab[3].setCaption("Pausa");
    direction_ = -1;
    events_.positionChanged();
}

void Slideshow::DoveShow_Click() {
    if (c_.menuHelpRegole.checked()) {
        return;
    }
    c_.labelShow.setCaption(c_.DoveShow.text());
    pause();
    c_.WebBrwI.Navigate2(c_.DoveShow.text());
    const std::int64_t index = showList_.indexOf(c_.DoveShow.text());
    // indexOf answers listCount for a path that is no entry; the position then stays where it was,
    // although the view has been sent to the path.
    if (index < c_.DoveShow.listCount()) {
        showList_.setCurrent(index + 1);
    }
    direction_ = 1;
    events_.positionChanged();
}

std::vector<std::string> Slideshow::upcoming(int ahead) const {
    std::vector<std::string> paths;
    const std::int64_t at = showList_.ShowAtt();
    // The smaller count bounds the lookup, so list() is not asked for a missing entry while the
    // total and the box differ.
    const std::int64_t count = std::min<std::int64_t>(showList_.ShowTot(), c_.DoveShow.listCount());
    auto add = [&](std::int64_t position) {
        if (position >= 1 && position <= count && position != at) {
            paths.push_back(c_.DoveShow.list(position - 1));
        }
    };
    if (at < 1 || at > count) {
        return paths;
    }
    // At 5 of 10 going forward with ahead 3 this gives 6, 4, 7, 8; after a step back it gives 4,
    // 6, 3, 2. Positions outside the show are dropped by add.
    add(at + direction_);
    add(at - direction_);
    for (int k = 2; k <= ahead; ++k) {
        add(at + k * direction_);
    }
    return paths;
}

void Slideshow::pause() {
    c_.TempoSlide.setTimerEnabled(false);
    c_.Slab[3].setCaption("Pausa");
}

// ---- the timed show

int Slideshow::intervalFromPausa() const {
    const std::string& text = c_.Pausa.text();
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text.c_str(), &end);
    // The whole text must be a number within range: "3" gives 3000, while an empty box or "3s"
    // throws.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE) {
        throw forms::Failure("Pausa: not a number of seconds");
    }
    return forms::toInt32(seconds * 1000.0);
}

void Slideshow::TempoSlide_Timer() {
    if (c_.menuHelpRegole.checked()) {
        return;
    }
    // The box is read again at each tick, so an edited interval takes effect without a click on
    // it.
    forms::resumeNext([&] { c_.TempoSlide.setInterval(intervalFromPausa()); });
    forms::resumeNext([&] { menuSAvanti_Click(); });
    forms::resumeNext([&] { c_.Tastiera.setFocus(); });
}

void Slideshow::Pausa_Click() {
    // Text that is no number throws here, before the timer is started or the pause caption
    // cleared.
    c_.TempoSlide.setInterval(intervalFromPausa());
    c_.TempoSlide.setTimerEnabled(true);
    c_.Slab[3].setCaption("");
}

void Slideshow::menuSPausa_Click() {
    if (c_.TempoSlide.timerEnabled()) {
        c_.TempoSlide.setTimerEnabled(false);
        c_.Slab[3].setCaption("Pausa");
    } else {
        c_.TempoSlide.setTimerEnabled(true);
        c_.Slab[3].setCaption("");
    }
    events_.pauseToggled();
}

bool Slideshow::HDocBrwI_onclick() {
    if (!c_.menuHelpRegole.checked()) {
        menuSPausa_Click();
    }
    return false;
}

}  // namespace quadrivo
