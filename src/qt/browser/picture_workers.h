#pragma once

#include <functional>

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
class PictureWorkers {
  public:
    enum class Lane { Header, Decode };

    static PictureWorkers& instance();

    // Queues a job; it runs on a worker of the lane. Jobs queued after the end began, or
    // still queued then, never run. `givenUp`, when set, is called (on another thread) if
    // the worker running the job is given up in a system call: what the job holds for its
    // answer can be let go, the answer may never come.
    void submit(Lane lane, std::function<void()> job, std::function<void()> givenUp = nullptr);

    // Waits until no job is queued or running, at most timeoutMs. For tests and
    // benchmarks; a worker stuck in the kernel keeps it from returning true.
    bool waitForIdle(int timeoutMs);

    // Stops every worker at its next step; waits at most timeoutMs for those that are
    // computing, never for those in the kernel. Runs as the application ends.
    void shutDown(int timeoutMs);

    // How many workers were given up in a system call since the start.
    int abandoned() const;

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
    PictureWorkers();
    State* state_;
};

}  // namespace qtui
