#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QtGlobal>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

#include "qt/browser/picture_entry.h"
#include "qt/browser/picture_pipeline.h"

namespace qtui {

// The pictures one view asks the pipeline for: their headers, one entry per key with its
// state and the pages that want it, and the order in which their decodes go to the
// pipeline's jobs. A page (named by its id) keeps only what it draws; what it waits for,
// and what failed for it, is here; the view hears of every change through its client.
//
// The states (PictureState) of a picture's file (SourceInfo), written here only:
//   Unknown --readHeader--> ReadingHeader --a picture that can be shown--> Known
//   ReadingHeader --nothing to show, or its worker given up--> Failed
//   ReadingHeader --no page holds the file any more by its turn--> (not read, no answer)
//   Known --a decode finds the file changed--> Known with the new header, or Failed
// The states of an entry, once its file's header is known:
//   (none) --request--> Queued --its turn, room reserved--> Decoding
//   Queued --no page wants it by its turn, or its file no longer names a picture--> (none)
//   Queued --it does not fit the budget--> Queued (room made once, then it waits: a wait
//            of the program's own is never a failure)
//   Decoding --pixels--> (none): ready, in the cache and held by the pages that wanted it
//   Decoding --no pixels from the file as its header said--> Failed for those pages
//   Decoding --the file changed since its header, or its worker was given up--> (none):
//            its file's new state decides what the next paint does
//   Failed --another page asks--> Queued (its old pages still see the failure)
//   Failed --its pages gone (setPages)--> (none)
//
// The order:
// - Newest first: what was asked last is what is on screen now. At most
//   kMaxDecodesInFlight go at once, and of the queue only the newest kMaxQueuedDecodes
//   are kept (the older ones are for places scrolled past: a later paint asks again).
// - A decode that would not fit the budget first makes room: from the event loop, the
//   client lets go of what it holds for other pages (the pictures ahead, the page it
//   still shows), once; then it waits for the room that answers free.
// - The pictures ahead come from the client's planner only when nothing of the view's own
//   waits, at the priority of everything else, most likely first, and always leave one
//   decode free for the page on screen.
class PictureRequests : public QObject {
    Q_OBJECT

  public:
    static constexpr qsizetype kMaxDecodesInFlight = 6;
    static constexpr std::size_t kMaxQueuedDecodes = 64;

    using State = PictureState;  // of an entry: Queued, Decoding or Failed
    // What a decode's answer turned out to be.
    enum class Outcome { Ready, Failed, Changed };

    class Client {
      public:
        virtual ~Client() = default;
        // Whether the view's planner still wants the picture ahead.
        virtual bool aheadWants(const QByteArray& key) const = 0;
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
        // The file's header is read (its state is Known or Failed now).
        virtual void headerRead(const std::shared_ptr<SourceInfo>& info) = 0;
        // A decode's answer; `resized`: the file changed into one of another size (or
        // none). The pages that wanted it are still told by wantedBy meanwhile.
        virtual void decoded(const PictureDecode& decode, const Decoded& answer, Outcome outcome,
                             bool resized) = 0;
    };

    PictureRequests(PicturePipeline& pictures, Client& client);

    // Reads the file's header, if no one has yet. A header no page holds any more by the
    // time a worker is free (a picture stepped past) is not read: it would only keep the
    // pictures after it waiting.
    void readHeader(const std::shared_ptr<SourceInfo>& info, PictureJobs::Priority priority);
    // The view's pages now: what any other page wanted or saw fail is forgotten.
    void setPages(quint64 newest, quint64 shown);
    // `page` asks for this decode now: it goes first.
    void request(quint64 page, PictureDecode decode);
    // Starts what may start now.
    void dispatch();

    std::optional<State> state(const QByteArray& key) const;
    bool wantedBy(quint64 page, const QByteArray& key) const;
    bool failedFor(quint64 page, const QByteArray& key) const;
    // Whether `page` waits for any picture.
    bool waitsFor(quint64 page) const;
    QSet<QByteArray> decoding() const;
    std::size_t queued() const;

  private:
    struct Entry {
        PictureDecode decode;
        State state = State::Queued;
        QSet<quint64> pages;      // those that want it
        QSet<quint64> failedFor;  // those it failed for
    };
    bool live(quint64 page) const { return page == newest_ || page == shown_; }
    bool wanted(const Entry& entry) const;
    // Whether a decode of this plan may start now; when it would not fit, room is made
    // first (and false answered).
    bool makeRoom(const DecodePlan& plan);
    bool start(const PictureDecode& decode, PictureJobs::Priority priority);
    void answered(const PictureDecode& decode, const Decoded& answer);
    // Out of the queue or of flight: failed for its pages, or gone.
    void settle(QHash<QByteArray, Entry>::iterator it, bool failed);

    PicturePipeline& pictures_;
    Client& client_;
    QHash<QByteArray, Entry> entries_;
    std::deque<QByteArray> order_;  // the queued, newest first
    qsizetype inFlight_ = 0;
    quint64 newest_ = 0;
    quint64 shown_ = 0;
    bool roomScheduled_ = false;
    bool roomMade_ = false;
};

}  // namespace qtui
