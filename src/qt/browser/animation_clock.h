#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <functional>
#include <memory>
#include <optional>

#include "qt/browser/picture_store.h"

namespace qtui {

// The animated pictures a view holds, by key, and when each started to play: which frame
// a paint draws, and when the next one is due. An animation decoded for a page in view
// plays from its arrival; one decoded ahead plays from the first time a page draws it, so
// that stepping onto it shows its first frame first. The time is injected (milliseconds
// on a steady clock), so the frames can be followed on a manual clock.
class AnimationClock {
  public:
    using Now = std::function<qint64()>;
    // Without a clock of its own, the steady clock from now.
    explicit AnimationClock(Now now = {});

    void add(const QByteArray& key, std::shared_ptr<const Animation> animation, bool playing);
    // The frames held for key, or nothing.
    std::shared_ptr<const Animation> animation(const QByteArray& key) const;

    // Around each paint: frameToDraw answers the frame to draw now (starting the
    // animation of key if it has not started), and notes when it changes next.
    void startPaint() { nextChangeMs_.reset(); }
    const QImage& frameToDraw(const QByteArray& key, const Animation& animation);
    // After a paint: in how many milliseconds a frame drawn changes, if one moves.
    std::optional<qint64> nextChangeMs() const { return nextChangeMs_; }

    // Lets go of the frames of every animation `keep` does not name.
    void keepOnly(const std::function<bool(const QByteArray& key)>& keep);

  private:
    struct Playing {
        std::shared_ptr<const Animation> animation;
        qint64 startedAt = 0;  // -1: not drawn yet
    };
    Now now_;
    QHash<QByteArray, Playing> playing_;
    std::optional<qint64> nextChangeMs_;
};

}  // namespace qtui
