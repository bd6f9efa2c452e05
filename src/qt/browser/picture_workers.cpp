#include "qt/browser/picture_workers.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/steady_clock.h"
#include "qt/browser/picture_executor.h"

namespace qtui {

namespace {

constexpr int kHeaderThreads = 2;
constexpr auto kSuperviseEvery = std::chrono::milliseconds(200);

// Pictures decoded ahead keep several in flight at once; a core is left to the
// user-interface thread.
int decodeThreads() {
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 2, 6);
}

// The stamp of a worker outside any system call: a manual clock may well read 0.
constexpr std::int64_t kNotInCall = INT64_MIN;

// The folder of a file: what holds it is one mount.
std::string folderOf(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::atomic<bool> endBegun{false};

// Stops the calling thread for good: the process is ending and nothing this thread
// could still do is wanted. It holds no lock here.
[[noreturn]] void stopForGood() {
    for (;;) {
        ::pause();
    }
}

std::mutex standInLock;
std::function<void(const std::string&)> standIn;

}  // namespace

struct Worker {
    PictureWorkers::State* owner = nullptr;
    PictureWorkers::Lane lane;
    std::function<void()> givenUpCall;                  // of the job it runs
    std::atomic<std::int64_t> inCallSince{kNotInCall};  // in ms of its owner's clock
    std::string path;                                   // of the job it runs
    bool busy = false;
    bool shownJob = false;  // the job is for the picture on screen
    bool givenUp = false;
    bool replaced = false;  // given up, and no longer counted in its lane
    bool stopped = false;
};

namespace {
thread_local Worker* currentWorker = nullptr;
}

struct PictureWorkers::State {
    State(platform::Clock& c, bool self) : clock(c), superviseItself(self) {}
    platform::Clock& clock;
    const bool superviseItself;
    std::mutex m;
    std::condition_variable work;     // a job was queued, or the end began
    std::condition_variable changed;  // a worker finished a job or stopped
    std::condition_variable supervise;
    struct Job {
        std::function<void()> run;
        std::function<void()> givenUp;
        std::string path;
    };
    // By lane, then the picture on screen [0] before the rest [1].
    std::deque<Job> queue[2][2];
    // A stopped worker's entry is never freed: its thread still refers to it.
    std::vector<Worker*> workers;
    int counted[2] = {0, 0};  // workers of the lane not given up
    int waiting[2] = {0, 0};  // of those, the ones waiting for a job
    int others[2] = {0, 0};   // of those, the ones running a job not for the picture on screen
    int busy = 0;             // workers inside a job, given up or not
    int abandoned = 0;
    int stuck = 0;                          // given up and still in the kernel
    std::map<std::string, int> stuckFiles;  // file -> workers stuck in it
    std::map<std::string, int> stuckFolders;
    bool closing = false;
    bool supervisorRunning = false;

    static int index(Lane lane) { return lane == Lane::Header ? 0 : 1; }
    int limit(int lane) const { return lane == 0 ? kHeaderThreads : decodeThreads(); }

    // Whether a job on `path` would only hang another worker. Under the lock.
    bool hung(const std::string& path) const {
        if (path.empty()) {
            return false;
        }
        if (stuckFiles.count(path) != 0) {
            return true;
        }
        return stuck >= kMaxStuck && stuckFolders.count(folderOf(path)) != 0;
    }

    // Whether a worker of the lane could take a job now.
    bool runnable(int lane) const {
        return !queue[lane][0].empty() ||
               (!queue[lane][1].empty() && others[lane] < limit(lane) - 1);
    }

    int runnableCount(int lane) const {
        int rest = std::max(0, limit(lane) - 1 - others[lane]);
        return static_cast<int>(queue[lane][0].size()) +
               std::min(static_cast<int>(queue[lane][1].size()), rest);
    }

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
        while (!closing && runnableCount(lane) > waiting[lane] && counted[lane] < limit(lane)) {
            auto* w = new Worker;
            w->owner = this;
            w->lane = lane == 0 ? Lane::Header : Lane::Decode;
            workers.push_back(w);
            ++counted[lane];
            std::thread([this, w] { run(w); }).detach();
        }
        if (superviseItself && !supervisorRunning && !closing) {
            supervisorRunning = true;
            std::thread([this] { superviseLoop(); }).detach();
        }
    }

    // Takes the next job a worker of the lane may run; the jobs of files that hung
    // meanwhile are answered as given up instead (their calls go to `refused`).
    bool take(int lane, Job& job, bool& shown, std::vector<std::function<void()>>& refused) {
        while (runnable(lane)) {
            shown = !queue[lane][0].empty();
            std::deque<Job>& q = queue[lane][shown ? 0 : 1];
            job = std::move(q.front());
            q.pop_front();
            if (!hung(job.path)) {
                return true;
            }
            if (job.givenUp) {
                refused.push_back(std::move(job.givenUp));
            }
            job = Job{};
        }
        return false;
    }

    void run(Worker* w) {
        currentWorker = w;
        int lane = index(w->lane);
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            Job job;
            bool shown = false;
            std::vector<std::function<void()>> refused;
            ++waiting[lane];
            work.wait(lock, [&] { return closing || runnable(lane); });
            --waiting[lane];
            if (closing) {
                stopHere(lock, w);
            }
            if (!take(lane, job, shown, refused)) {
                if (!refused.empty()) {
                    lock.unlock();
                    answer(refused);
                    lock.lock();
                }
                continue;
            }
            w->busy = true;
            w->shownJob = shown;
            w->path = job.path;
            w->givenUpCall = std::move(job.givenUp);
            if (!shown) {
                ++others[lane];
            }
            if (++busy == 1) {
                supervise.notify_all();  // something to watch again
            }
            lock.unlock();
            answer(refused);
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
            if (!shown && !w->replaced) {
                --others[lane];
            }
            changed.notify_all();
            if (w->givenUp) {
                // Back from the kernel: its file and folder answer again.
                --stuck;
                if (!w->path.empty()) {
                    if (--stuckFiles[w->path] == 0) {
                        stuckFiles.erase(w->path);
                    }
                    std::string folder = folderOf(w->path);
                    if (--stuckFolders[folder] == 0) {
                        stuckFolders.erase(folder);
                    }
                }
                if (!w->replaced) {
                    // It was never replaced: it takes its place in the lane again.
                    w->givenUp = false;
                    w->path.clear();
                    work.notify_all();
                    continue;
                }
                // Its lane has a replacement by now: this thread leaves.
                workers.erase(std::find(workers.begin(), workers.end(), w));
                currentWorker = nullptr;
                delete w;
                return;
            }
            w->path.clear();
        }
    }

    static void answer(std::vector<std::function<void()>>& calls) {
        for (auto& call : calls) {
            try {
                call();
            } catch (...) {
                // Only a message to the job's owner; it cannot stop the rest.
            }
        }
        calls.clear();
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
            check(clock.nowMs());
        }
    }

    // Under the lock.
    void check(std::int64_t now) {
        for (Worker* w : workers) {
            std::int64_t since = w->inCallSince.load();
            if (w->busy && !w->givenUp && since != kNotInCall && now - since > kGiveUpAfterMs) {
                w->givenUp = true;
                ++abandoned;
                ++stuck;
                if (!w->path.empty()) {
                    ++stuckFiles[w->path];
                    ++stuckFolders[folderOf(w->path)];
                }
                // Replaced while the reserve for stuck workers lasts; past it (only
                // mounts not seen to hang before get work then), the lane shrinks.
                if (stuck <= kMaxStuck) {
                    w->replaced = true;
                    int lane = index(w->lane);
                    --counted[lane];
                    if (!w->shownJob) {
                        --others[lane];
                    }
                }
                changed.notify_all();
                work.notify_all();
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

    bool idle() const {
        for (const auto& lane : queue) {
            for (const auto& q : lane) {
                if (!q.empty()) {
                    return false;
                }
            }
        }
        return std::none_of(workers.begin(), workers.end(),
                            [](const Worker* w) { return w->busy && !w->givenUp; });
    }

    bool allHalted() const {
        return std::all_of(workers.begin(), workers.end(), [](const Worker* w) {
            return w->stopped || !w->busy || w->inCallSince.load() != kNotInCall;
        });
    }
};

PictureWorkers& PictureWorkers::instance() {
    // Never destroyed: workers may outlive every destructor of the process.
    static PictureWorkers* workers = [] {
        // The toolkit takes the first thread that asks for its thread data for its main
        // thread, and a job asks (a picture's file device is a QObject). Workers made
        // before the toolkit starts (the first picture's decode, begun as the program
        // starts) would have one of them taken for it, the application then started on a
        // thread the toolkit does not count as its main one, and the window's expose left
        // unhandled for seconds, or for good: the thread that makes them asks first.
        QThread::currentThread();
        auto* w = new PictureWorkers(*new platform::SteadyClock);
        if (QCoreApplication::instance() != nullptr) {
            qAddPostRoutine([] { PictureWorkers::instance().shutDown(2000); });
        }
        std::atexit([] { PictureWorkers::instance().shutDown(2000); });
        return w;
    }();
    return *workers;
}

PictureWorkers::PictureWorkers(platform::Clock& clock, bool superviseItself)
    : state_(new State(clock, superviseItself)) {}

void PictureWorkers::check(std::int64_t nowMs) {
    std::unique_lock<std::mutex> lock(state_->m);
    if (!state_->closing) {
        state_->check(nowMs);
    }
}

void PictureWorkers::submit(Lane lane, std::function<void()> job, std::function<void()> givenUp,
                            Priority priority, const std::string& path) {
    std::unique_lock<std::mutex> lock(state_->m);
    if (state_->closing) {
        lock.unlock();
        return;  // the job and what it holds go here, outside the lock
    }
    if (state_->hung(path)) {
        // Its file system did not answer before: the job would only hang a worker too.
        lock.unlock();
        job = nullptr;
        if (givenUp) {
            try {
                givenUp();
            } catch (...) {
                // Only a message to the job's owner.
            }
        }
        return;
    }
    int i = State::index(lane);
    state_->queue[i][priority == Priority::Shown ? 0 : 1].push_back(
        {std::move(job), std::move(givenUp), path});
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
            for (int lane = 0; lane < 2; ++lane) {
                for (int p = 0; p < 2; ++p) {
                    for (State::Job& job : state_->queue[lane][p]) {
                        dropped[lane].push_back(std::move(job));
                    }
                    state_->queue[lane][p].clear();
                }
            }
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

int PictureWorkers::stuck() const {
    std::unique_lock<std::mutex> lock(state_->m);
    return state_->stuck;
}

void PictureWorkers::setFileSystemStandIn(std::function<void(const std::string&)> enter) {
    std::lock_guard<std::mutex> guard(standInLock);
    standIn = std::move(enter);
}

void PictureWorkers::enterFile(const std::string& path) {
    std::function<void(const std::string&)> enter;
    {
        std::lock_guard<std::mutex> guard(standInLock);
        enter = standIn;
    }
    if (enter) {
        SystemCall call;
        enter(path);
    }
}

PictureWorkers::SystemCall::SystemCall() {
    if (currentWorker != nullptr) {
        currentWorker->inCallSince.store(currentWorker->owner->clock.nowMs());
    }
}

PictureWorkers::SystemCall::~SystemCall() {
    if (currentWorker != nullptr) {
        currentWorker->inCallSince.store(kNotInCall);
    }
    checkpoint();
}

void PictureWorkers::checkpoint() {
    if (!endBegun.load() || currentWorker == nullptr) {
        return;
    }
    State* s = currentWorker->owner;
    std::unique_lock<std::mutex> lock(s->m);
    s->stopHere(lock, currentWorker);
}

bool PictureWorkers::closing() {
    return endBegun.load();
}

namespace {

class WorkersExecutor : public PictureExecutor {
  public:
    void submit(Lane lane, std::function<void()> job, std::function<void()> givenUp,
                Priority priority, const std::string& path) override {
        PictureWorkers::instance().submit(lane, std::move(job), std::move(givenUp), priority, path);
    }
};

}  // namespace

PictureExecutor& pictureWorkersExecutor() {
    static WorkersExecutor executor;
    return executor;
}

}  // namespace qtui
