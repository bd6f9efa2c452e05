#pragma once

namespace qtui {

// Tells a widget signal the user raised from one the binding itself caused. While the
// binding writes the model's state into a widget (setText, setCurrentIndex, a reset of
// a list), the widget raises the same signals a user's input would; those must not
// travel back into the model as input. Nor may anything once the window is going.
class SignalOrigin {
  public:
    // A scope in which the binding writes to widgets.
    class ModelWriting {
      public:
        explicit ModelWriting(SignalOrigin& origin) : origin_(origin) { ++origin_.writes_; }
        ~ModelWriting() { --origin_.writes_; }
        ModelWriting(const ModelWriting&) = delete;
        ModelWriting& operator=(const ModelWriting&) = delete;

      private:
        SignalOrigin& origin_;
    };

    // Whether a widget signal raised now is the user's input.
    bool fromUser() const { return writes_ == 0 && !closing_; }
    // Whether the binding is writing to widgets now (a window state change seen
    // meanwhile is the program's own, not the user's).
    bool modelWriting() const { return writes_ > 0; }
    bool closing() const { return closing_; }
    void windowClosing() { closing_ = true; }

  private:
    int writes_ = 0;
    bool closing_ = false;
};

}  // namespace qtui
