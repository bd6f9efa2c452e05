// The planner for the pictures ahead on its own: no view, no thread, no file. The test
// plays the view: it reads the headers the planner asks for, says which pictures its
// pages would decode and what they take, and reads the decodes it queues.
#include "qt/browser/picture_ahead.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using qtui::AheadPlanner;
using qtui::SourceInfo;

// Plays the view's side of planning from plain tables: a test fills in what each path decodes to
// and what is cached, then reads back what the planner built and laid out. Nothing is rendered, so
// the byte counts a test writes are the ones the room is measured against.
class FakePages : public AheadPlanner::Pages {
  public:
    // The decodes each picture's page asks for: key -> bytes.
    std::map<std::string, std::vector<std::pair<std::string, qint64>>> decodes;
    // Paths listed here get no page from forecast(), whatever their header says.
    std::set<std::string> noForecast;
    std::set<QByteArray> inCache;
    int built = 0;
    // Paths in the order they were laid out, repeats included, so a second entry for a path means
    // it was planned afresh.
    std::vector<std::string> laidOut;

    std::optional<std::string> forecast(const std::string& path, QSize natural) override {
        if (noForecast.count(path) != 0) {
            return std::nullopt;
        }
        // The text depends on the path and natural width alone, so an unchanged picture yields the
        // same forecast every time and its page can be kept.
        return "<IMG src=\"" + path + "\" WIDTH=" + std::to_string(natural.width()) + ">";
    }
    std::shared_ptr<qtui::Page> build(const std::string&,
                                      const std::shared_ptr<SourceInfo>&) override {
        ++built;
        return std::make_shared<qtui::Page>();
    }
    void layOut(AheadPlanner::Picture& picture) override {
        laidOut.push_back(picture.path);
        // A path missing from the table gets an empty list from operator[], so its picture ends up
        // with no decodes and no added bytes.
        for (const auto& [key, bytes] : decodes[picture.path]) {
            // Decodes are appended in table order and share the picture's own info. For the
            // entries a1 = 20 and a2 = 10, bytes grows by 30.
            picture.decodes.push_back(
                {QByteArray::fromStdString(key), {picture.path, {10, 10}, {}}, picture.info});
            picture.bytes += bytes;
        }
    }
    bool cached(const QByteArray& key) const override { return inCache.count(key) != 0; }
};

// Moves a header to its final state. When unreadable, source is left untouched; when readable, it
// must be filled before shown can be set through it.
void answerHeader(SourceInfo& info, bool readable) {
    info.state = readable ? qtui::PictureState::Known : qtui::PictureState::Failed;
    if (readable) {
        info.source = qtui::PictureSource{};
        info.source->shown = QSize(40, 30);
    }
}

// Plans until no header is asked for, answering each as the view would; `unreadable`
// names the files whose header says they name no picture.
AheadPlanner::Plan planAll(AheadPlanner& planner, FakePages& pages,
                           const std::set<std::string>& unreadable = {},
                           const QSet<QByteArray>& inFlight = {}, qint64 room = 1000) {
    // The bound turns a planner that never stops asking into a test failure instead of a hang. One
    // header is answered per round, so four unknown pictures need four rounds and a fifth that
    // returns the plan.
    for (int i = 0; i < 100; ++i) {
        AheadPlanner::Plan plan = planner.plan(room, pages, inFlight);
        if (!plan.header) {
            return plan;
        }
        plan.header->state = qtui::PictureState::ReadingHeader;
        answerHeader(*plan.header, unreadable.count(plan.header->path) == 0);
        EXPECT_TRUE(planner.headerRead(*plan.header));
    }
    ADD_FAILURE() << "the planner keeps asking for headers";
    return {};
}

// Drains the queue as if nothing were in flight or cached. started() takes the decode just read
// off the queue; without it the loop would meet the same one again. A second call finds nothing
// until another plan fills the queue.
std::vector<std::string> queued(AheadPlanner& planner) {
    std::vector<std::string> keys;
    while (const qtui::PictureDecode* next =
               planner.nextDecode([](const QByteArray&) { return false; })) {
        keys.push_back(next->key.toStdString());
        planner.started();
    }
    return keys;
}

std::vector<std::string> strings(const std::vector<QByteArray>& keys) {
    std::vector<std::string> out;
    for (const QByteArray& key : keys) {
        out.push_back(key.toStdString());
    }
    return out;
}

TEST(AheadPlannerTest, OneHeaderAtATimeAndNothingPastAPictureWhoseHeaderIsToCome) {
    AheadPlanner planner;
    FakePages pages;
    pages.decodes = {{"/f/a.jpg", {{"a", 10}}}, {"/f/b.jpg", {{"b", 10}}}};
    planner.setHint({"/f/a.jpg", "/f/b.jpg"});

    AheadPlanner::Plan first = planner.plan(1000, pages, {});
    ASSERT_TRUE(first.header);
    EXPECT_EQ(first.header->path, "/f/a.jpg");
    first.header->state = qtui::PictureState::ReadingHeader;
    // While it is read: no other header, and nothing of the picture after it.
    AheadPlanner::Plan meanwhile = planner.plan(1000, pages, {});
    EXPECT_FALSE(meanwhile.header);
    EXPECT_TRUE(queued(planner).empty());
    // Not even a is laid out yet, because its natural size is unknown until the header is
    // answered.
    EXPECT_TRUE(pages.laidOut.empty());

    answerHeader(*first.header, true);
    EXPECT_TRUE(planner.headerRead(*first.header));
    SourceInfo stranger("/f/z.jpg");
    EXPECT_FALSE(planner.headerRead(stranger)) << "not a picture ahead: nothing to plan";
    AheadPlanner::Plan second = planner.plan(1000, pages, {});
    ASSERT_TRUE(second.header);
    EXPECT_EQ(second.header->path, "/f/b.jpg");
    // a is queued by the same plan that asks for b's header, so a known picture does not wait for
    // the ones behind it.
    EXPECT_EQ(queued(planner), std::vector<std::string>{"a"});
}

TEST(AheadPlannerTest, MostLikelyFirstWithinTheRoomTheLeastLikelyMadeOldestInTheCache) {
    AheadPlanner planner;
    FakePages pages;
    pages.decodes = {{"/f/a.jpg", {{"a1", 20}, {"a2", 10}}},
                     {"/f/b.jpg", {{"b", 30}}},
                     {"/f/c.jpg", {{"c", 30}}},
                     {"/f/d.jpg", {{"d", 5}}}};
    // Being cached does not make b free: a's 30, b's 30 and c's 30 come to 90, over the room of
    // 80. If b, or a2 in flight, were left out of the sum, c would fit.
    pages.inCache = {"b"};
    planner.setHint({"/f/a.jpg", "/f/b.jpg", "/f/c.jpg", "/f/d.jpg"});
    // a and b take 60 of the 80; c would not fit after them, and d, small as it is, is
    // less likely than c: planning stops at c.
    AheadPlanner::Plan plan = planAll(planner, pages, {}, {"a2"}, 80);
    // Pictures run from least to most likely, while a's own decodes keep their order. Touching the
    // keys in this sequence leaves a's as the most recently used.
    EXPECT_EQ(strings(plan.freshen), (std::vector<std::string>{"b", "a1", "a2"}));
    EXPECT_TRUE(planner.wants("a1"));
    EXPECT_TRUE(planner.wants("a2")) << "in flight: still wanted, not queued again";
    EXPECT_FALSE(planner.wants("b")) << "in the cache already";
    EXPECT_FALSE(planner.wants("c"));
    EXPECT_FALSE(planner.wants("d"));
    EXPECT_EQ(queued(planner), std::vector<std::string>{"a1"});
    EXPECT_EQ(planner.prepared([&](const QByteArray& k) { return pages.cached(k); }),
              QList<QByteArray>{"b"});

    // More room: the rest follows in order.
    planAll(planner, pages, {}, {}, 1000);
    // All four pictures take 95 of the 1000. a1 returns although it was drained above, since it is
    // neither cached nor in flight, and a2 is queued because this plan is told of nothing in
    // flight. b stays out as cached.
    EXPECT_EQ(queued(planner), (std::vector<std::string>{"a1", "a2", "c", "d"}));
}

TEST(AheadPlannerTest, WhatHasNothingToPrepareIsSkippedAndWhatChangedIsPlannedAgain) {
    struct Case {
        const char* what;
        std::set<std::string> unreadable;
        std::set<std::string> noForecast;
        bool failB;
    };
    const Case cases[] = {
        {"a header naming no picture", {"/f/b.jpg"}, {}, false},
        {"no page in the forecast", {}, {"/f/b.jpg"}, false},
        {"a decode that failed", {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh planner and fresh pages for every case, so a failure remembered in one cannot
        // hide b in the next.
        AheadPlanner planner;
        FakePages pages;
        pages.decodes = {
            {"/f/a.jpg", {{"a", 10}}}, {"/f/b.jpg", {{"b", 10}}}, {"/f/c.jpg", {{"c", 10}}}};
        pages.noForecast = c.noForecast;
        planner.setHint({"/f/a.jpg", "/f/b.jpg", "/f/c.jpg"});
        planAll(planner, pages, c.unreadable);
        if (c.failB) {
            // Before the failure b is queued like its neighbours, which shows that the answer
            // below is what removes it.
            EXPECT_EQ(queued(planner), (std::vector<std::string>{"a", "b", "c"}));
            // pictures() follows the order of the hint, so index 1 is b.
            const auto& b = planner.pictures()[1];
            EXPECT_TRUE(planner.decoded("b", *b.info, false, false));
            planAll(planner, pages);
        }
        // All three cases end alike: b drops out and c behind it is still reached. In the failed
        // case this is the second drain, after planning again.
        EXPECT_EQ(queued(planner), (std::vector<std::string>{"a", "c"}));
    }

    // A file found changed when decoded is laid out again, for what it is now.
    AheadPlanner planner;
    FakePages pages;
    pages.decodes = {{"/f/a.jpg", {{"a", 10}}}};
    planner.setHint({"/f/a.jpg"});
    planAll(planner, pages);
    planAll(planner, pages);
    EXPECT_EQ(pages.laidOut.size(), 1u) << "planned once while nothing changes";
    // The first flag reports the file as changed. True means a new plan is needed, and until one
    // is made a is no longer wanted, which is why the same answer repeated below returns false.
    EXPECT_TRUE(planner.decoded("a", *planner.pictures()[0].info, true, false));
    EXPECT_FALSE(planner.decoded("a", *planner.pictures()[0].info, true, false))
        << "an answer no longer wanted asks for nothing";
    planAll(planner, pages);
    EXPECT_EQ(pages.laidOut.size(), 2u);
}

TEST(AheadPlannerTest, ANewHintKeepsWhatIsKnownAndThePictureArrivingUntilItsPageHoldsIt) {
    AheadPlanner planner;
    FakePages pages;
    pages.decodes = {
        {"/f/a.jpg", {{"a", 10}}}, {"/f/b.jpg", {{"b", 10}}}, {"/f/c.jpg", {{"c", 10}}}};
    planner.setHint({"/f/a.jpg", "/f/b.jpg"});
    planAll(planner, pages);
    // Pages for a and b exist from here on; the later count of 3 builds on this number.
    ASSERT_EQ(pages.built, 2);

    // The view steps onto a; the hint names what comes after it.
    planner.navigating("/f/a.jpg");
    // navigating() comes before the new hint, while a is still among the pictures ahead; that is
    // how a's key outlives its removal from the list.
    planner.setHint({"/f/b.jpg", "/f/c.jpg", "/f/b.jpg", ""});
    AheadPlanner::Plan plan = planner.plan(1000, pages, {});
    ASSERT_TRUE(plan.header);
    EXPECT_EQ(plan.header->path, "/f/c.jpg") << "b's header is known already";
    ASSERT_EQ(planner.pictures().size(), 2u) << "named twice or empty: once, or not at all";
    EXPECT_EQ(planner.pictures()[0].info->state, qtui::PictureState::Known);
    answerHeader(*plan.header, true);
    EXPECT_TRUE(planner.headerRead(*plan.header));
    planAll(planner, pages);
    EXPECT_EQ(pages.built, 3) << "b's page is the same: only c's is made";
    // keys() covers more than pictures(): b and c come from the hint, a from the step still under
    // way.
    EXPECT_EQ(planner.keys(), (QSet<QByteArray>{"a", "b", "c"})) << "a arrives";

    QHash<QByteArray, qtui::Drawn> held;
    held.insert("b", qtui::Drawn{});
    planner.shown(held);
    EXPECT_TRUE(planner.keys().contains("a")) << "a page without a's picture";
    held.insert("a", qtui::Drawn{});
    // Now that the page holds a's picture, a counts as arrived and its key is released.
    planner.shown(held);
    EXPECT_EQ(planner.keys(), (QSet<QByteArray>{"b", "c"}));

    // Going elsewhere lets what arrives go as well; letting go forgets every plan.
    planner.navigating("/f/c.jpg");
    planner.setHint({"/f/b.jpg"});
    EXPECT_TRUE(planner.keys().contains("c"));
    // x was never a picture ahead, so nothing replaces c as the one arriving and its key goes.
    planner.navigating("/f/x.jpg");
    EXPECT_FALSE(planner.keys().contains("c"));
    planner.letGo();
    EXPECT_TRUE(planner.keys().isEmpty());
    EXPECT_FALSE(planner.wants("b"));
}

TEST(AheadPlannerTest, TheNextDecodeDropsWhatIsInFlightCachedOrNoLongerWanted) {
    AheadPlanner planner;
    FakePages pages;
    pages.decodes = {{"/f/a.jpg", {{"a", 10}, {"b", 10}, {"c", 10}}}};
    planner.setHint({"/f/a.jpg"});
    planAll(planner, pages);
    // The predicate stands for a key already in flight or cached: a is passed over and b comes
    // next.
    const qtui::PictureDecode* next =
        planner.nextDecode([](const QByteArray& key) { return key == "a"; });
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->key, "b");
    EXPECT_EQ(next->request.path, "/f/a.jpg");
    // started() was not called for b, so b and c are both still waiting here; the null below shows
    // that stop() gives up queued decodes.
    planner.stop();
    EXPECT_EQ(planner.nextDecode([](const QByteArray&) { return false; }), nullptr);
}

}  // namespace
