#include "qt/patient_deletion.h"

#include <future>
#include <thread>
#include <utility>

#include "forms/failure.h"

namespace qtui {

PatientDeletion::PatientDeletion(platform::FileSystem& files, Deleter deleter,
                                 std::chrono::milliseconds patience, Lister lister)
    : files_(files),
      deleter_(std::move(deleter)),
      lister_(std::move(lister)),
      patience_(patience) {}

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

std::vector<std::string> PatientDeletion::listNames(const std::string& spec, std::size_t limit) {
    if (!lister_) {
        return files_.listNames(spec, limit);
    }
    auto task = std::make_shared<std::packaged_task<std::vector<std::string>()>>(
        [lister = lister_, spec, limit] { return lister(spec, limit); });
    std::future<std::vector<std::string>> done = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (done.wait_for(patience_) != std::future_status::ready) {
        throw forms::Failure("the file system did not answer: " + spec);
    }
    return done.get();
}

}  // namespace qtui
