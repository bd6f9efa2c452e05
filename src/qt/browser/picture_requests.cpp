/*
 * Turns what a view's pages ask for into header probes and decodes, and the answers into entry
 * states and calls to the client. A decode enters through request, which puts its key at the front
 * of order_; dispatch takes keys from there, makes room if needed and hands them to start;
 * answered settles the entry and dispatches again. entries_ and order_ must agree: a Queued entry
 * has its key in order_ once. inFlight_ counts the decodes sent and not yet answered, those for
 * pictures ahead included.
 */
#include "qt/browser/picture_requests.h"

#include <QTimer>
#include <algorithm>
#include <utility>

namespace qtui {

PictureRequests::PictureRequests(PicturePipeline& pictures, Client& client)
    : pictures_(pictures), client_(client) {
    connect(&pictures_.jobs(), &PictureJobs::roomFreed, this, [this] { dispatch(); });
}

void PictureRequests::readHeader(const std::shared_ptr<SourceInfo>& info,
                                 PictureJobs::Priority priority) {
    if (info->state != PictureState::Unknown) {
        return;
    }
    info->state = PictureState::ReadingHeader;
    // The probe refers to the file's info weakly, so a pending read does not keep it alive; once
    // locked in the answer, it lasts through the client's call.
    std::weak_ptr<SourceInfo> weak = info;
    pictures_.jobs().probe(
        info->path, this,
        [this, weak](const std::optional<PictureSource>& source) {
            std::shared_ptr<SourceInfo> info = weak.lock();
            if (!info || info->state != PictureState::ReadingHeader) {
                return;
            }
            info->state = source ? PictureState::Known : PictureState::Failed;
            info->source = source;
            client_.headerRead(info);
        },
        priority, weak);
}

void PictureRequests::setPages(quint64 newest, quint64 shown) {
    newest_ = newest;
    shown_ = shown;
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto gone = [this](quint64 page) { return !live(page); };
        it->pages.removeIf(gone);
        it->failedFor.removeIf(gone);
        // Only Failed entries are erased here. A Queued one that lost its pages stays until
        // dispatch reaches its key in order_, and a Decoding one until its answer settles it.
        if (it->state == State::Failed && it->failedFor.isEmpty()) {
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void PictureRequests::request(quint64 page, PictureDecode decode) {
    auto it = entries_.find(decode.key);
    if (it == entries_.end()) {
        const QByteArray key = decode.key;  // before the decode is moved into its entry
        it = entries_.insert(key, Entry{std::move(decode), State::Queued, {}, {}});
    } else if (it->state == State::Decoding) {
        it->pages.insert(page);  // its answer goes to this page too
        return;
    } else if (it->state == State::Queued) {
        // Asked again while queued, the key moves to the front; its old place has to go first, or
        // it would stand in order_ twice.
        order_.erase(std::find(order_.begin(), order_.end(), it.key()));
    }
    it->pages.insert(page);
    it->state = State::Queued;
    order_.push_front(it.key());
    // With 64 keys queued, a new one makes 65, so the oldest, at the back, is settled as not
    // failed and dropped. Its entry goes too, unless a page still has a failure recorded there.
    if (order_.size() > kMaxQueuedDecodes) {
        settle(entries_.find(order_.back()), false);
        order_.pop_back();
    }
    dispatch();
}

bool PictureRequests::wanted(const Entry& entry) const {
    return std::any_of(entry.pages.begin(), entry.pages.end(),
                       [this](quint64 page) { return live(page); }) ||
           client_.aheadWants(entry.decode.key);
}

// False leaves the key at the front of the queue until a later dispatch. True only lets the caller
// go on to start, which the jobs may still refuse.
bool PictureRequests::makeRoom(const DecodePlan& plan) {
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
            // Set before dispatch, so that the retried decode passes makeRoom even if too little
            // was freed; otherwise the same step would be scheduled over and over.
            roomMade_ = true;
            dispatch();
        });
    }
    return false;
}

bool PictureRequests::start(const PictureDecode& decode, PictureJobs::Priority priority) {
    const bool started = pictures_.jobs().decode(
        decode.request, *decode.info->source, this,
        [this, decode](const Decoded& answer) { answered(decode, answer); }, priority);
    if (started) {
        ++inFlight_;
        auto it = entries_.find(decode.key);
        // A decode ahead may have no entry yet. It gets one without pages, so that a page asking
        // meanwhile joins it in request instead of starting a second decode.
        if (it == entries_.end()) {
            it = entries_.insert(decode.key, Entry{decode, State::Decoding, {}, {}});
        }
        it->state = State::Decoding;
    }
    return started;
}

void PictureRequests::answered(const PictureDecode& decode, const Decoded& answer) {
    // The slot is given back before the client is told, so a dispatch set off from within its call
    // sees the right count.
    --inFlight_;
    SourceInfo& info = *decode.info;
    const bool changed =
        !answer.source || !info.source || !(answer.source->identity == info.source->identity);
    bool resized = false;
    // Several decodes of one file can be out at once; when one has already marked the file Failed,
    // a later answer leaves that state alone.
    if (changed && info.state == PictureState::Known) {
        // The file changed since its header was read (or did not answer): what the pages
        // know of it is replaced, and the next paint asks for the new picture.
        const QSize before = info.source ? info.source->shown : QSize();
        info.source = answer.source;
        info.state = answer.source ? PictureState::Known : PictureState::Failed;
        resized = !answer.source || answer.source->shown != before;
    }
    const Outcome outcome = changed                 ? Outcome::Changed
                            : answer.image.isNull() ? Outcome::Failed
                                                    : Outcome::Ready;
    client_.decoded(decode, answer, outcome, resized);
    // Looked up only after the client's call, which may change entries_ through request or
    // setPages and leave an earlier iterator invalid.
    auto it = entries_.find(decode.key);
    if (it != entries_.end() && it->state == State::Decoding) {
        settle(it, outcome == Outcome::Failed);
    }
    dispatch();
}

// Failures outlive a later attempt: if a decode fails for page 7, failedFor is {7}; if page 8 then
// asks and its decode is dropped from the queue, the entry returns to Failed for 7 instead of
// vanishing.
void PictureRequests::settle(QHash<QByteArray, Entry>::iterator it, bool failed) {
    if (failed) {
        it->failedFor.unite(it->pages);
    }
    it->pages.clear();
    if (it->failedFor.isEmpty()) {
        entries_.erase(it);
    } else {
        it->state = State::Failed;
    }
}

void PictureRequests::dispatch() {
    while (inFlight_ < kMaxDecodesInFlight && !order_.empty()) {
        auto it = entries_.find(order_.front());
        if (it == entries_.end() || it->state != State::Queued) {
            order_.pop_front();  // only a queued entry is started from the queue
            continue;
        }
        // Pages and the file's header can both change while a key waits, so they are checked at
        // its turn.
        if (!wanted(*it) || !it->decode.info || !it->decode.info->source) {
            settle(it, false);
            order_.pop_front();
            continue;
        }
        if (!makeRoom(planDecode(*it->decode.info->source, it->decode.request))) {
            return;  // once what the view holds for other pages is let go
        }
        if (!start(it->decode, client_.priority())) {
            return;  // no room yet: a decode that finishes frees some
        }
        // Cleared by each start from the queue, so that the next decode that does not fit can have
        // the client let go once more.
        roomMade_ = false;
        order_.pop_front();
    }
    // With four in flight, 4 + 1 < 6 holds and one more ahead may start; with five it fails, and
    // the sixth slot stays open. Skipping keys that are decoding or cached keeps the same picture
    // from being decoded twice.
    while (order_.empty() && inFlight_ + 1 < kMaxDecodesInFlight) {
        const PictureDecode* next = client_.nextAhead([this](const QByteArray& key) {
            return state(key) == State::Decoding || pictures_.cache().contains(key);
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

std::optional<PictureRequests::State> PictureRequests::state(const QByteArray& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? std::nullopt : std::optional<State>(it->state);
}

bool PictureRequests::wantedBy(quint64 page, const QByteArray& key) const {
    auto it = entries_.find(key);
    return it != entries_.end() && it->pages.contains(page);
}

bool PictureRequests::failedFor(quint64 page, const QByteArray& key) const {
    auto it = entries_.find(key);
    return it != entries_.end() && it->failedFor.contains(page);
}

// settle empties an entry's pages, so a page still found in one has its decode queued or in
// flight.
bool PictureRequests::waitsFor(quint64 page) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [page](const Entry& e) { return e.pages.contains(page); });
}

QSet<QByteArray> PictureRequests::decoding() const {
    QSet<QByteArray> keys;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->state == State::Decoding) {
            keys.insert(it.key());
        }
    }
    return keys;
}

std::size_t PictureRequests::queued() const {
    return order_.size();
}

}  // namespace qtui
