// Which frame of an animated picture a paint draws, on a manual clock: an animation
// decoded for a page in view plays from its arrival, one decoded ahead from its first
// draw; each paint tells when the next frame is due; what no page holds is let go.
#include "qt/browser/animation_clock.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <memory>

namespace {

// Three frames of one colour each, shown 100, 200 and 300 ms.
std::shared_ptr<const qtui::Animation> threeFrames() {
    auto a = std::make_shared<qtui::Animation>();
    for (QColor c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
        QImage frame(4, 4, QImage::Format_RGB32);
        frame.fill(c);
        a->frames.push_back(frame);
    }
    a->delaysMs = {100, 200, 300};
    a->totalMs = 600;
    return a;
}

QColor colourOf(const QImage& frame) {
    return QColor(frame.pixel(0, 0));
}

TEST(AnimationClock, PlaysFromArrivalOrFromTheFirstDrawAndTellsWhenTheNextFrameIsDue) {
    qint64 now = 5000;
    qtui::AnimationClock clock([&] { return now; });
    const auto animation = threeFrames();
    clock.add("in view", animation, true);
    clock.add("ahead", animation, false);

    now += 150;  // "in view" is on its second frame; "ahead" has not been drawn yet
    clock.startPaint();
    EXPECT_EQ(colourOf(clock.frameToDraw("in view", *animation)), QColor(Qt::green));
    EXPECT_EQ(clock.nextChangeMs(), 150);
    EXPECT_EQ(colourOf(clock.frameToDraw("ahead", *animation)), QColor(Qt::red));
    EXPECT_EQ(clock.nextChangeMs(), 100) << "the soonest change of what the paint drew";

    struct Step {
        qint64 at;  // since "ahead" was first drawn
        QColor ahead;
        QColor inView;
    };
    const Step steps[] = {
        {99, Qt::red, Qt::green}, {100, Qt::green, Qt::green}, {150, Qt::green, Qt::blue},
        {450, Qt::blue, Qt::red}, {600, Qt::red, Qt::green},   {1299, Qt::red, Qt::green},
    };
    const qint64 firstDrawn = now;
    for (const Step& s : steps) {
        now = firstDrawn + s.at;
        clock.startPaint();
        EXPECT_EQ(colourOf(clock.frameToDraw("ahead", *animation)), s.ahead) << s.at;
        EXPECT_EQ(colourOf(clock.frameToDraw("in view", *animation)), s.inView) << s.at;
        ASSERT_TRUE(clock.nextChangeMs().has_value());
        EXPECT_GE(*clock.nextChangeMs(), 1);
    }

    clock.startPaint();
    EXPECT_FALSE(clock.nextChangeMs().has_value()) << "nothing moving drawn: no timer";
}

TEST(AnimationClock, LetsGoOfWhatNoPageHolds) {
    qint64 now = 0;
    qtui::AnimationClock clock([&] { return now; });
    std::weak_ptr<const qtui::Animation> watched;
    {
        auto animation = threeFrames();
        watched = animation;
        clock.add("a", animation, true);
        clock.add("b", threeFrames(), true);
    }
    EXPECT_FALSE(watched.expired());
    clock.keepOnly([](const QByteArray& key) { return key == "b"; });
    EXPECT_TRUE(watched.expired()) << "its frames go back to the budget";
    EXPECT_EQ(clock.animation("a"), nullptr);
    EXPECT_NE(clock.animation("b"), nullptr);
}

}  // namespace
