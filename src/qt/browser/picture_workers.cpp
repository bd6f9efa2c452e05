#include "qt/browser/picture_workers.h"

#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace qtui {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHeaderThreads = 2;
// A worker this long in one system call is taken for stuck: a local disk answers in
// milliseconds, even a busy one.
constexpr auto kGiveUpAfter = std::chrono::milliseconds(1000);
constexpr auto kSuperviseEvery = std::chrono::milliseconds(200);
// Workers given up still hold a thread each; past this many in all, no more are made
// and new work waits for a worker to come back.
constexpr int kMaxThreads = 32;

// Pictures decoded ahead keep several in flight at once; a core is left to the
// user-interface thread.
int decodeThreads() {
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 2, 6);
}

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

std::atomic<bool> endBegun{false};

// Stops the calling thread for good: the process is ending and nothing this thread
// could still do is wanted. It holds no lock here.
[[noreturn]] void stopForGood() {
    for (;;) {
        ::pause();
    }
}

}  // namespace

struct Worker {
    PictureWorkers::Lane lane;
    std::function<void()> givenUpCall;         // of the job it runs
    std::atomic<std::int64_t> inCallSince{0};  // 0 when not in a system call
    bool busy = false;
    bool givenUp = false;
    bool stopped = false;
};

namespace {
thread_local Worker* currentWorker = nullptr;
}

struct PictureWorkers::State {
    std::mutex m;
    std::condition_variable work;     // a job was queued, or the end began
    std::condition_variable changed;  // a worker finished a job or stopped
    std::condition_variable supervise;
    struct Job {
        std::function<void()> run;
        std::function<void()> givenUp;
    };
    std::deque<Job> queue[2];
    // A stopped worker's entry is never freed: its thread still refers to it.
    std::vector<Worker*> workers;
    int counted[2] = {0, 0};  // workers of the lane not given up
    int waiting[2] = {0, 0};  // of those, the ones waiting for a job
    int threads = 0;
    int busy = 0;  // workers inside a job, given up or not
    int abandoned = 0;
    bool closing = false;
    bool supervisorRunning = false;

    static int index(Lane lane) { return lane == Lane::Header ? 0 : 1; }
    int limit(int lane) const { return lane == 0 ? kHeaderThreads : decodeThreads(); }

    void stopHere(std::unique_lock<std::mutex>& lock, Worker* w) {
        if (w != nullptr) {
            w->stopped = true;
        }
        changed.notify_all();
        lock.unlock();
        stopForGood();
    }

    // Under the lock.
    void spawnIfNeeded(int lane) {
        while (!closing && static_cast<int>(queue[lane].size()) > waiting[lane] &&
               counted[lane] < limit(lane) && threads < kMaxThreads) {
            auto* w = new Worker;
            w->lane = lane == 0 ? Lane::Header : Lane::Decode;
            workers.push_back(w);
            ++counted[lane];
            ++threads;
            std::thread([this, w] { run(w); }).detach();
        }
        if (!supervisorRunning && !closing) {
            supervisorRunning = true;
            std::thread([this] { superviseLoop(); }).detach();
        }
    }

    void run(Worker* w) {
        currentWorker = w;
        int lane = index(w->lane);
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            ++waiting[lane];
            work.wait(lock, [&] { return closing || !queue[lane].empty(); });
            --waiting[lane];
            if (closing) {
                stopHere(lock, w);
            }
            Job job = std::move(queue[lane].front());
            queue[lane].pop_front();
            w->busy = true;
            w->givenUpCall = std::move(job.givenUp);
            if (++busy == 1) {
                supervise.notify_all();  // something to watch again
            }
            lock.unlock();
            try {
                job.run();
            } catch (...) {
                // A job reports its own failures; one that throws ends only itself.
            }
            job.run = nullptr;
            PictureWorkers::checkpoint();
            lock.lock();
            w->busy = false;
            w->givenUpCall = nullptr;
            --busy;
            changed.notify_all();
            if (w->givenUp) {
                // Its lane has a replacement by now: this thread leaves.
                --threads;
                workers.erase(std::find(workers.begin(), workers.end(), w));
                currentWorker = nullptr;
                delete w;
                return;
            }
        }
    }

    void superviseLoop() {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            // Only a worker at work can get stuck: while none is, this thread sleeps
            // without waking, so a program at rest has no wake-ups from here.
            supervise.wait(lock, [&] { return closing || busy > 0; });
            supervise.wait_for(lock, kSuperviseEvery);
            if (closing) {
                stopHere(lock, nullptr);
            }
            std::int64_t now = nowNs();
            for (Worker* w : workers) {
                std::int64_t since = w->inCallSince.load();
                if (w->busy && !w->givenUp && since != 0 &&
                    now - since > std::chrono::nanoseconds(kGiveUpAfter).count()) {
                    w->givenUp = true;
                    --counted[index(w->lane)];
                    ++abandoned;
                    changed.notify_all();
                    if (w->givenUpCall) {
                        try {
                            w->givenUpCall();
                        } catch (...) {
                            // Only a message to the job's owner; it cannot stop the rest.
                        }
                        w->givenUpCall = nullptr;
                    }
                }
            }
            spawnIfNeeded(0);
            spawnIfNeeded(1);
        }
    }

    bool idle() const {
        if (!queue[0].empty() || !queue[1].empty()) {
            return false;
        }
        return std::none_of(workers.begin(), workers.end(),
                            [](const Worker* w) { return w->busy && !w->givenUp; });
    }

    bool allHalted() const {
        return std::all_of(workers.begin(), workers.end(), [](const Worker* w) {
            return w->stopped || !w->busy || w->inCallSince.load() != 0;
        });
    }
};

PictureWorkers& PictureWorkers::instance() {
    // Never destroyed: workers may outlive every destructor of the process.
    static PictureWorkers* workers = [] {
        auto* w = new PictureWorkers;
        if (QCoreApplication::instance() != nullptr) {
            qAddPostRoutine([] { PictureWorkers::instance().shutDown(2000); });
        }
        std::atexit([] { PictureWorkers::instance().shutDown(2000); });
        return w;
    }();
    return *workers;
}

PictureWorkers::PictureWorkers() : state_(new State) {}

void PictureWorkers::submit(Lane lane, std::function<void()> job, std::function<void()> givenUp) {
    std::unique_lock<std::mutex> lock(state_->m);
    if (state_->closing) {
        lock.unlock();
        return;  // the job and what it holds go here, outside the lock
    }
    int i = State::index(lane);
    state_->queue[i].push_back({std::move(job), std::move(givenUp)});
    state_->spawnIfNeeded(i);
    state_->work.notify_all();
}

bool PictureWorkers::waitForIdle(int timeoutMs) {
    std::unique_lock<std::mutex> lock(state_->m);
    return state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return state_->idle(); });
}

void PictureWorkers::shutDown(int timeoutMs) {
    std::deque<State::Job> dropped[2];
    {
        std::unique_lock<std::mutex> lock(state_->m);
        if (!state_->closing) {
            state_->closing = true;
            endBegun.store(true);
            dropped[0].swap(state_->queue[0]);
            dropped[1].swap(state_->queue[1]);
            state_->work.notify_all();
            state_->supervise.notify_all();
        }
        state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return state_->allHalted(); });
    }
}

int PictureWorkers::abandoned() const {
    std::unique_lock<std::mutex> lock(state_->m);
    return state_->abandoned;
}

PictureWorkers::SystemCall::SystemCall() {
    if (currentWorker != nullptr) {
        currentWorker->inCallSince.store(nowNs());
    }
}

PictureWorkers::SystemCall::~SystemCall() {
    if (currentWorker != nullptr) {
        currentWorker->inCallSince.store(0);
    }
    checkpoint();
}

void PictureWorkers::checkpoint() {
    if (!endBegun.load() || currentWorker == nullptr) {
        return;
    }
    State* s = instance().state_;
    std::unique_lock<std::mutex> lock(s->m);
    s->stopHere(lock, currentWorker);
}

bool PictureWorkers::closing() {
    return endBegun.load();
}

}  // namespace qtui
