#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace forms {

// The one failure type of the program. A step that cannot be done throws it; a handler
// that goes on after failed steps wraps each step in resumeNext().
class Failure : public std::runtime_error {
  public:
    explicit Failure(const std::string& what) : std::runtime_error(what) {}
};

// Runs one step of a continue-on-failure handler: a Failure ends the step, not the handler.
template <class Step>
void resumeNext(Step&& step) {
    try {
        std::forward<Step>(step)();
    } catch (const Failure&) {
    }
}

}  // namespace forms
