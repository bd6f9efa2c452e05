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
class PatientEnumeration : public platform::DirEnumeration {
  public:
    using Opener = std::function<std::unique_ptr<platform::DirEnumeration>()>;
    static constexpr std::size_t kAheadNames = 64 * 1024;

    PatientEnumeration(Opener open, std::chrono::milliseconds patience);
    ~PatientEnumeration() override;
    PatientEnumeration(const PatientEnumeration&) = delete;
    PatientEnumeration& operator=(const PatientEnumeration&) = delete;

    std::optional<std::string> next() override;
    std::size_t nextBatch(platform::NameBatch& names) override;

  private:
    struct Shared;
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
