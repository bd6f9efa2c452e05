/*
 * Keeps a view's decodes in a queue, newest first, and sends them to the pipeline's jobs as slots
 * and memory allow. request puts a decode at the front and calls dispatch, which drops what the
 * client no longer wants, has makeRoom check the budget and lets start send the rest; each answer
 * goes to the client and dispatches again. A key is in inFlight_ from its start to its answer, and
 * that set both limits the count and stops duplicates.
 */
#include "qt/browser/picture_scheduler.h"

#include <QTimer>
#include <algorithm>
#include <utility>

namespace qtui {

DecodeScheduler::DecodeScheduler(PicturePipeline& pictures, Client& client)
    : pictures_(pictures), client_(client) {
    connect(&pictures_.jobs(), &PictureJobs::roomFreed, this, [this] { dispatch(); });
}

void DecodeScheduler::request(PictureDecode decode) {
    if (inFlight_.contains(decode.key)) {
        return;
    }
    auto queued = std::find_if(queue_.begin(), queue_.end(),
                               [&](const PictureDecode& q) { return q.key == decode.key; });
    if (queued != queue_.end()) {
        if (queued != queue_.begin()) {
            // The decode already queued is the one moved forward; the one passed in is not used.
            PictureDecode q = std::move(*queued);
            queue_.erase(queued);
            queue_.push_front(std::move(q));
        }
    } else {
        queue_.push_front(std::move(decode));
        if (queue_.size() > kMaxQueuedDecodes) {
            queue_.pop_back();
        }
    }
    dispatch();
}

bool DecodeScheduler::makeRoom(const DecodePlan& plan) {
    PictureCache& cache = pictures_.cache();
    if (!plan.possible || cache.used() + cache.reserved() + plan.cost <= kPictureBudget ||
        roomMade_) {
        return true;  // it fits, or all else is let go already (a decode alone gets its room)
    }
    // From the event loop: this runs inside a paint or a probe of the view's pages.
    if (!roomScheduled_) {
        roomScheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            roomScheduled_ = false;
            client_.letGoForOthers();
            // Lets the front decode pass makeRoom on the retry even if too little was freed.
            roomMade_ = true;
            dispatch();
        });
    }
    return false;
}

bool DecodeScheduler::start(const PictureDecode& decode, PictureJobs::Priority priority) {
    const bool started = pictures_.jobs().decode(
        decode.request, *decode.info->source, this,
        [this, decode](const Decoded& answer) {
            // Removed before the client hears, since request ignores keys in flight and the client
            // may ask for this one again within the call.
            inFlight_.remove(decode.key);
            client_.decoded(decode, answer);
            dispatch();
        },
        priority);
    if (started) {
        inFlight_.insert(decode.key);
    }
    return started;
}

void DecodeScheduler::dispatch() {
    while (inFlight_.size() < kMaxDecodesInFlight && !queue_.empty()) {
        const PictureDecode& q = queue_.front();
        if (!client_.wants(q.key) || inFlight_.contains(q.key) || !q.info || !q.info->source) {
            queue_.pop_front();
            continue;
        }
        if (!makeRoom(planDecode(*q.info->source, q.request))) {
            return;  // once what the view holds for other pages is let go
        }
        if (!start(q, client_.priority())) {
            return;  // no room yet: a decode that finishes frees some
        }
        roomMade_ = false;
        // q refers into queue_, so the pop waits until start has copied what the answer needs.
        queue_.pop_front();
    }
    // Pictures ahead start only behind an empty queue and with at most four decodes in flight, as
    // 5 + 1 < 6 fails.
    while (queue_.empty() && inFlight_.size() + 1 < kMaxDecodesInFlight) {
        const PictureDecode* next = client_.nextAhead([this](const QByteArray& key) {
            return inFlight_.contains(key) || pictures_.cache().contains(key);
        });
        if (next == nullptr || !next->info || !next->info->source) {
            break;
        }
        if (!start(*next, PictureJobs::Priority::Other)) {
            return;
        }
        client_.aheadStarted();
    }
}

}  // namespace qtui
