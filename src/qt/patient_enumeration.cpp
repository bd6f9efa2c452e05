#include "qt/patient_enumeration.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace qtui {

struct PatientEnumeration::Shared {
    std::mutex mutex;
    std::condition_variable arrived;  // names came, or the folder ended
    std::condition_variable room;     // names were taken, or nobody waits any more
    platform::NameBatch names;
    bool ended = false;
    bool abandoned = false;
    bool waiting = false;  // someone waits for names: tell them of each batch
    // Names were taken, or the preparation was asked for before the end: none is made.
    bool unprepared = false;
    // The reader runs the preparer on `names`, which nobody else touches meanwhile.
    bool preparing = false;
    std::optional<platform::PreparedNames> prepared;
};

void PatientEnumeration::end(Shared& shared, const platform::NamePreparer& prepare) {
    std::unique_lock<std::mutex> lock(shared.mutex);
    if (prepare && !shared.unprepared && !shared.abandoned) {
        shared.preparing = true;
        lock.unlock();
        std::optional<platform::PreparedNames> made;
        try {
            made = prepare(shared.names);
        } catch (...) {
            // Unprepared, the names are taken one by one as from any other folder.
        }
        lock.lock();
        // Without a list, nothing was made: the names are taken one by one.
        if (made && made->names) {
            shared.prepared = std::move(made);
        }
        shared.preparing = false;
    }
    // In the same hold of the lock as the preparation's end: whoever sees it over sees the
    // folder ended.
    shared.ended = true;
    shared.arrived.notify_all();
}

PatientEnumeration::PatientEnumeration(Opener open, std::chrono::milliseconds patience,
                                       platform::NamePreparer prepare)
    : shared_(std::make_shared<Shared>()), patience_(patience) {
    std::thread([shared = shared_, open = std::move(open), prepare = std::move(prepare)] {
        // The names of each system call are handed over together, as soon as they are
        // read and before the next call that may not return: a folder that stops
        // answering has given everything it found. One lock per batch, and a wake-up
        // only for someone waiting.
        try {
            std::unique_ptr<platform::DirEnumeration> entries = open();
            platform::NameBatch batch;
            while (entries->nextBatch(batch) > 0) {
                std::unique_lock<std::mutex> lock(shared->mutex);
                // A batch larger than the room left goes in parts, each as room is made.
                for (std::size_t from = 0; from < batch.size();) {
                    shared->room.wait(lock, [&] {
                        return shared->abandoned || shared->names.size() < kAheadNames;
                    });
                    if (shared->abandoned) {
                        return;
                    }
                    const std::size_t part =
                        std::min(batch.size() - from, kAheadNames - shared->names.size());
                    if (from == 0 && part == batch.size() && shared->names.empty()) {
                        shared->names.swap(batch);
                    } else {
                        shared->names.add(batch, from, part);
                    }
                    from += part;
                    if (shared->waiting) {
                        shared->arrived.notify_one();
                    }
                }
                lock.unlock();
                batch.clear();
            }
        } catch (...) {
            // A folder that cannot be read gives what was read of it.
        }
        end(*shared, prepare);
    }).detach();
}

PatientEnumeration::~PatientEnumeration() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->abandoned = true;
    shared_->room.notify_all();
}

std::optional<std::string> PatientEnumeration::next() {
    if (at_ == taken_.size() && !take()) {
        return std::nullopt;
    }
    return std::string(taken_[at_++]);
}

std::size_t PatientEnumeration::nextBatch(platform::NameBatch& names) {
    if (at_ == taken_.size() && !take()) {
        return 0;
    }
    const std::size_t count = taken_.size() - at_;
    if (at_ == 0 && names.empty()) {
        names.swap(taken_);
        taken_.clear();
    } else {
        names.add(taken_, at_, count);
    }
    at_ = taken_.size();
    return count;
}

bool PatientEnumeration::take() {
    if (over_) {
        return false;
    }
    taken_.clear();
    at_ = 0;
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->unprepared = true;
    shared_->arrived.wait(lock, [&] { return !shared_->preparing; });
    shared_->prepared.reset();
    shared_->waiting = true;
    const bool answered = shared_->arrived.wait_for(
        lock, patience_, [&] { return !shared_->names.empty() || shared_->ended; });
    shared_->waiting = false;
    if (!answered) {
        // The folder does not answer: what was found stays, and the reader stops at its
        // next batch, should it ever get one.
        over_ = true;
        shared_->abandoned = true;
        shared_->room.notify_all();
        return false;
    }
    taken_.swap(shared_->names);
    over_ = shared_->ended;
    shared_->room.notify_all();
    return !taken_.empty();
}

std::optional<platform::PreparedNames> PatientEnumeration::takePrepared() {
    if (over_ || !taken_.empty()) {
        return std::nullopt;
    }
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->arrived.wait(lock, [&] { return !shared_->preparing; });
    if (!shared_->ended || !shared_->prepared) {
        // Still reading (or read in part already): the names come as they are read.
        shared_->unprepared = true;
        return std::nullopt;
    }
    std::optional<platform::PreparedNames> prepared = std::move(shared_->prepared);
    shared_->prepared.reset();
    shared_->names = platform::NameBatch();
    over_ = true;
    return prepared;
}

}  // namespace qtui
