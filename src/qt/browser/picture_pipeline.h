#pragma once

#include <QObject>
#include <string>

#include "qt/browser/picture_executor.h"
#include "qt/browser/picture_store.h"

namespace qtui {

// The picture pipeline: every picture a view or an image box needs goes through the one
// object the platform makes (QtPlatform, or a test) and hands to its windows' views.
//
// Who owns what
// - The pipeline owns the cache and the memory budget (PictureCache): every decoded
//   picture it keeps, every decode under way at the most it can need, and the further
//   frames of every animation still held count against kPictureBudget until let go.
// - It owns the jobs (PictureJobs): headers and decodes sent to the executor, and their
//   answers brought back to the user-interface thread. A decode reserves its room before
//   it is sent and gives it back when its answer (or the executor's verdict that its
//   worker hung) comes, whoever asked for it. Answers to a receiver that is gone, or
//   that come after the pipeline is gone, are dropped.
// - It owns the first picture: the picture the program is started on is requested here
//   while the window is built, at the size and in the part a view will ask for (one
//   job: header and pixels, the part the screen shows and no margin); a view that needs
//   it meanwhile waits for it instead of decoding it again (firstPicturePending), and
//   draws it while it holds all the view has in sight. On a local X display that job
//   begins before the toolkit is up, for the screen the display's root window guesses
//   (startFirstPicture), and is taken once the toolkit's screen shows it fits. The views
//   say whether they await their own first picture (viewAwaitsFirstPicture), and a window
//   about to appear for the first time waits, at most a bounded time, while either is
//   awaited (firstPictureAwaited, told by firstPictureDecoded and firstPictureWaitChanged).
// - The executor is injected: the program's is the picture workers (picture_workers.h),
//   whose threads may hang in the kernel and are given up without shrinking the capacity
//   for new work, and which send no more work to a file or mount that hung. A test's
//   runs each job when the test says so, so these rules run without threads or waits.
// - The picture workers own the hung-worker rules (more than kGiveUpAfterMs in one
//   system call, at most kMaxStuck left in the kernel, no more work for a file that
//   hung, the lanes at full strength), on an injected clock: the program's is the
//   steady clock, read by a supervisor thread; a test takes the supervisor's step
//   (PictureWorkers::check) by hand on a manual clock.
// - One entry per picture key, with its state (PictureState, picture_entry.h): the
//   header part (unknown, its header being read, known, or failed) lives in the file's
//   SourceInfo, shared by the pages made from one another; the pixel part (queued,
//   decoding, failed for the pages that saw it fail) in the requests of the view that
//   asked (PictureRequests, picture_requests.h), with the pages that want it; ready is
//   the cache's, and what a page last drew. Only the requests write these states, and
//   they tell the view of each change (headerRead, decoded): a header read, a decode's
//   pixels, a failure, or a file found changed since its header (then its header is the
//   new one, or failed, and the next paint asks anew).
// - The requests of a view also own the order of its decodes: newest first, at most
//   six at once, only the newest 64 queued; a decode no page of the view wants by its
//   turn is dropped; one that would not fit the budget first has the view let go of
//   what it holds for other pages (the pictures ahead, the page still on screen), once,
//   then waits for the room an answer frees; the view's planner's pictures go only when
//   nothing of its own waits, and leave one decode free for the page on screen.
// - The planner for the pictures ahead (AheadPlanner, picture_ahead.h), one per view,
//   owns the hint's pictures: their headers, the pages their forecasts give them and the
//   decodes those would ask for. It says which header to read and which decodes to
//   queue, most likely first, within the memory the cache keeps (kKeptPictures); it
//   reads no file and lays out no page.
// - The views (BrowserWidget) own their pages, each named by an id and keeping only
//   what it draws (what the last paint drew stays held there, so a picture the cache
//   lets go still shows), the animation clock of the pictures they draw, and the timing
//   of the planner: they lay out off screen the forecast pages it asks for, and draw
//   what their requests say is there. A long flat page (the strip's) is laid out in
//   pieces, each when it comes near the part in view (browser_pieces.h); a picture of a
//   piece not yet laid out is not asked for.
//
// The states of one picture of a page: unknown, its header being read, known (its size
// and orientation decided by the program's own parser), queued, its pixels being
// decoded at the size and in the part drawn (one rule, decode_sizing.h, for every
// caller), ready (in the cache, held by the page), or failed (its file names no picture
// that can be shown, or its file system did not answer). A wait of the program's own (a
// queue, the budget) is never a failure: such a decode is asked for again when room is
// freed (roomFreed).
//
// The priorities: the picture on screen (the image view's) first, on both lanes of the
// executor; then what the hint says comes next, planned by the view's AheadPlanner and
// started by its requests with the workers the page on screen leaves free; thumbnails
// and the rest after. Each lane keeps one worker that only the picture on screen may
// take.
class PicturePipeline {
  public:
    explicit PicturePipeline(PictureExecutor& executor = pictureWorkersExecutor());
    PicturePipeline(const PicturePipeline&) = delete;
    PicturePipeline& operator=(const PicturePipeline&) = delete;

    PictureCache& cache() { return cache_; }
    PictureJobs& jobs() { return jobs_; }

    // The picture the program is started on, requested for the primary screen while its
    // window is built: named as the program will name it once its folder is the current
    // one, so that the view asks for the very same key.
    // With `early` from startFirstPicture for the same path, its name is the one used and
    // its decode is taken if it fits the screen.
    void requestFirstPicture(const std::string& path, const FirstPictureStart& early = {});

    // The first picture's decode begun before the toolkit is up, for the screen the
    // display's root window guesses, where that guess is safe to read (see
    // FirstPictureStart and localDisplaySize): nothing begins otherwise, and the start
    // only carries the picture's name.
    static FirstPictureStart startFirstPicture(const std::string& path);

  private:
    PictureCache cache_;
    PictureJobs jobs_;
};

}  // namespace qtui
