// The hung-worker rules of the picture workers on a manual clock: the workers are real
// threads, held inside a system call until the test lets them go, but nothing is given
// up until the test takes the supervisor's step at a time of its choosing.
#include "qt/browser/picture_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using qtui::PictureWorkers;
using Lane = PictureWorkers::Lane;
using Priority = PictureWorkers::Priority;

// Read by the workers as they enter a system call, so it is atomic.
class ThreadSafeManualClock : public platform::Clock {
  public:
    std::int64_t nowMs() override { return now.load(); }
    std::atomic<std::int64_t> now{0};
};

// Workers on their own manual clock, with no supervisor thread. Their threads are never
// joined, so neither is ever freed; the list keeps them reachable to the leak check.
struct Rig {
    ThreadSafeManualClock clock;
    PictureWorkers workers{clock, false};
};

Rig& newRig() {
    static auto* rigs = new std::vector<Rig*>;
    rigs->push_back(new Rig);
    return *rigs->back();
}

// What the jobs did: held in a system call until opened, run through, or given up.
// Shared with the jobs, which may outlive a failed test.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    int inCall = 0;
    int ran = 0;
    int givenUp = 0;
    bool open = false;

    bool waitFor(const std::function<bool()>& done) {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(20), done);
    }
    int givenUpNow() {
        std::lock_guard<std::mutex> lock(m);
        return givenUp;
    }
    int ranNow() {
        std::lock_guard<std::mutex> lock(m);
        return ran;
    }
    void letGo() {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
};

std::function<void()> held(const std::shared_ptr<Gate>& gate) {
    return [gate] {
        PictureWorkers::SystemCall call;
        std::unique_lock<std::mutex> lock(gate->m);
        ++gate->inCall;
        gate->cv.notify_all();
        gate->cv.wait_for(lock, std::chrono::seconds(30), [&] { return gate->open; });
    };
}

std::function<void()> quick(const std::shared_ptr<Gate>& gate) {
    return [gate] {
        std::lock_guard<std::mutex> lock(gate->m);
        ++gate->ran;
        gate->cv.notify_all();
    };
}

std::function<void()> heard(const std::shared_ptr<Gate>& gate) {
    return [gate] {
        std::lock_guard<std::mutex> lock(gate->m);
        ++gate->givenUp;
        gate->cv.notify_all();
    };
}

void waitUntilBack(Rig& rig) {
    // A worker given up leaves the stuck count as it comes back, on its own thread.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (rig.workers.stuck() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(rig.workers.stuck(), 0);
}

TEST(PictureWorkersTest, GivenUpPastTheLimitNotAtItAndTheLaneKeepsItsCapacity) {
    Rig& rig = newRig();
    auto gate = std::make_shared<Gate>();
    rig.clock.now = 5000;
    rig.workers.submit(Lane::Header, held(gate), heard(gate), Priority::Other, "/mnt/a/uno.jpg");
    ASSERT_TRUE(gate->waitFor([&] { return gate->inCall == 1; }));
    // The other header worker is kept for the picture on screen: this waits.
    rig.workers.submit(Lane::Header, quick(gate), nullptr, Priority::Other, "/mnt/b/due.jpg");

    rig.workers.check(5000 + PictureWorkers::kGiveUpAfterMs);
    EXPECT_EQ(rig.workers.abandoned(), 0) << "exactly at the limit is not past it";
    EXPECT_EQ(gate->givenUpNow(), 0);
    EXPECT_EQ(gate->ranNow(), 0);

    rig.workers.check(5000 + PictureWorkers::kGiveUpAfterMs + 1);
    EXPECT_EQ(rig.workers.abandoned(), 1);
    EXPECT_EQ(rig.workers.stuck(), 1);
    EXPECT_EQ(gate->givenUpNow(), 1) << "the job hears it within the step";
    // Its place is taken: the waiting job runs, and the lane still holds one more job in
    // the kernel and one for the picture on screen, as before.
    EXPECT_TRUE(gate->waitFor([&] { return gate->ran == 1; }));
    rig.workers.submit(Lane::Header, held(gate), heard(gate), Priority::Other, "/mnt/c/tre.jpg");
    EXPECT_TRUE(gate->waitFor([&] { return gate->inCall == 2; }));
    rig.workers.submit(Lane::Header, quick(gate), nullptr, Priority::Shown, "/mnt/d/quattro.jpg");
    EXPECT_TRUE(gate->waitFor([&] { return gate->ran == 2; }));

    gate->letGo();
    EXPECT_TRUE(rig.workers.waitForIdle(20000));
    waitUntilBack(rig);
    EXPECT_EQ(rig.workers.abandoned(), 1) << "the second job was never past the limit";
}

TEST(PictureWorkersTest, AFileThatHungIsRefusedAtOnceUntilItsWorkerComesBack) {
    Rig& rig = newRig();
    auto gate = std::make_shared<Gate>();
    const std::string dead = "/mnt/rete/morta.jpg";
    rig.workers.submit(Lane::Decode, held(gate), heard(gate), Priority::Other, dead);
    ASSERT_TRUE(gate->waitFor([&] { return gate->inCall == 1; }));
    rig.workers.check(PictureWorkers::kGiveUpAfterMs + 1);
    ASSERT_EQ(gate->givenUpNow(), 1);

    for (Lane lane : {Lane::Header, Lane::Decode}) {
        rig.workers.submit(lane, quick(gate), heard(gate), Priority::Shown, dead);
    }
    EXPECT_EQ(gate->givenUpNow(), 3) << "refused within submit, on either lane";
    // One stuck worker is far from the bound: the rest of its folder is still served.
    rig.workers.submit(Lane::Decode, quick(gate), heard(gate), Priority::Other,
                       "/mnt/rete/viva.jpg");
    EXPECT_TRUE(gate->waitFor([&] { return gate->ran == 1; }));

    gate->letGo();
    waitUntilBack(rig);
    rig.workers.submit(Lane::Decode, quick(gate), heard(gate), Priority::Other, dead);
    EXPECT_TRUE(gate->waitFor([&] { return gate->ran == 2; })) << "served once it answers";
    EXPECT_EQ(gate->givenUpNow(), 3);
}

TEST(PictureWorkersTest, AtMostTheBoundStuckThenTheirFoldersGetNoMoreWork) {
    Rig& rig = newRig();
    auto gate = std::make_shared<Gate>();
    std::int64_t now = 0;
    auto hangOneMore = [&](const std::string& path) {
        int before = gate->inCall;
        rig.workers.submit(Lane::Header, held(gate), heard(gate), Priority::Shown, path);
        ASSERT_TRUE(gate->waitFor([&] { return gate->inCall == before + 1; }));
        now += PictureWorkers::kGiveUpAfterMs + 1;
        rig.workers.check(now);
    };
    for (int i = 0; i < PictureWorkers::kMaxStuck - 1; ++i) {
        hangOneMore("/mnt/morta/" + std::to_string(i) + ".jpg");
    }
    ASSERT_EQ(rig.workers.stuck(), PictureWorkers::kMaxStuck - 1);
    rig.workers.submit(Lane::Header, quick(gate), heard(gate), Priority::Shown,
                       "/mnt/morta/ancora.jpg");
    EXPECT_TRUE(gate->waitFor([&] { return gate->ran == 1; })) << "below the bound: served";

    hangOneMore("/mnt/morta/ultima.jpg");
    ASSERT_EQ(rig.workers.stuck(), PictureWorkers::kMaxStuck);
    int heardBefore = gate->givenUpNow();
    rig.workers.submit(Lane::Header, quick(gate), heard(gate), Priority::Shown,
                       "/mnt/morta/nuova.jpg");
    EXPECT_EQ(gate->givenUpNow(), heardBefore + 1) << "at the bound its folder is refused";
    rig.workers.submit(Lane::Header, quick(gate), heard(gate), Priority::Shown,
                       "/mnt/viva/foto.jpg");
    EXPECT_TRUE(gate->waitFor([&] { return gate->ran == 2; })) << "other mounts are served";

    gate->letGo();
    waitUntilBack(rig);
    EXPECT_EQ(gate->ranNow(), 2);
}

}  // namespace
