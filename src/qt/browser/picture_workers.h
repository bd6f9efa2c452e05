#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace qtui {

// The threads that read picture files: headers on one lane, pixels on another, so that a
// header never waits behind a long decode.
//
// Any file can sit on a mount that stopped answering, and a thread inside such a read
// cannot be interrupted. So these threads are never joined: a worker that has been in a
// system call for long is given up and replaced (its lane goes on with a new thread),
// and when the application ends, every worker stops at its next step and stays stopped
// while the process exits, wherever it was (a worker still in the kernel stops when it
// comes back). Closing the program therefore never waits for a file.
//
// A worker given up does not count against its lane: the lane goes on at full strength.
// At most kMaxStuck workers are left in the kernel that way. A file whose job hung gets
// no more work until that worker comes back: its next jobs are given up at once. Once
// kMaxStuck are stuck, so are the jobs of every folder that holds a stuck worker, so
// that a dead mount cannot make threads without end while other mounts are served.
//
// Each lane keeps one worker for the picture on screen: other work never takes the last
// free worker of a lane, and jobs for the picture on screen go first.
//
// These rules read one clock, injected: the program's is the steady clock. A worker
// stamps the time it enters a system call; a supervisor's step (check) compares the
// stamps with the time it is given. The program's supervisor is a thread that takes that
// step every 200 ms while a worker is at work; a test's takes it by hand on a manual clock.
class PictureWorkers {
  public:
    enum class Lane { Header, Decode };
    enum class Priority { Shown, Other };

    // Workers left in the kernel beyond the lanes' own.
    static constexpr int kMaxStuck = 48;
    // A worker longer than this in one system call is taken for stuck: a local disk
    // answers in milliseconds, even a busy one.
    static constexpr std::int64_t kGiveUpAfterMs = 1000;

    // The program's workers, on the steady clock and supervised by a thread of their own.
    static PictureWorkers& instance();

    // Workers of their own on `clock`; with `superviseItself` false nothing is given up
    // but by calls to check. The threads are never joined, so the object must never be
    // destroyed (it has no destructor to call).
    explicit PictureWorkers(platform::Clock& clock, bool superviseItself = true);
    PictureWorkers(const PictureWorkers&) = delete;
    PictureWorkers& operator=(const PictureWorkers&) = delete;

    // The supervisor's step at `nowMs` of the clock: every worker in one system call for
    // more than kGiveUpAfterMs is given up (its job's `givenUp` called, its file and
    // folder marked as hung) and, while no more than kMaxStuck are stuck, replaced, so
    // that its lane keeps its capacity; workers are started for the jobs that can run.
    void check(std::int64_t nowMs);

    // Queues a job; it runs on a worker of the lane. Jobs queued after the end began, or
    // still queued then, never run. `givenUp`, when set, is called (on another thread, or
    // at once when the job's file already hung) if the worker running the job is given up
    // in a system call: what the job holds for its answer can be let go, the answer may
    // never come. `path` names the file the job reads, when it reads one.
    void submit(Lane lane, std::function<void()> job, std::function<void()> givenUp = nullptr,
                Priority priority = Priority::Other, const std::string& path = {});

    // Waits until no job is queued or running, at most timeoutMs. For tests and
    // benchmarks; a worker stuck in the kernel keeps it from returning true.
    bool waitForIdle(int timeoutMs);

    // Stops every worker at its next step; waits at most timeoutMs for those that are
    // computing, never for those in the kernel. Runs as the application ends.
    void shutDown(int timeoutMs);

    // How many workers were given up in a system call since the start, and how many of
    // them are still in the kernel now.
    int abandoned() const;
    int stuck() const;

    // Tests stand in for a file system that stops answering: `enter` is called, as a
    // system call of the worker, each time a job is about to read a file (enterFile).
    static void setFileSystemStandIn(std::function<void(const std::string& path)> enter);
    static void enterFile(const std::string& path);

    // Marks the calling worker as inside a system call on a file (open, stat, read), for
    // as long as the object lives. On any other thread it does nothing. Leaving it is a
    // point where a worker stops when the application ends.
    class SystemCall {
      public:
        SystemCall();
        ~SystemCall();
        SystemCall(const SystemCall&) = delete;
        SystemCall& operator=(const SystemCall&) = delete;
    };

    // A point where a worker stops when the application ends (never returns then).
    static void checkpoint();

    // Whether the end has begun: work under way can give up.
    static bool closing();

    struct State;

  private:
    State* state_;
};

}  // namespace qtui
