/*
 * Reads the standard library's monotonic clock in whole milliseconds; only the difference between
 * two readings means anything.
 */
#pragma once

#include <chrono>

#include "platform/platform.h"

namespace platform {

class SteadyClock : public Clock {
  public:
    std::int64_t nowMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

}  // namespace platform
