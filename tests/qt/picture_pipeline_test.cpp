// The picture pipeline on an executor the test runs by hand: what each request is sent
// as, the budget its decodes reserve and give back, answers nobody waits for any more,
// workers given up, and the first picture. No thread reads a file here: a job runs when
// the test says so, and its answer arrives with the next events.
#include "qt/browser/picture_pipeline.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browserview/browser_view.h"
#include "browserview/file_url.h"
#include "qt/browser/browser_widget.h"
#include "qt/browser/decode_sizing.h"
#include "qt/browser/picture_requests.h"
#include "qt/browser/qt_browser_view.h"
#include "qt/display_size.h"
#include "qt_test_support.h"

namespace {

using Lane = qtui::PictureExecutor::Lane;
using Priority = qtui::PictureExecutor::Priority;

class ManualExecutor : public qtui::PictureExecutor {
  public:
    struct Job {
        Lane lane;
        std::function<void()> run;
        std::function<void()> givenUp;
        Priority priority;
        std::string path;
    };
    void submit(Lane lane, std::function<void()> job, std::function<void()> givenUp,
                Priority priority, const std::string& path) override {
        jobs.push_back({lane, std::move(job), std::move(givenUp), priority, path});
    }
    // Runs (or gives up) the oldest job, then lets its answer arrive and what follows
    // from it (a page shown from the event loop).
    Job runNext() {
        Job job = take();
        job.run();
        settle();
        return job;
    }
    Job giveUpNext() {
        Job job = take();
        job.givenUp();
        settle();
        return job;
    }
    static void settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
        }
    }
    std::deque<Job> jobs;

  private:
    Job take() {
        EXPECT_FALSE(jobs.empty());
        Job job = std::move(jobs.front());
        jobs.pop_front();
        return job;
    }
};

// A picture as its header would name it, for requests that never read a file.
qtui::PictureSource jpegSource(int w, int h) {
    qtui::PictureSource source;
    source.header.format = qtui::PictureFormat::Jpeg;
    source.header.width = w;
    source.header.height = h;
    source.shown = QSize(w, h);
    return source;
}

class PicturePipelineTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    std::string writeGrey(const QString& name, QSize size, int grey) {
        QImage image(size, QImage::Format_Grayscale8);
        image.fill(QColor(grey, grey, grey));
        return qt_test::writeFile(dir, name, qt_test::jpegBytes(image, 90));
    }

    // The part of the cached picture at `path` that a view of `screen` device pixels
    // showing it at its natural size from the top left finds holding all it has in sight.
    std::optional<QImage> partSeenOnScreen(const std::string& path, qreal ratio, QSize screen) {
        std::optional<qtui::PictureSource> source = qtui::probePicture(path);
        EXPECT_TRUE(source.has_value());
        if (!source) {
            return std::nullopt;
        }
        const QSize target = qtui::drawnTarget(QSizeF(source->shown), ratio);
        const QRect inSight = qtui::partInSight(target, qtui::seenFromTopLeft(screen));
        EXPECT_FALSE(inSight.isEmpty());
        const QByteArray whole = qtui::pictureKey(path, source->identity, target, QRect());
        const auto part = pictures.cache().findPart(whole, inSight);
        return part ? std::optional<QImage>(part->first) : std::nullopt;
    }

    // The two ways a job ends: its answer, or its worker given up as hung.
    struct Ending {
        const char* what;
        std::function<void()> end;
    };
    std::vector<Ending> endings() {
        return {{"answered", [this] { executor.runNext(); }},
                {"its worker given up", [this] { executor.giveUpNext(); }}};
    }

    QTemporaryDir dir;
    ManualExecutor executor;
    qtui::PicturePipeline pictures{executor};
    QObject receiver;
};

TEST_F(PicturePipelineTest, DecodesReserveTheirRoomAndGiveItBackHoweverTheyEnd) {
    // Each needs more than half the budget: the second waits for the first.
    const qtui::PictureSource big = jpegSource(5000, 3500);
    const qtui::DecodeRequest request{"/nowhere/big.jpg", {5000, 3500}, {}};
    const qint64 cost = qtui::planDecode(big, request).cost;
    ASSERT_GT(2 * cost, qtui::kPictureBudget);
    ASSERT_LE(cost, qtui::kPictureBudget);
    int freed = 0;
    QObject::connect(&pictures.jobs(), &qtui::PictureJobs::roomFreed, [&] { ++freed; });

    for (const Ending& e : endings()) {
        SCOPED_TRACE(e.what);
        int answers = 0;
        bool decoded = true;
        auto done = [&](const qtui::Decoded& d) {
            ++answers;
            decoded = !d.image.isNull();
        };
        ASSERT_TRUE(pictures.jobs().decode(request, big, &receiver, done, Priority::Shown));
        EXPECT_EQ(pictures.cache().reserved(), cost);
        EXPECT_FALSE(pictures.jobs().decode(request, big, &receiver, done, Priority::Shown))
            << "a wait for room, not a failure: it is asked again once room is freed";
        ASSERT_EQ(executor.jobs.size(), 1u);
        EXPECT_EQ(executor.jobs.front().lane, Lane::Decode);
        EXPECT_EQ(executor.jobs.front().priority, Priority::Shown);

        const int freedBefore = freed;
        e.end();
        EXPECT_EQ(answers, 1);
        EXPECT_FALSE(decoded) << "the file is not there";
        EXPECT_EQ(pictures.cache().reserved(), 0);
        EXPECT_EQ(freed, freedBefore + 1);
    }
}

TEST_F(PicturePipelineTest, AnswersNobodyWaitsForAreDroppedAndTheirRoomStillComesBack) {
    const std::string path = writeGrey("a.jpg", {64, 48}, 100);
    const qtui::PictureSource source = jpegSource(64, 48);
    int answers = 0;

    // A receiver gone before the answer.
    auto gone = std::make_unique<QObject>();
    ASSERT_TRUE(pictures.jobs().decode({path, {64, 48}, {}}, source, gone.get(),
                                       [&](const qtui::Decoded&) { ++answers; }));
    gone.reset();
    executor.runNext();
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(pictures.cache().reserved(), 0);

    // A header no one needs any more by the time its job runs is not read.
    auto token = std::make_shared<int>(0);
    pictures.jobs().probe(
        path, &receiver, [&](const std::optional<qtui::PictureSource>&) { ++answers; },
        Priority::Other, token);
    token.reset();
    executor.runNext();
    EXPECT_EQ(answers, 0);

    // Still needed: read, and answered.
    std::optional<qtui::PictureSource> read;
    pictures.jobs().probe(path, &receiver, [&](const std::optional<qtui::PictureSource>& s) {
        ++answers;
        read = s;
    });
    executor.runNext();
    EXPECT_EQ(answers, 1);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->shown, QSize(64, 48));
}

TEST_F(PicturePipelineTest, AJobThatOutlivesItsPipelineAnswersNoOne) {
    // The program's workers are never joined: a job may end after the pipeline is gone.
    const std::string path = writeGrey("a.jpg", {64, 48}, 100);
    int answers = 0;
    {
        qtui::PicturePipeline shortLived(executor);
        shortLived.jobs().probe(path, &receiver,
                                [&](const std::optional<qtui::PictureSource>&) { ++answers; });
        ASSERT_TRUE(shortLived.jobs().decode({path, {64, 48}, {}}, jpegSource(64, 48), &receiver,
                                             [&](const qtui::Decoded&) { ++answers; }));
    }
    executor.runNext();
    executor.giveUpNext();
    EXPECT_EQ(answers, 0);
}

TEST_F(PicturePipelineTest, AHeaderWhoseWorkerIsGivenUpNamesNoPicture) {
    const std::string path = writeGrey("a.jpg", {64, 48}, 100);
    std::optional<std::optional<qtui::PictureSource>> answer;
    pictures.jobs().probe(path, &receiver,
                          [&](const std::optional<qtui::PictureSource>& s) { answer = s; });
    ManualExecutor::Job job = executor.giveUpNext();
    EXPECT_EQ(job.lane, Lane::Header);
    EXPECT_EQ(job.path, path) << "the workers stop sending work to a path that hung by it";
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
}

TEST_F(PicturePipelineTest, TheFirstPictureIsKeptUnderTheKeyTheViewWillAskFor) {
    // Large enough to be decoded in the part a screen shows.
    const std::string path = writeGrey("first.jpg", {3000, 2800}, 90);
    const QSize screen(1280, 800);
    int decodedSignals = 0;
    QObject::connect(&pictures.jobs(), &qtui::PictureJobs::firstPictureDecoded,
                     [&] { ++decodedSignals; });
    pictures.jobs().decodeFirstPicture(path, 1.0, screen);
    pictures.jobs().decodeFirstPicture(path, 1.0, screen);
    ASSERT_EQ(executor.jobs.size(), 1u) << "one request for the first picture";
    EXPECT_EQ(executor.jobs.front().priority, Priority::Shown);
    EXPECT_TRUE(pictures.jobs().firstPictureExpected());
    EXPECT_TRUE(pictures.jobs().firstPicturePending(path));
    EXPECT_GT(pictures.cache().reserved(), 0);

    executor.runNext();
    EXPECT_EQ(decodedSignals, 1);
    EXPECT_FALSE(pictures.jobs().firstPicturePending(path));
    EXPECT_TRUE(pictures.jobs().firstPictureExpected()) << "until a view has it ready";
    EXPECT_EQ(pictures.cache().reserved(), 0);
    // What a view of the screen's size showing it at its natural size has in sight.
    const std::optional<QImage> part = partSeenOnScreen(path, 1.0, screen);
    ASSERT_TRUE(part.has_value());
    EXPECT_NEAR(qGray(part->pixel(10, 10)), 90, 12);
}

TEST_F(PicturePipelineTest, TheFirstPicturesHeaderIsTakenFromItsDecodeOnceAndThenReadAnew) {
    const std::string path = writeGrey("first.jpg", {640, 480}, 90);
    pictures.jobs().decodeFirstPicture(path, 1.0, QSize(1280, 800));
    executor.runNext();
    // Changed since it was decoded: the view's first probe has what the decode read,
    // without a worker; the next one reads the file as it is now.
    writeGrey("first.jpg", {320, 240}, 90);
    std::vector<std::optional<qtui::PictureSource>> answers;
    const auto keep = [&](const std::optional<qtui::PictureSource>& s) { answers.push_back(s); };
    pictures.jobs().probe(path, &receiver, keep);
    EXPECT_TRUE(executor.jobs.empty());
    ManualExecutor::settle();
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].has_value());
    EXPECT_EQ(answers[0]->shown, QSize(640, 480));

    pictures.jobs().probe(path, &receiver, keep);
    ASSERT_EQ(executor.jobs.size(), 1u);
    EXPECT_EQ(executor.jobs.front().lane, Lane::Header);
    executor.runNext();
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_TRUE(answers[1].has_value());
    EXPECT_EQ(answers[1]->shown, QSize(320, 240));

    // Once the window has its first picture, nothing read at the start is answered.
    const std::string other = writeGrey("other.jpg", {640, 480}, 90);
    pictures.jobs().decodeFirstPicture(other, 1.0, QSize(1280, 800));
    executor.runNext();
    pictures.jobs().firstPictureArrived();
    pictures.jobs().probe(other, &receiver, keep);
    ASSERT_EQ(executor.jobs.size(), 1u);
    EXPECT_EQ(executor.jobs.front().lane, Lane::Header);
    executor.runNext();
    EXPECT_EQ(answers.size(), 3u);
}

TEST_F(PicturePipelineTest, AFirstPictureBegunBeforeTheToolkitIsTakenWhenItsGuessHoldsTheScreen) {
    // Begun as the program starts, for a screen guessed from the display; the screen the
    // toolkit finds then decides whether that decode is the one the window waits for.
    const std::string path = writeGrey("early.jpg", {3000, 2800}, 90);
    const QSize screen(1280, 800);
    struct Case {
        const char* what;
        std::optional<QSize> guess;
        qreal ratio;
        std::string asked;   // the path the jobs are asked for
        bool answeredFirst;  // the early job answers before the toolkit asks
        int laterJobs;       // decodes sent after the early one
    };
    const Case cases[] = {
        {"the guess holds the screen, answered first", QSize(1920, 1080), 1.0, path, true, 0},
        {"the guess holds the screen, answered after", QSize(1920, 1080), 1.0, path, false, 0},
        {"a guess smaller than the screen", QSize(1024, 768), 1.0, path, true, 1},
        {"no display to guess from", std::nullopt, 1.0, path, false, 1},
        {"two device pixels a pixel", QSize(1920, 1080), 2.0, path, true, 1},
        {"another picture", QSize(1920, 1080), 1.0, path + ".other", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pictures.cache().clear();
        int decodedSignals = 0;
        QObject context;
        QObject::connect(&pictures.jobs(), &qtui::PictureJobs::firstPictureDecoded, &context,
                         [&] { ++decodedSignals; });
        const std::optional<QSize> guess = c.guess;
        const qtui::FirstPictureStart early =
            qtui::FirstPictureStart::begin(executor, path, [guess] { return guess; });
        ASSERT_EQ(executor.jobs.size(), 1u);
        EXPECT_EQ(executor.jobs.front().priority, Priority::Shown);
        ManualExecutor::Job earlyJob = std::move(executor.jobs.front());
        executor.jobs.pop_front();
        if (c.answeredFirst) {
            earlyJob.run();
        }
        pictures.jobs().decodeFirstPicture(c.asked, c.ratio, screen, early);
        EXPECT_TRUE(pictures.jobs().firstPictureExpected());
        if (!c.answeredFirst) {
            earlyJob.run();
        }
        ManualExecutor::settle();
        ASSERT_EQ(int(executor.jobs.size()), c.laterJobs);
        if (c.laterJobs > 0) {
            EXPECT_TRUE(pictures.jobs().firstPicturePending(c.asked)) << "still waited for";
            EXPECT_EQ(decodedSignals, 0);
            executor.runNext();
        }
        EXPECT_EQ(decodedSignals, 1);
        EXPECT_FALSE(pictures.jobs().firstPicturePending(c.asked));
        EXPECT_EQ(pictures.cache().reserved(), 0);
        if (c.asked != path) {
            continue;  // no such file: nothing to show, and no window waits
        }
        // In the cache under the keys a view on the real screen asks for, with all it
        // has in sight.
        const std::optional<QImage> part = partSeenOnScreen(path, c.ratio, screen);
        ASSERT_TRUE(part.has_value());
        EXPECT_NEAR(qGray(part->pixel(10, 10)), 90, 12);
        pictures.jobs().firstPictureArrived();
    }
}

TEST(FirstPictureDisplay, TheScreenIsGuessedOnlyFromALocalXDisplayTheToolkitWillUse) {
    struct Case {
        const char* display;
        const char* platform;
        const char* wayland;
        const char* session;
        bool guessed;
    };
    const Case cases[] = {
        {":0", nullptr, nullptr, nullptr, true},
        {":1.0", "xcb", nullptr, "x11", true},
        {"unix:0", nullptr, nullptr, nullptr, true},
        // Over the network, opening it could wait as long as the network does.
        {"host:0", nullptr, nullptr, nullptr, false},
        {"localhost:10.0", "xcb", nullptr, nullptr, false},
        {nullptr, nullptr, nullptr, nullptr, false},
        {"", nullptr, nullptr, nullptr, false},
        // The toolkit may show the window elsewhere.
        {":0", nullptr, "wayland-0", nullptr, false},
        {":0", nullptr, nullptr, "wayland", false},
        {":0", "wayland", nullptr, nullptr, false},
        {":0", "offscreen", nullptr, nullptr, false},
        {":0", "xcb", "wayland-0", "wayland", true},
    };
    const char* names[] = {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"};
    std::vector<std::optional<QByteArray>> saved;
    for (const char* name : names) {
        saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                        : std::nullopt);
    }
    for (const Case& c : cases) {
        const char* values[] = {c.display, c.platform, c.wayland, c.session};
        for (int i = 0; i < 4; ++i) {
            if (values[i] != nullptr) {
                qputenv(names[i], values[i]);
            } else {
                qunsetenv(names[i]);
            }
        }
        EXPECT_EQ(qtui::localX11Display(), c.guessed)
            << (c.display ? c.display : "(none)") << " " << (c.platform ? c.platform : "") << " "
            << (c.wayland ? c.wayland : "") << " " << (c.session ? c.session : "");
    }
    for (int i = 0; i < 4; ++i) {
        if (saved[std::size_t(i)]) {
            qputenv(names[i], *saved[std::size_t(i)]);
        } else {
            qunsetenv(names[i]);
        }
    }
}

TEST_F(PicturePipelineTest, AFirstPictureBegunEarlyThatDoesNotAnswerIsDecodedForTheScreen) {
    // Its worker held where the supervisor cannot give it up (opening the display): after
    // the patience the picture is decoded for the real screen, and the late answer is
    // dropped.
    const std::string path = writeGrey("early.jpg", {3000, 2800}, 90);
    int decodedSignals = 0;
    QObject::connect(&pictures.jobs(), &qtui::PictureJobs::firstPictureDecoded,
                     [&] { ++decodedSignals; });
    const qtui::FirstPictureStart early =
        qtui::FirstPictureStart::begin(executor, path, [] { return QSize(1920, 1080); });
    ManualExecutor::Job held = std::move(executor.jobs.front());
    executor.jobs.pop_front();
    pictures.jobs().decodeFirstPicture(path, 1.0, QSize(1280, 800), early);
    QTest::qWait(qtui::kEarlyFirstPicturePatienceMs / 2);
    EXPECT_TRUE(executor.jobs.empty()) << "waited for within the patience";
    QTest::qWait(qtui::kEarlyFirstPicturePatienceMs / 2 + 300);
    ASSERT_EQ(executor.jobs.size(), 1u);
    executor.runNext();
    EXPECT_EQ(decodedSignals, 1);
    EXPECT_FALSE(pictures.jobs().firstPicturePending(path));
    EXPECT_EQ(pictures.cache().reserved(), 0);
    held.run();
    ManualExecutor::settle();
    EXPECT_EQ(decodedSignals, 1) << "the late answer is not taken";
    EXPECT_TRUE(executor.jobs.empty());
}

TEST_F(PicturePipelineTest, AFirstPictureBegunEarlyWhoseWorkerIsGivenUpKeepsNoWindowWaiting) {
    const std::string path = writeGrey("early.jpg", {3000, 2800}, 90);
    const qtui::FirstPictureStart early =
        qtui::FirstPictureStart::begin(executor, path, [] { return QSize(1920, 1080); });
    pictures.jobs().decodeFirstPicture(path, 1.0, QSize(1280, 800), early);
    executor.giveUpNext();
    // Decoded anew for the screen, which the workers give up at once for a file that hung.
    ASSERT_EQ(executor.jobs.size(), 1u);
    executor.giveUpNext();
    EXPECT_FALSE(pictures.jobs().firstPictureExpected());
    EXPECT_FALSE(pictures.jobs().firstPicturePending(path));
    EXPECT_EQ(pictures.cache().reserved(), 0);
}

TEST_F(PicturePipelineTest, AFirstPictureWhoseWorkerIsGivenUpKeepsNoWindowWaiting) {
    const std::string path = writeGrey("first.jpg", {400, 300}, 90);
    int decodedSignals = 0;
    QObject::connect(&pictures.jobs(), &qtui::PictureJobs::firstPictureDecoded,
                     [&] { ++decodedSignals; });
    pictures.jobs().decodeFirstPicture(path, 1.0, QSize(1280, 800));
    executor.giveUpNext();
    EXPECT_EQ(decodedSignals, 1);
    EXPECT_FALSE(pictures.jobs().firstPictureExpected());
    EXPECT_FALSE(pictures.jobs().firstPicturePending(path));
    EXPECT_EQ(pictures.cache().reserved(), 0);
}

// The cache of a pipeline: what pages hold stays, the rest goes oldest first, and room
// for a decode is made from what no one holds, within the one budget.
TEST(PictureCacheTest, KeepsWhatPagesHoldAndLetsTheRestGoOldestFirstWithinTheBudget) {
    qtui::PictureCache cache;
    auto picture = [](int megabytes) {
        QImage image(1024, megabytes * 256, QImage::Format_RGB32);
        image.fill(Qt::gray);
        return image;
    };
    // A picture a page holds stays, whatever comes after; the others go oldest first
    // down to what the cache keeps.
    QImage held = picture(40);
    cache.insert("held", held);
    for (int i = 0; i < 8; ++i) {
        cache.insert(QByteArray("other") + char('0' + i), picture(16));
    }
    // (The last one was still held by its caller as it came in; the next use of the
    // cache counts it with the others.)
    ASSERT_TRUE(cache.reserve(1));
    cache.release(1);
    EXPECT_FALSE(cache.find("held").isNull());
    EXPECT_TRUE(cache.find("other0").isNull());
    EXPECT_FALSE(cache.find("other7").isNull());
    EXPECT_LE(cache.used() - held.sizeInBytes(), qtui::kKeptPictures);

    // A decode gets its room by dropping what no one holds; a second one waits while
    // the budget is taken, and goes once the first has finished.
    ASSERT_TRUE(cache.reserve(100LL << 20));
    EXPECT_LE(cache.used() + cache.reserved(), qtui::kPictureBudget);
    EXPECT_FALSE(cache.find("held").isNull());
    EXPECT_FALSE(cache.reserve(40LL << 20));
    cache.release(100LL << 20);
    EXPECT_TRUE(cache.reserve(40LL << 20));
    cache.release(40LL << 20);
    cache.clear();
}

// One view's requests on the manual executor, with a client the test answers for.
class PictureRequestsTest : public PicturePipelineTest {
  protected:
    using State = qtui::PictureRequests::State;
    using Outcome = qtui::PictureRequests::Outcome;
    static constexpr quint64 kPage = 1;

    struct Client : qtui::PictureRequests::Client {
        bool aheadWants(const QByteArray& key) const override { return aheadWanted.contains(key); }
        Priority priority() const override { return Priority::Shown; }
        void letGoForOthers() override { ++letGo; }
        const qtui::PictureDecode* nextAhead(
            const std::function<bool(const QByteArray&)>& skip) override {
            while (!ahead.empty() && skip(ahead.front().key)) {
                ahead.pop_front();
            }
            return ahead.empty() ? nullptr : &ahead.front();
        }
        void aheadStarted() override { ahead.pop_front(); }
        void headerRead(const std::shared_ptr<qtui::SourceInfo>& info) override {
            headers.push_back(info->path);
        }
        void decoded(const qtui::PictureDecode& d, const qtui::Decoded& answer, Outcome outcome,
                     bool resized) override {
            answered.push_back(d.key);
            failed += answer.image.isNull() ? 1 : 0;
            outcomes.push_back({outcome, resized});
        }
        QSet<QByteArray> aheadWanted;
        std::deque<qtui::PictureDecode> ahead;
        std::vector<std::string> headers;
        std::vector<QByteArray> answered;
        std::vector<std::pair<Outcome, bool>> outcomes;
        int letGo = 0;
        int failed = 0;
    };

    void SetUp() override {
        PicturePipelineTest::SetUp();
        requests.setPages(kPage, kPage);
    }

    // A decode of a file that is not there, of `size` pixels: it fails when it runs.
    qtui::PictureDecode decode(const std::string& name, QSize size = {64, 48}) {
        auto info = std::make_shared<qtui::SourceInfo>("/nowhere/" + name);
        info->state = qtui::PictureState::Known;
        info->source = jpegSource(size.width(), size.height());
        return {QByteArray::fromStdString(name), {info->path, size, {}}, info};
    }
    // A decode of the file at `path` at its natural size, its header read.
    static qtui::PictureDecode decodeOf(const std::string& path) {
        auto info = std::make_shared<qtui::SourceInfo>(path);
        info->source = qtui::probePicture(path);
        EXPECT_TRUE(info->source.has_value()) << path;
        info->state = qtui::PictureState::Known;
        const QSize size = info->source ? info->source->shown : QSize(1, 1);
        return {QByteArray::fromStdString(path), {path, size, {}}, info};
    }
    // A JPEG whose header is sound and whose pixels cannot be decoded.
    std::string writeUndecodable(const QString& name) {
        QImage image(QSize(64, 48), QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray bytes = qt_test::jpegBytes(image, 90);
        const qsizetype table = bytes.indexOf("\xFF\xC4");
        EXPECT_GT(table, 0);
        for (int i = 0; i < 16; ++i) {
            bytes[table + 5 + i] = char(0xFF);  // a Huffman table beyond use
        }
        return qt_test::writeFile(dir, name, bytes);
    }
    std::vector<std::string> startedPaths() const {
        std::vector<std::string> paths;
        for (const ManualExecutor::Job& job : executor.jobs) {
            paths.push_back(job.path);
        }
        return paths;
    }

    Client client;
    qtui::PictureRequests requests{pictures, client};
};

TEST_F(PictureRequestsTest, AtMostSixAtOnceTheNewestWaitingNextAndAskingAgainPutsItFirst) {
    for (int i = 0; i < 9; ++i) {
        requests.request(kPage, decode("k" + std::to_string(i)));
    }
    EXPECT_EQ(startedPaths(),
              (std::vector<std::string>{"/nowhere/k0", "/nowhere/k1", "/nowhere/k2", "/nowhere/k3",
                                        "/nowhere/k4", "/nowhere/k5"}));
    for (const ManualExecutor::Job& job : executor.jobs) {
        EXPECT_EQ(job.lane, Lane::Decode);
        EXPECT_EQ(job.priority, Priority::Shown) << "the view's own priority";
    }
    EXPECT_EQ(requests.queued(), 3u);
    requests.request(kPage, decode("k3"));
    EXPECT_EQ(executor.jobs.size(), 6u) << "in flight already: not sent twice";
    requests.request(kPage, decode("k6"));  // asked again: on screen now

    // However a decode ends, its place goes to the newest waiting.
    executor.runNext();
    EXPECT_EQ(executor.jobs.back().path, "/nowhere/k6");
    executor.giveUpNext();
    EXPECT_EQ(executor.jobs.back().path, "/nowhere/k8");
    EXPECT_EQ(client.answered, (std::vector<QByteArray>{"k0", "k1"}));
    EXPECT_EQ(client.failed, 2) << "neither file is there; the one given up did not answer";
    EXPECT_EQ(requests.decoding().size(), 6);

    // Of a long queue only the newest are kept: the rest are for places scrolled past.
    for (int i = 0; i < 100; ++i) {
        requests.request(kPage, decode("more" + std::to_string(i)));
    }
    EXPECT_EQ(requests.queued(), qtui::PictureRequests::kMaxQueuedDecodes);
    EXPECT_FALSE(requests.state("k7").has_value()) << "asked before all the others: let go";
    while (!executor.jobs.empty()) {
        executor.runNext();
    }
    EXPECT_EQ(client.answered.back(), "more36") << "the oldest kept is the last decoded";
    EXPECT_EQ(client.answered.size(), 9u - 1 + qtui::PictureRequests::kMaxQueuedDecodes);
}

// An entry's life, one transition a row: what the page sees of it after each step.
TEST_F(PictureRequestsTest, AnEntryGoesThroughItsStatesAndItsPagesSeeThem) {
    const qtui::PictureDecode bad = decodeOf(writeUndecodable("bad.jpg"));
    const QByteArray& key = bad.key;
    const quint64 other = 2;
    auto runIt = [&] {  // what is before it, then it
        while (executor.jobs.front().path != bad.request.path) {
            executor.runNext();
        }
        executor.runNext();
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        std::optional<State> state;
        bool wanted;  // by the page
        bool failed;  // for the page
    };
    const Step steps[] = {
        {"workers busy: queued",
         [&] {
             for (int i = 0; i < 6; ++i) {
                 requests.request(kPage, decode("busy" + std::to_string(i)));
             }
             requests.request(kPage, bad);
         },
         State::Queued, true, false},
        {"a worker free: decoding", [&] { executor.runNext(); }, State::Decoding, true, false},
        {"another page asks while it decodes", [&] { requests.request(other, bad); },
         State::Decoding, true, false},
        {"no pixels: failed for both pages", runIt, State::Failed, false, true},
        {"a page not shown any more forgets it", [&] { requests.setPages(kPage, kPage); },
         State::Failed, false, true},
        {"asked by a new page: decoded again, still failed for the old",
         [&] {
             requests.setPages(other, kPage);
             requests.request(other, bad);
         },
         State::Decoding, false, true},
        {"no pixels again", runIt, State::Failed, false, true},
        {"both pages gone: nothing left", [&] { requests.setPages(3, 3); }, std::nullopt, false,
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(requests.state(key), step.state);
        EXPECT_EQ(requests.wantedBy(kPage, key), step.wanted);
        EXPECT_EQ(requests.failedFor(kPage, key), step.failed);
    }
    EXPECT_EQ(bad.info->state, qtui::PictureState::Known) << "its header stays sound";
    EXPECT_EQ(client.outcomes.back(), std::make_pair(Outcome::Failed, false));
}

// How an answer ends an entry, and what it does to its file's state.
TEST_F(PictureRequestsTest, AnAnswerIsReadyFailedOrAChangedFileAndTheFileStateFollows) {
    struct Case {
        const char* what;
        std::function<qtui::PictureDecode()> make;
        std::function<void()> end;
        Outcome outcome;
        bool resized;
        qtui::PictureState file;
    };
    auto run = [&] { executor.runNext(); };
    const Case cases[] = {
        {"pixels",
         [&] {
             return decodeOf(writeGrey("good.jpg", {64, 48}, 100));
         },
         run, Outcome::Ready, false, qtui::PictureState::Known},
        {"a sound header, no pixels", [&] { return decodeOf(writeUndecodable("bad.jpg")); }, run,
         Outcome::Failed, false, qtui::PictureState::Known},
        {"rewritten larger since its header",
         [&] {
             qtui::PictureDecode d = decodeOf(writeGrey("grown.jpg", {64, 48}, 100));
             writeGrey("grown.jpg", {80, 60}, 100);
             return d;
         },
         run, Outcome::Changed, true, qtui::PictureState::Known},
        {"its worker given up",
         [&] {
             return decodeOf(writeGrey("hung.jpg", {64, 48}, 100));
         },
         [&] { executor.giveUpNext(); }, Outcome::Changed, true, qtui::PictureState::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qtui::PictureDecode d = c.make();
        requests.request(kPage, d);
        c.end();
        ASSERT_FALSE(client.outcomes.empty());
        EXPECT_EQ(client.outcomes.back(), std::make_pair(c.outcome, c.resized));
        EXPECT_EQ(d.info->state, c.file);
        EXPECT_EQ(requests.failedFor(kPage, d.key), c.outcome == Outcome::Failed);
        if (c.outcome == Outcome::Changed && c.file == qtui::PictureState::Known) {
            EXPECT_EQ(d.info->source->shown, QSize(80, 60)) << "the pages see the new picture";
        }
    }
    EXPECT_EQ(pictures.cache().reserved(), 0);
}

TEST_F(PictureRequestsTest, AHeaderIsReadOnceAndNotAtAllWhenNoPageHoldsItsFileAnyMore) {
    const std::string path = writeGrey("a.jpg", {64, 48}, 100);
    auto info = std::make_shared<qtui::SourceInfo>(path);
    requests.readHeader(info, Priority::Shown);
    requests.readHeader(info, Priority::Shown);
    ASSERT_EQ(executor.jobs.size(), 1u);
    EXPECT_EQ(executor.jobs.front().lane, Lane::Header);
    EXPECT_EQ(executor.jobs.front().priority, Priority::Shown);
    EXPECT_EQ(info->state, qtui::PictureState::ReadingHeader);
    executor.runNext();
    EXPECT_EQ(info->state, qtui::PictureState::Known);
    ASSERT_TRUE(info->source.has_value());
    EXPECT_EQ(info->source->shown, QSize(64, 48));
    EXPECT_EQ(client.headers, std::vector<std::string>{path});

    auto hung = std::make_shared<qtui::SourceInfo>(path);
    requests.readHeader(hung, Priority::Other);
    executor.giveUpNext();
    EXPECT_EQ(hung->state, qtui::PictureState::Failed) << "its file system did not answer";

    auto stepped = std::make_shared<qtui::SourceInfo>(path);
    requests.readHeader(stepped, Priority::Other);
    stepped.reset();
    executor.runNext();
    EXPECT_EQ(client.headers.size(), 2u) << "the one stepped past is neither read nor told";
}

TEST_F(PictureRequestsTest, WhatNoPageWantsByItsTurnIsNotStartedUnlessPlannedAhead) {
    for (int i = 0; i < 8; ++i) {
        requests.request(kPage, decode("k" + std::to_string(i)));
    }
    EXPECT_TRUE(requests.waitsFor(kPage));
    client.aheadWanted = {"k6"};  // the planner wants it too
    requests.setPages(2, 2);      // the page replaced: its requests are cancelled
    EXPECT_FALSE(requests.waitsFor(kPage));
    executor.runNext();
    EXPECT_EQ(executor.jobs.back().path, "/nowhere/k6");
    executor.runNext();
    EXPECT_EQ(executor.jobs.size(), 5u) << "k7 is wanted by no one: not started";
    EXPECT_EQ(requests.queued(), 0u);
    EXPECT_FALSE(requests.state("k7").has_value());
}

TEST_F(PictureRequestsTest, PicturesAheadTakeOnlyTheWorkersThePageOnScreenLeavesFree) {
    for (int i = 0; i < 8; ++i) {
        client.ahead.push_back(decode("ahead" + std::to_string(i)));
    }
    // One planned ahead is in the cache already: passed over, not decoded again.
    pictures.cache().insert("ahead1", QImage(4, 4, QImage::Format_RGB32));
    requests.dispatch();
    ASSERT_EQ(executor.jobs.size(), 5u) << "one decode stays free for the page on screen";
    EXPECT_EQ(startedPaths(),
              (std::vector<std::string>{"/nowhere/ahead0", "/nowhere/ahead2", "/nowhere/ahead3",
                                        "/nowhere/ahead4", "/nowhere/ahead5"}));
    for (const ManualExecutor::Job& job : executor.jobs) {
        EXPECT_EQ(job.priority, Priority::Other);
    }
    EXPECT_EQ(requests.state("ahead0"), State::Decoding);
    EXPECT_FALSE(requests.wantedBy(kPage, "ahead0"));
    requests.request(kPage, decode("shown"));
    ASSERT_EQ(executor.jobs.size(), 6u);
    EXPECT_EQ(executor.jobs.back().priority, Priority::Shown);
    requests.request(kPage, decode("next"));
    EXPECT_EQ(executor.jobs.size(), 6u);

    // A worker freed goes to the page's own decode, not to the pictures ahead.
    executor.runNext();
    EXPECT_EQ(executor.jobs.back().path, "/nowhere/next");
    EXPECT_EQ(client.ahead.size(), 2u);
    EXPECT_FALSE(requests.state("ahead0").has_value()) << "no page waited for it";
}

TEST_F(PictureRequestsTest, ADecodeThatDoesNotFitMakesRoomOnceThenWaitsForIt) {
    // Each needs more than half the budget.
    const QSize big(5000, 3500);
    ASSERT_GT(2 * qtui::planDecode(jpegSource(5000, 3500), {"", big, {}}).cost,
              qtui::kPictureBudget);
    int round = 0;
    for (const Ending& e : endings()) {
        SCOPED_TRACE(e.what);
        const std::string first = "first" + std::to_string(round);
        const std::string second = "second" + std::to_string(round++);
        requests.request(kPage, decode(first, big));
        ASSERT_EQ(executor.jobs.size(), 1u);
        const int letGoBefore = client.letGo;
        requests.request(kPage, decode(second, big));
        EXPECT_EQ(client.letGo, letGoBefore) << "never inside the paint that asked";
        ManualExecutor::settle();
        EXPECT_EQ(client.letGo, letGoBefore + 1);
        ASSERT_EQ(executor.jobs.size(), 1u);
        EXPECT_EQ(requests.state(QByteArray::fromStdString(second)), State::Queued)
            << "a wait for room, not a failure";

        e.end();
        ASSERT_EQ(executor.jobs.size(), 1u);
        EXPECT_EQ(executor.jobs.front().path, "/nowhere/" + second);
        EXPECT_EQ(client.letGo, letGoBefore + 1) << "room is made once";
        executor.runNext();
        EXPECT_EQ(pictures.cache().reserved(), 0);
    }
}

// The real view on the manual executor: the picture it is sent to goes first on both
// lanes; a page of thumbnails (not a navigation to a picture) does not.
TEST_F(PicturePipelineTest, TheViewSendsThePictureOnScreenFirstAndThumbnailsAfter) {
    const std::string path = writeGrey("a.jpg", {200, 150}, 120);
    browserview::BrowserView control{nullptr, "WebBrwI"};
    browserview::BrowserView stripControl{nullptr, "Strip"};
    std::unique_ptr<QWidget> view(qtui::createBrowserView(control, nullptr, pictures));
    std::unique_ptr<QWidget> strip(qtui::createBrowserView(stripControl, nullptr, pictures));
    for (QWidget* w : {view.get(), strip.get()}) {
        w->resize(320, 240);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    int completions = 0;
    control.onDocumentComplete = [&](const std::string&) { ++completions; };

    control.Navigate2(path);
    ManualExecutor::settle();
    ASSERT_EQ(executor.jobs.size(), 1u);
    EXPECT_EQ(executor.jobs.front().lane, Lane::Header);
    EXPECT_EQ(executor.jobs.front().priority, Priority::Shown);
    executor.runNext();
    EXPECT_EQ(completions, 1) << "complete once its header is read";
    (void)view->grab();
    ASSERT_EQ(executor.jobs.size(), 1u);
    EXPECT_EQ(executor.jobs.front().lane, Lane::Decode);
    EXPECT_EQ(executor.jobs.front().priority, Priority::Shown);
    executor.runNext();
    const QImage shot = view->grab().toImage();
    EXPECT_NEAR(qGray(shot.pixel(50, 50)), 120, 12);
    EXPECT_TRUE(static_cast<qtui::BrowserWidget*>(view.get())->settled());

    stripControl.Navigate2("about:blank");
    ManualExecutor::settle();
    stripControl.GetDocument().activeElement().setInnerHTML(
        "<IMG src=\"" + browserview::fileUrl(path) + "\" WIDTH=40 HEIGHT=30>");
    ManualExecutor::settle();
    (void)strip->grab();
    ASSERT_FALSE(executor.jobs.empty());
    for (const ManualExecutor::Job& job : executor.jobs) {
        EXPECT_EQ(job.priority, Priority::Other) << job.path;
    }
    while (!executor.jobs.empty()) {
        executor.runNext();
        (void)strip->grab();
    }
}

}  // namespace
