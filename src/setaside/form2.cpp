/*
 * Lays out the set-aside manager window in its constructor and keeps it hidden on load; the list,
 * button and preview behaviour is attached from outside by SetAside::wireManager.
 */
#include "setaside/form2.h"

namespace quadrivo {

using forms::px;

Form2::Form2() : forms::Window("Form2") {
    setCaption("      Immagini Correnti" + std::string(39, ' ') + "Immaginie Accantonate" +
               std::string(28, ' ') + "Preview");
    setFixedDialog(true);
    setPlacedBySystem(true);
    setGeometry(0, 0, 8745, 2235);

    const forms::Font buttonFont{"MS Sans Serif", 9.75, true};
    // ComNo_Click uses a row's index here to remove the show's entry too, so both lists must keep
    // the same order.
    ListSI.setSorted(true);
    ListSI.setGeometry(px(120), px(120), px(2775), px(1785));
    ComNo.setCaption("->");
    ComNo.setGeometry(px(3000), px(360), px(495), px(495));
    ComNo.setFont(buttonFont);
    ComSi.setCaption("<-");
    ComSi.setGeometry(px(3000), px(1320), px(495), px(495));
    ComSi.setFont(buttonFont);
    ListNO.setSorted(true);
    ListNO.setGeometry(px(3600), px(120), px(2895), px(1785));
    TotSI.setAlignment(forms::Alignment::Center);
    TotSI.setGeometry(px(1200), px(1920), px(615), px(255));
    TotNO.setAlignment(forms::Alignment::Center);
    TotNO.setGeometry(px(4800), px(1920), px(615), px(255));
    // The square's side matches kPreviewSide in manager.cpp, to which previewRead scales a
    // picture's longer side; change them together.
    Minia.setGeometry(px(6720), px(120), px(1935), px(1935));
    Minia.setStretch(true);
}

// SetAside::form2() calls this once, just after attaching the window; menuGestAcc_Click shows it
// later.
void Form2::Form_Load() {
    setVisible(false);
}

}  // namespace quadrivo
