/*
 * Plans the decodes of pictures expected to be shown next, in the order they were hinted. setHint
 * sets the list, and plan walks it within a budget of bytes, laying out each picture's page to
 * learn its decodes and asking for a header where one is missing. headerRead and decoded bring
 * results back and change what the next plan does. A picture being navigated to is held apart in
 * `arriving_` when the hint drops it, so its keys last until its page is shown.
 */
#include "qt/browser/picture_ahead.h"

#include <algorithm>
#include <set>

namespace qtui {

void AheadPlanner::setHint(const std::vector<std::string>& paths) {
    std::vector<Picture> next;
    std::set<std::string> named;
    for (const std::string& path : paths) {
        if (path.empty() || !named.insert(path).second) {
            continue;
        }
        auto old = std::find_if(pictures_.begin(), pictures_.end(),
                                [&](const Picture& p) { return p.path == path; });
        if (old != pictures_.end()) {
            // What was learnt of the file, its page and its decodes carry over. Clearing the two
            // flags has it laid out again and gives a skipped picture another try.
            Picture kept = std::move(*old);
            kept.planned = false;
            kept.skipped = false;
            next.push_back(std::move(kept));
        } else {
            Picture p;
            p.path = path;
            next.push_back(std::move(p));
        }
    }
    for (Picture& p : pictures_) {
        // Entries moved into the new list are hollow by now; the test against `named` leaves them
        // out. This relies on navigating having been called before the new hint.
        if (!p.path.empty() && p.path == navigatingTo_ && !named.count(p.path)) {
            arriving_ = std::move(p);
        }
    }
    pictures_ = std::move(next);
    // Counted afresh, since headerRead clears the flag only for pictures in the list: a read begun
    // for a dropped one would otherwise block further headers.
    headerReading_ = std::any_of(pictures_.begin(), pictures_.end(), [](const Picture& p) {
        return p.info && p.info->state == PictureState::ReadingHeader;
    });
}

AheadPlanner::Plan AheadPlanner::plan(qint64 room, Pages& pages, const QSet<QByteArray>& inFlight) {
    Plan plan;
    queue_.clear();
    wanted_.clear();
    std::vector<const Picture*> kept;
    for (Picture& p : pictures_) {
        if (p.skipped) {
            continue;
        }
        if (!planOne(p, pages, plan)) {
            break;  // its header first
        }
        if (p.skipped) {
            continue;
        }
        // Stops rather than trying smaller pictures further on: with room for 100 and pictures of
        // 60, 50 and 10, only the first is taken.
        if (p.bytes > room) {
            break;
        }
        room -= p.bytes;
        kept.push_back(&p);
        for (const PictureDecode& q : p.decodes) {
            if (!pages.cached(q.key)) {
                // A decode in flight is wanted but not queued again, so decoded still recognises
                // its result.
                wanted_.insert(q.key);
                if (!inFlight.contains(q.key)) {
                    queue_.push_back(q);
                }
            }
        }
    }
    // Last picture first, so that keys touched in this order leave the likeliest picture the
    // freshest.
    for (auto p = kept.rbegin(); p != kept.rend(); ++p) {
        for (const PictureDecode& q : (*p)->decodes) {
            plan.freshen.push_back(q.key);
        }
    }
    return plan;
}

// False means the header must come first, and plan stops there. True means the picture is either
// laid out or marked skipped, which the caller has to check.
bool AheadPlanner::planOne(Picture& p, Pages& pages, Plan& plan) {
    if (!p.info) {
        p.info = std::make_shared<SourceInfo>(p.path);
    }
    if (p.info->state == PictureState::Failed) {
        p.skipped = true;
        return true;
    }
    if (p.info->state != PictureState::Known) {  // its header unknown or being read
        // One header is read at a time, and a plan carries at most one request.
        if (p.info->state == PictureState::Unknown && !headerReading_) {
            headerReading_ = true;
            plan.header = p.info;
        }
        return false;
    }
    if (p.planned) {
        return true;
    }
    std::optional<std::string> markup;
    try {
        // `source` is read only once the state is Known. A forecast that throws counts as no
        // forecast, and the picture is skipped.
        markup = pages.forecast(p.path, p.info->source->shown);
    } catch (...) {
        markup.reset();
    }
    if (!markup) {
        p.skipped = true;
        return true;
    }
    // The page is built again only for different markup; otherwise a new plan just repeats the
    // layout.
    if (!p.page || *markup != p.markup) {
        p.markup = *markup;
        p.page = pages.build(p.markup, p.info);
    }
    p.decodes.clear();
    p.bytes = 0;
    pages.layOut(p);
    p.planned = true;
    return true;
}

// Results still on their way are no longer wanted, so decoded returns false for them. The pictures
// keep their decodes, and keys still lists them.
void AheadPlanner::stop() {
    queue_.clear();
    wanted_.clear();
}

// Skipped pictures stay skipped; a new hint is what brings them back.
void AheadPlanner::replanAll() {
    for (Picture& p : pictures_) {
        p.planned = false;
    }
}

// Leaves keys with nothing to list, but keeps headers and pages, so the next plan need not read or
// build them again.
void AheadPlanner::letGo() {
    stop();
    arriving_.reset();
    for (Picture& p : pictures_) {
        p.planned = false;
        p.decodes.clear();
    }
}

void AheadPlanner::clear() {
    stop();
    pictures_.clear();
    arriving_.reset();
}

// Matched by object, not by path; false when the header belongs to no picture in the list.
bool AheadPlanner::headerRead(const SourceInfo& info) {
    bool ours = false;
    for (const Picture& p : pictures_) {
        if (p.info.get() == &info) {
            headerReading_ = false;
            ours = true;
        }
    }
    return ours;
}

bool AheadPlanner::decoded(const QByteArray& key, const SourceInfo& info, bool changed,
                           bool usable) {
    // Each wanted key is accepted once; a key outside the current plan changes nothing.
    if (!wanted_.remove(key)) {
        return false;
    }
    for (Picture& p : pictures_) {
        if (p.info.get() != &info) {
            continue;
        }
        if (changed) {
            p.planned = false;  // planned for the file as it was
        } else if (!usable) {
            p.skipped = true;  // its page will show the placeholder: nothing to prepare
        }
    }
    return true;
}

void AheadPlanner::navigating(const std::string& address) {
    navigatingTo_ = address;
    if (arriving_ && arriving_->path != address) {
        arriving_.reset();
    }
}

void AheadPlanner::shown(const QHash<QByteArray, Drawn>& held) {
    // One held decode is enough: the page has arrived, and the drawn pictures are now held
    // elsewhere.
    if (arriving_ && std::any_of(arriving_->decodes.begin(), arriving_->decodes.end(),
                                 [&](const PictureDecode& q) { return held.contains(q.key); })) {
        arriving_.reset();
    }
}

// Pictures waiting for a new layout still count with their last decodes, so those keys do not drop
// out in between.
QSet<QByteArray> AheadPlanner::keys() const {
    QSet<QByteArray> keys;
    for (const Picture& p : pictures_) {
        for (const PictureDecode& q : p.decodes) {
            keys.insert(q.key);
        }
    }
    if (arriving_) {
        for (const PictureDecode& q : arriving_->decodes) {
            keys.insert(q.key);
        }
    }
    return keys;
}

// Unlike keys, this leaves out the arriving picture and those skipped or awaiting a layout.
QList<QByteArray> AheadPlanner::prepared(
    const std::function<bool(const QByteArray&)>& cached) const {
    QList<QByteArray> keys;
    for (const Picture& p : pictures_) {
        if (!p.planned || p.skipped) {
            continue;
        }
        for (const PictureDecode& q : p.decodes) {
            if (cached(q.key)) {
                keys.push_back(q.key);
            }
        }
    }
    return keys;
}

}  // namespace qtui
