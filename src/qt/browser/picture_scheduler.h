#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <cstddef>
#include <deque>
#include <functional>

#include "qt/browser/picture_entry.h"
#include "qt/browser/picture_pipeline.h"

namespace qtui {

// The order in which one view's decodes go to the pipeline's jobs, and the room they
// need. The view asks for what its pages draw; the pictures ahead come from its planner
// through the client, only when nothing of its own waits.
//
// - Newest first: what was asked last is what is on screen now. At most
//   kMaxDecodesInFlight go at once, and of the queue only the newest kMaxQueuedDecodes
//   are kept (the older ones are for places scrolled past: a later paint asks again).
// - A decode no page of the view wants any more by its turn (the client says) is
//   dropped, not started.
// - A decode that would not fit the budget first makes room: from the event loop, the
//   client lets go of what it holds for other pages (the pictures ahead, the page it
//   still shows), once; then it waits for the room that answers free.
// - The pictures ahead go at the priority of everything else, most likely first, and
//   always leave one decode of the view's free for the page on screen.
class DecodeScheduler : public QObject {
    Q_OBJECT

  public:
    static constexpr qsizetype kMaxDecodesInFlight = 6;
    static constexpr std::size_t kMaxQueuedDecodes = 64;

    class Client {
      public:
        virtual ~Client() = default;
        // Whether a page of the view, or its planner, still wants the picture.
        virtual bool wants(const QByteArray& key) const = 0;
        // The priority of the view's own decodes.
        virtual PictureJobs::Priority priority() const = 0;
        // Lets go of everything the view holds but the page that needs the room.
        virtual void letGoForOthers() = 0;
        // The next decode ahead, most likely first, passing over those `skip` names;
        // none when nothing is planned.
        virtual const PictureDecode* nextAhead(
            const std::function<bool(const QByteArray&)>& skip) = 0;
        // The one nextAhead answered has been started.
        virtual void aheadStarted() = 0;
        // A decode's answer (a failure has no image).
        virtual void decoded(const PictureDecode& decode, const Decoded& answer) = 0;
    };

    DecodeScheduler(PicturePipeline& pictures, Client& client);

    // A page asks for this decode now: it goes first.
    void request(PictureDecode decode);
    // Starts what may start now.
    void dispatch();
    const QSet<QByteArray>& inFlight() const { return inFlight_; }
    std::size_t queued() const { return queue_.size(); }

  private:
    // Whether a decode of `cost` may start now; when it would not fit, room is made
    // first (and false answered).
    bool makeRoom(const DecodePlan& plan);
    bool start(const PictureDecode& decode, PictureJobs::Priority priority);

    PicturePipeline& pictures_;
    Client& client_;
    std::deque<PictureDecode> queue_;  // newest first
    QSet<QByteArray> inFlight_;
    bool roomScheduled_ = false;
    bool roomMade_ = false;
};

}  // namespace qtui
