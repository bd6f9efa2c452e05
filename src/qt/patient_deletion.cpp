#include "qt/patient_deletion.h"

#include <future>
#include <thread>
#include <utility>

#include "forms/failure.h"

namespace qtui {

PatientDeletion::PatientDeletion(platform::FileSystem& files, Deleter deleter,
                                 std::chrono::milliseconds patience)
    : files_(files), deleter_(std::move(deleter)), patience_(patience) {}

void PatientDeletion::deleteFile(const std::string& path) {
    auto task =
        std::make_shared<std::packaged_task<void()>>([deleter = deleter_, path] { deleter(path); });
    std::future<void> done = task->get_future();
    // Detached: a deletion stuck on a hung mount must not hold up the window or the end
    // of the program; the task owns everything it touches.
    std::thread([task] { (*task)(); }).detach();
    if (done.wait_for(patience_) != std::future_status::ready) {
        throw platform::RemovalFailure(platform::RemovalRefusal::NoAnswer,
                                       "the file system did not answer: " + path);
    }
    done.get();  // a refusal fails here, as it would have on this thread
}

}  // namespace qtui
