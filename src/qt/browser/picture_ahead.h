#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSize>
#include <QtGlobal>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qt/browser/browser_page.h"
#include "qt/browser/picture_store.h"

namespace qtui {

// The planner for the pictures ahead: given the hint (the pictures most likely shown
// next, most likely first), the pages their forecasts give them and what the view holds,
// it says which header to read and which decodes to queue, in which order, within which
// room. It reads no file and lays out no page itself: the view does both when asked
// (Pages) and carries out its answer, starting the queued decodes with the workers the
// page on screen leaves free.
//
// Most likely first, within the room: a picture's header comes before anything after it
// (one header at a time, the other header worker staying free for the page on screen);
// a picture whose file names nothing to show, or that the forecast gives no page, is
// skipped; planning stops at the first picture whose decodes would not fit what is left.
class AheadPlanner {
  public:
    // One picture of the hint: its header, and once that is known the page its forecast
    // says it will get, with the decodes that page would ask for.
    struct Picture {
        std::string path;
        std::shared_ptr<SourceInfo> info;
        std::string markup;
        std::shared_ptr<Page> page;
        std::vector<PictureDecode> decodes;  // what its page would ask for
        qint64 bytes = 0;                    // what those pictures take in memory
        bool planned = false;
        bool skipped = false;
    };

    // What the view does for the planner.
    class Pages {
      public:
        virtual ~Pages() = default;
        // The markup the hint's forecast gives the picture at its natural size, or none.
        virtual std::optional<std::string> forecast(const std::string& path, QSize natural) = 0;
        // The page of `markup`, made off screen; its own picture shares `info`.
        virtual std::shared_ptr<Page> build(const std::string& markup,
                                            const std::shared_ptr<SourceInfo>& info) = 0;
        // Lays out the picture's page at the viewport it will have, noting in
        // `picture.decodes` and `picture.bytes` what it would ask for.
        virtual void layOut(Picture& picture) = 0;
        virtual bool cached(const QByteArray& key) const = 0;
    };

    // What the view does now: read this header (if any), and make the cache's entries
    // of these keys newer in this order (the least likely first, so it lets go of the
    // least likely first); the decodes are queued here (nextDecode).
    struct Plan {
        std::shared_ptr<SourceInfo> header;
        std::vector<QByteArray> freshen;
    };

    // A new hint. What is known of a picture still named stays (its header, its page if
    // the forecast gives the same one); the picture the view is navigating to, if the
    // hint names it no more, is kept as arriving until its page holds what was prepared.
    void setHint(const std::vector<std::string>& paths);
    bool empty() const { return pictures_.empty(); }

    Plan plan(qint64 room, Pages& pages, const QSet<QByteArray>& inFlight);
    // Nothing queued or wanted until the next plan.
    void stop();
    // Everything planned is forgotten (the pages are planned again next time): what the
    // view's size or a decode's room changes.
    void replanAll();
    // As replanAll, and what was queued, wanted and kept as arriving is let go.
    void letGo();
    void clear();

    // An answer for one of the pictures: whether planning should run again.
    bool headerRead(const SourceInfo& info);
    // `changed`: the file is not what its header said; `usable`: pixels came.
    bool decoded(const QByteArray& key, const SourceInfo& info, bool changed, bool usable);

    bool wants(const QByteArray& key) const { return wanted_.contains(key); }
    // The next decode to start, most likely first; what is no longer wanted, has no
    // source, or is `skip`ped (in flight, in the cache) is dropped on the way.
    template <typename Skip>
    const PictureDecode* nextDecode(Skip skip);
    void started() { queue_.pop_front(); }

    // The view goes to `address`: what arrives for another picture is let go.
    void navigating(const std::string& address);
    // The page shown holds these: what was prepared for it has arrived.
    void shown(const QHash<QByteArray, Drawn>& held);
    // The keys of every decode of the pictures ahead and of the one arriving.
    QSet<QByteArray> keys() const;
    // Those decoded and in the cache, most likely first.
    QList<QByteArray> prepared(const std::function<bool(const QByteArray&)>& cached) const;

    const std::vector<Picture>& pictures() const { return pictures_; }

  private:
    // False while its header is still to come: nothing after it is planned before.
    bool planOne(Picture& picture, Pages& pages, Plan& plan);

    std::vector<Picture> pictures_;
    std::optional<Picture> arriving_;
    std::string navigatingTo_;
    std::deque<PictureDecode> queue_;  // most likely first
    QSet<QByteArray> wanted_;
    bool headerReading_ = false;
};

template <typename Skip>
const PictureDecode* AheadPlanner::nextDecode(Skip skip) {
    while (!queue_.empty()) {
        const PictureDecode& q = queue_.front();
        if (wanted_.contains(q.key) && q.info && q.info->source && !skip(q.key)) {
            return &q;
        }
        queue_.pop_front();
    }
    return nullptr;
}

}  // namespace qtui
