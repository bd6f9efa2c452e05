#pragma once

#include <string>

#include "forms/controls.h"
#include "forms/window.h"

namespace quadrivo {

// The set-aside manager window: the names still in the show, the names set aside, and a
// preview. Created hidden the first time its lists are needed; lives until the end.
// Its controls are placed in twips in the design; the model holds them in pixels.
class Form2 : public forms::Window {
  public:
    Form2();

    forms::ListBox ListSI{this, nullptr, "ListSI"};
    forms::Button ComNo{this, nullptr, "ComNo"};
    forms::Button ComSi{this, nullptr, "ComSi"};
    forms::ListBox ListNO{this, nullptr, "ListNO"};
    forms::Label TotSI{this, nullptr, "TotSI"};
    forms::Label TotNO{this, nullptr, "TotNO"};
    forms::ImageBox Minia{this, nullptr, "Minia"};

    // The name last clicked in either list.
    std::string LisClic;

    void Form_Load();
};

}  // namespace quadrivo
