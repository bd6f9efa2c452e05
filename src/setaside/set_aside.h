#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "setaside/form2.h"

namespace quadrivo {

// Setting pictures aside. For now: the manager window and its two lists of names, the
// pictures still in the show and the pictures set aside.
class SetAside {
  public:
    explicit SetAside(platform::Platform& platform);
    ~SetAside();
    SetAside(const SetAside&) = delete;
    SetAside& operator=(const SetAside&) = delete;

    // The manager window, created hidden on first use; it lives until the end.
    Form2& form2();
    bool hasForm2() const { return form2_ != nullptr; }

    // A folder load begins: both lists start empty.
    void clearLists();
    // A picture joined the show under its bare file name.
    void addName(const std::string& name);
    // The counts under the lists follow the lists.
    void showTotals();

    // The toolkit lets go of the manager window while its controls still exist. Called
    // by the owner before the other windows go; the destructor does it otherwise.
    void release();

  private:
    platform::Platform& platform_;
    std::unique_ptr<Form2> form2_;
    bool attached_ = false;
};

}  // namespace quadrivo
