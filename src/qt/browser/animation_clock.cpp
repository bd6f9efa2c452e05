/*
 * Chooses the frame of an animation from the time since it started, and gathers during a paint how
 * soon the next frame is due. The view calls startPaint first, then frameToDraw for each animated
 * picture, then reads nextChangeMs.
 */
#include "qt/browser/animation_clock.h"

#include <QElapsedTimer>
#include <algorithm>

namespace qtui {

AnimationClock::AnimationClock(Now now) : now_(std::move(now)) {
    if (!now_) {
        auto since = std::make_shared<QElapsedTimer>();
        since->start();
        now_ = [since] { return since->elapsed(); };
    }
}

void AnimationClock::add(const QByteArray& key, std::shared_ptr<const Animation> animation,
                         bool playing) {
    playing_.insert(key, {std::move(animation), playing ? now_() : -1});
}

std::shared_ptr<const Animation> AnimationClock::animation(const QByteArray& key) const {
    return playing_.value(key).animation;
}

const QImage& AnimationClock::frameToDraw(const QByteArray& key, const Animation& animation) {
    const qint64 now = now_();
    // A key that was not added has no start of its own: its frame follows the clock's own reading.
    qint64 started = 0;
    if (auto it = playing_.find(key); it != playing_.end()) {
        if (it->startedAt < 0) {
            it->startedAt = now;
        }
        started = it->startedAt;
    }
    auto [frame, left] = animation.frameAt(now - started);
    // The soonest change among the pictures drawn wins: 120 ms left on one and 40 on the next
    // gives 40.
    nextChangeMs_ = std::min(nextChangeMs_.value_or(left), left);
    return animation.frames[frame];
}

void AnimationClock::keepOnly(const std::function<bool(const QByteArray&)>& keep) {
    for (auto it = playing_.begin(); it != playing_.end();) {
        it = keep(it.key()) ? std::next(it) : playing_.erase(it);
    }
}

}  // namespace qtui
