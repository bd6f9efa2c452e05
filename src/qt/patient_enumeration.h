#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qtui {

// A folder's enumeration read on a thread of its own, ahead of the one who asks: a folder on a
// mount that stops answering keeps the window waiting at most `patience` for its next name, and
// then the enumeration ends with what was found, as one that fails midway does. The reader owns
// everything it touches (`open` makes its enumeration there), because it can outlive this object,
// stuck in the kernel; it hands names over in the batches its enumeration reads them in, stops at
// its next batch once this is gone, and holds at most kAheadNames not yet taken.
//
// Given a preparer, the reader that reaches the folder's end with every name still held
// (a folder of at most kAheadNames, nothing taken yet) runs it on them there and then: the
// one who asks takes what it made, instead of the names (takePrepared).
class PatientEnumeration : public platform::DirEnumeration {
  public:
    using Opener = std::function<std::unique_ptr<platform::DirEnumeration>()>;
    static constexpr std::size_t kAheadNames = 64 * 1024;

    PatientEnumeration(Opener open, std::chrono::milliseconds patience,
                       platform::NamePreparer prepare = nullptr);
    ~PatientEnumeration() override;
    PatientEnumeration(const PatientEnumeration&) = delete;
    PatientEnumeration& operator=(const PatientEnumeration&) = delete;

    std::optional<std::string> next() override;
    std::size_t nextBatch(platform::NameBatch& names) override;
    // Waits for a preparation under way (work on names read, not on the folder), never
    // for the folder: one not read to its end yet is taken name by name, unprepared.
    std::optional<platform::PreparedNames> takePrepared() override;

  private:
    struct Shared;
    // The reader's last step: the folder ended, and prepared as asked when it was read
    // whole with none of it taken.
    static void end(Shared& shared, const platform::NamePreparer& prepare);
    std::shared_ptr<Shared> shared_;
    std::chrono::milliseconds patience_;
    // Takes what the reader has read, waiting for it at most the patience; false when
    // nothing more comes.
    bool take();

    platform::NameBatch taken_;  // the names being handed out, from `at_`
    std::size_t at_ = 0;
    bool over_ = false;
};

}  // namespace qtui
