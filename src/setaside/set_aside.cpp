#include "setaside/set_aside.h"

#include "forms/numeric.h"

namespace quadrivo {

SetAside::SetAside(platform::Platform& platform) : platform_(platform) {}

SetAside::~SetAside() {
    release();
}

void SetAside::release() {
    if (form2_ && attached_) {
        attached_ = false;
        platform_.windows.detach(*form2_);
    }
}

Form2& SetAside::form2() {
    if (!form2_) {
        form2_ = std::make_unique<Form2>();
        platform_.windows.attach(*form2_);
        attached_ = true;
        form2_->Form_Load();
    }
    return *form2_;
}

void SetAside::clearLists() {
    form2().ListSI.clear();
    form2().ListNO.clear();
}

void SetAside::addName(const std::string& name) {
    form2().ListSI.addItem(name);
}

void SetAside::showTotals() {
    Form2& f2 = form2();
    f2.TotSI.setCaption(forms::str(f2.ListSI.listCount()));
    f2.TotNO.setCaption(forms::str(f2.ListNO.listCount()));
}

}  // namespace quadrivo
