#pragma once

#include <functional>
#include <string>

#include "qt/browser/picture_workers.h"

namespace qtui {

// Where the pipeline's reading runs. The program's is the picture workers, threads that
// may hang in the kernel and are given up there; a test's runs each job when it says so,
// on its own thread, and gives up what it chooses, so the pipeline's rules are checked
// without threads or waits.
class PictureExecutor {
  public:
    using Lane = PictureWorkers::Lane;
    using Priority = PictureWorkers::Priority;
    virtual ~PictureExecutor() = default;
    // As PictureWorkers::submit: `givenUp` is called instead of an answer when the job's
    // worker is given up (or at once, for a file that already hung); either may come on
    // any thread.
    virtual void submit(Lane lane, std::function<void()> job, std::function<void()> givenUp,
                        Priority priority, const std::string& path) = 0;
};

// The picture workers as an executor: the one the program runs on.
PictureExecutor& pictureWorkersExecutor();

}  // namespace qtui
