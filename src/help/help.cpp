#include "help/help.h"

namespace quadrivo {

Help::Help(const HelpControls& controls, HelpHost& host) : c_(controls), host_(host) {}

void Help::setMainMenusEnabled(bool enabled) {
    c_.menuFile.setEnabled(enabled);
    c_.menuView.setEnabled(enabled);
    c_.menuSlShow.setEnabled(enabled);
    c_.menuStrumenti.setEnabled(enabled);
}

void Help::menuHelpRegole_Click() {
    if (c_.menuHelpRegole.checked()) {
        // Back to the picture. The strip and the show stay as the page left them: hidden
        // and paused, for the user to bring back.
        setMainMenusEnabled(true);
        c_.menuHelpRegole.setChecked(false);
        host_.imageDocument().activeElement().setInnerHTML(SavedHtml);
        SavedHtml.clear();
        return;
    }

    setMainMenusEnabled(false);
    c_.menuHelpRegole.setChecked(true);
    if (c_.menuThumb.checked()) {
        host_.toggleThumbStrip();
    }
    if (host_.imageShown()) {
        SavedHtml = host_.imageDocument().activeElement().innerHTML();
    }
    host_.imageDocument().activeElement().setInnerHTML(c_.Info.text());
    if (c_.TempoSlide.timerEnabled()) {
        host_.togglePause();
    }
}

}  // namespace quadrivo
