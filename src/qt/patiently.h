#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>

namespace qtui {

// Runs `work` on a thread of its own and waits for it at most `patience`; past that,
// `noAnswer` runs (it throws the caller's failure). Detached: a file stuck on a hung
// mount must not hold up the window or the end of the program, so the work must own
// everything it touches. What the work throws is thrown here, as on this thread.
template <class Result>
Result patiently(std::function<Result()> work, std::chrono::milliseconds patience,
                 const std::function<void()>& noAnswer) {
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
    std::future<Result> done = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (done.wait_for(patience) != std::future_status::ready) {
        noAnswer();
    }
    return done.get();
}

}  // namespace qtui
