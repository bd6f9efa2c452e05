#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMultiHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QSize>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qt/browser/picture_executor.h"
#include "qt/browser/picture_file.h"
#include "qt/browser/picture_workers.h"

namespace qtui {

// The size a picture is shown at when its file names no picture that can be read.
constexpr int kPlaceholderWidth = 120;
constexpr int kPlaceholderHeight = 90;

// Memory for decoded pictures, all counted together: what the cache keeps, what is on
// screen, and every decode under way at the most it can need. Qt's own limit on one
// allocation is set to the same figure.
constexpr qint64 kPictureBudget = 160LL * 1024 * 1024;
// Of that, the most the cache keeps of pictures no page shows.
constexpr qint64 kKeptPictures = 64LL * 1024 * 1024;
// A picture drawn larger than this is decoded only in the part on screen.
constexpr qint64 kWholePictureBytes = 32LL * 1024 * 1024;
// The grid, in device pixels, to which the decoded part of a large picture is rounded out,
// with one cell of margin, so that a small scroll needs nothing new.
constexpr int kRegionGrid = 256;
// The longest side any page lays out; a header claiming more names no picture to show.
constexpr std::int64_t kMaxPictureSide = 1000000;

// What a file's header said, when it was read, about a picture that can be shown.
struct PictureSource {
    FileIdentity identity;
    PictureHeader header;
    QSize shown;  // the natural size as shown, orientation applied
};

// The header of the file at `path`, if it names a picture this program can show within
// its memory budget. Blocks on the file system: picture workers only.
std::optional<PictureSource> probePicture(const std::string& path);

// One decode: the picture at `path` drawn at `target` device pixels (orientation
// applied), of which only `region` (in those pixels) is wanted, or all when it is empty.
// Named this way so that a page can ask for pictures before it draws them.
struct DecodeRequest {
    std::string path;
    QSize target;
    QRect region;
};

// The plan of a decode: what the reader is asked for, and what it yields.
struct DecodePlan {
    QRect clip;                // in the stored picture; empty for the whole of it
    QSize scaled;              // the reader's output before the orientation is applied
    QRectF covers;             // the part of the target the output covers, in target pixels
    qint64 cost = 0;           // the most memory the decode can need, in bytes
    qint64 animationRoom = 0;  // of that, what the further frames of an animation may take
    bool possible = false;
};
DecodePlan planDecode(const PictureSource& source, const DecodeRequest& request);

// The frames of an animated picture at one drawn size, each with the time it shows.
struct Animation {
    std::vector<QImage> frames;  // the first is the still picture
    std::vector<int> delaysMs;
    qint64 totalMs = 0;
    // The frame shown `elapsedMs` after the start (it loops for ever), and how many
    // milliseconds it still shows.
    std::pair<std::size_t, qint64> frameAt(qint64 elapsedMs) const;
};

// Memory the further frames of one animated picture may take; frames beyond it are not
// decoded, and a picture whose second frame does not fit stays still.
constexpr qint64 kAnimationBytes = 32LL * 1024 * 1024;
constexpr std::size_t kMaxAnimationFrames = 1000;

struct Decoded {
    QImage image;  // null when the picture could not be decoded
    QRectF covers;
    std::optional<PictureSource> source;  // the file as found at decoding
    // A GIF of several frames decoded whole: all its frames, the first being `image`.
    std::shared_ptr<const Animation> animation;
};

// Decodes by the plan made for the file as it is now, if that plan needs at most
// `allowed` bytes (the room reserved for it: a file that changed into a larger picture
// since its header was read is answered with its new header only, and no picture).
// Blocks on the file system: picture workers only. Never throws.
Decoded decodePicture(const DecodeRequest& request, qint64 allowed = kPictureBudget);

// A decoded picture as shown: its pixels moved by the map of EXIF `orientation` for its
// size. Null when there is no memory for the turned copy.
QImage orientedImage(QImage stored, int orientation);

// The key of one decoded picture: the file (its path and identity), the drawn size and
// the part of it. A changed file, even one of the same size, is another entry.
QByteArray pictureKey(const std::string& path, const FileIdentity& identity, QSize target,
                      QRect region);

// Decoded pictures shared by every view and picture box of a pipeline, and the memory
// budget they live in. The user-interface thread only.
//
// A picture that a page still holds (on screen, or about to be) is never dropped: it
// would not free its memory. The others go oldest first, down to kKeptPictures, and
// further when a decode needs room.
class PictureCache {
  public:
    PictureCache() = default;
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;
    QImage find(const QByteArray& key);
    // Whether the picture is kept, without making it any younger.
    bool contains(const QByteArray& key) const { return entries_.contains(key); }
    void insert(const QByteArray& key, const QImage& image);
    // A part of a picture, kept under its own key and also found by the key of the whole
    // picture it belongs to (at the same drawn size): findPart answers a part that covers
    // `needed`, in the drawn picture's device pixels, with the part's own region.
    void insertPart(const QByteArray& key, const QImage& image, const QByteArray& whole,
                    QRect region);
    std::optional<std::pair<QImage, QRect>> findPart(const QByteArray& whole, QRect needed);
    // Room for a decode about to start; false when it must wait for others to finish.
    // A decode alone always gets its room (its cost never exceeds the budget).
    bool reserve(qint64 bytes);
    void release(qint64 bytes);
    // What the cache keeps plus the further frames of every animation still held.
    qint64 used() const { return used_ + animationBytes_->load(); }
    qint64 reserved() const { return reserved_; }
    // The animation, counted against the budget until its last holder lets it go (its
    // first frame is the picture itself, counted as it is kept).
    std::shared_ptr<const Animation> counted(std::shared_ptr<const Animation> animation);
    void clear();

  private:
    void trim(qint64 room);
    struct Entry;
    void erase(QHash<QByteArray, Entry>::iterator it);
    struct Entry {
        QImage image;
        qint64 cost = 0;
        std::list<QByteArray>::iterator age;
        QByteArray whole;  // for a part found by its whole picture
        QRect region;
    };
    QHash<QByteArray, Entry> entries_;
    QMultiHash<QByteArray, QByteArray> parts_;  // whole picture -> keys of its parts
    std::list<QByteArray> ages_;                // most recent first
    qint64 used_ = 0;
    qint64 reserved_ = 0;
    // Let go of wherever the last holder is: shared with each counted animation.
    std::shared_ptr<std::atomic<qint64>> animationBytes_ = std::make_shared<std::atomic<qint64>>(0);
};

// What the first picture's decode makes: the part of it (or the whole) decoded for a
// window on `screen` device pixels, under the keys a view asks for.
struct FirstPictureDecoded {
    QByteArray key;
    QByteArray whole;
    QRect region;
    QSize screen;
    Decoded decoded;
};
// Reads the header and decodes the first picture for `screen` on this thread: the job of
// PictureJobs::decodeFirstPicture.
FirstPictureDecoded decodeFirstPictureNow(const std::string& path, qreal devicePixelRatio,
                                          QSize screen);

// The first picture's decode started as the program starts, before the toolkit is up and
// knows the screen, for a screen guessed (on the worker) by `screenGuess`, at one device
// pixel a pixel: the toolkit's start and the decode run side by side. Given to
// PictureJobs::decodeFirstPicture, which takes its answer if the guess holds what a window
// on the real screen shows, and decodes for the real screen otherwise. `path` is named as
// the jobs will be asked for it.
constexpr int kEarlyFirstPicturePatienceMs = 2000;

class FirstPictureStart {
  public:
    FirstPictureStart() = default;
    static FirstPictureStart begin(PictureExecutor& executor, const std::string& path,
                                   std::function<std::optional<QSize>()> screenGuess);
    // The picture's path as the program names it: its folder as the system spells it.
    const std::string& name() const { return path_; }

  private:
    friend class PictureJobs;
    friend class PicturePipeline;
    struct Shared;
    std::string given_;  // the path it was asked for by, before it was named
    std::string path_;
    std::shared_ptr<Shared> shared_;
};

// Runs headers and decodes on the executor and brings their answers back to the
// user-interface thread, to a receiver that may be gone by then (the answer is dropped;
// so is every answer once these jobs are gone). A decode reserves its room in the
// cache's budget before it starts and keeps it until its answer is back, whoever
// receives it.
class PictureJobs : public QObject {
    Q_OBJECT

  public:
    PictureJobs(PictureCache& cache, PictureExecutor& executor);
    ~PictureJobs() override;

    // The picture on screen (the image view's) goes before thumbnails and pictures ahead.
    using Priority = PictureWorkers::Priority;

    // A file whose file system does not answer is answered as one that names no picture
    // (nothing, and a Decoded without source), once its worker is given up.
    // A probe whose `wanted` token has expired by the time a worker takes it is not read
    // (nor answered): no one needs it any more.
    void probe(const std::string& path, QObject* receiver,
               std::function<void(const std::optional<PictureSource>&)> done,
               Priority priority = Priority::Other, std::weak_ptr<const void> wanted = {});
    // Starts the decode when its room can be reserved, and answers false otherwise;
    // roomFreed tells when to try again.
    bool decode(const DecodeRequest& request, const PictureSource& source, QObject* receiver,
                std::function<void(const Decoded&)> done, Priority priority = Priority::Other);

    // The picture the program is started on, decoded while its window is still being
    // built: header and pixels in one job, at the picture's natural size (as a window
    // first shows it), whole, or when that is large the part a view of `screen` device
    // pixels shows from its top left. The result goes into the cache; a view that needs it
    // meanwhile waits for it (firstPicturePending) instead of decoding it again.
    // With `early` begun for the same path, its answer is taken when it fits (see
    // FirstPictureStart) and comes within kEarlyFirstPicturePatienceMs.
    void decodeFirstPicture(const std::string& path, qreal devicePixelRatio, QSize screen,
                            const FirstPictureStart& early = {});
    bool firstPicturePending(const std::string& path) const {
        return firstPending_ && *firstPending_ == path;
    }
    // From decodeFirstPicture until a view has that first picture ready to be painted:
    // a window waits for it before it first appears, even while the program is still
    // loading the folder and has not sent a view to it yet.
    bool firstPictureExpected() const { return firstExpected_; }
    // The first picture requested is decoded, and waits for its view or for its answer
    // to be taken when events next run.
    bool firstPictureReady() const;
    void firstPictureArrived();
    // A view sent to a picture that has had none ready to show yet: its window waits for
    // it before it first appears, so that it never shows the empty page.
    void viewAwaitsFirstPicture(const void* view, bool awaiting);
    // A view going: no longer awaited, and nothing told (its window is going too, or
    // its wait is bounded anyway).
    void viewGone(const void* view) { awaitingViews_.remove(view); }
    // What a window about to appear for the first time waits for: the first picture
    // requested, or a view's first picture. Changes are told by firstPictureDecoded and
    // firstPictureWaitChanged.
    bool firstPictureAwaited() const { return firstExpected_ || !awaitingViews_.isEmpty(); }
    // A view of these jobs has its picture on its way (navigated to, not painted yet), or
    // no longer: the other views' pages wait for such pictures, and are told by
    // noPictureOnItsWay when none is left.
    void pictureOnItsWay(bool on);
    bool picturesOnTheirWay() const { return picturesOnTheirWay_ > 0; }

  signals:
    void roomFreed();
    void firstPictureDecoded();
    void firstPictureWaitChanged();
    void noPictureOnItsWay();

  private:
    // Where the workers post their answers: it outlives these jobs, and once they are
    // gone it drops what comes.
    struct Relay;
    template <typename Answer>
    static void post(const std::shared_ptr<Relay>& relay, Answer answer);
    struct Waiting {
        QPointer<QObject> receiver;
        std::function<void(const std::optional<PictureSource>&)> probed;
        std::function<void(const Decoded&)> decoded;
        qint64 reserved = 0;
    };
    void finish(quint64 id, const std::optional<PictureSource>* probed, const Decoded* decoded);
    void submitFirstPicture(const std::string& path, qreal devicePixelRatio, QSize screen);
    void firstDecoded(const std::optional<FirstPictureDecoded>& answer);
    void givenUp(quint64 id);
    QHash<quint64, Waiting> waiting_;
    quint64 next_ = 0;
    std::optional<std::string> firstPending_;
    // The first picture's path and what its decode read of it, until its first probe or
    // until the first picture has arrived.
    std::optional<std::pair<std::string, PictureSource>> firstSource_;
    bool firstExpected_ = false;
    // The FirstPictureStart taken, while its answer is waited for.
    std::shared_ptr<FirstPictureStart::Shared> early_;
    QSize earlyScreen_;  // the least screen its answer must have been decoded for
    QSet<const void*> awaitingViews_;
    int picturesOnTheirWay_ = 0;
    PictureCache& cache_;
    PictureExecutor& executor_;
    std::shared_ptr<Relay> relay_;
};

// How many decodes have finished since the start (for benchmarks and tests that check
// the strip decodes only what it shows).
long long decodesFinished();

// Waits until the picture workers have nothing queued or running (tests, benchmarks),
// then lets their answers arrive.
bool waitForPictureWorkers(int timeoutMs = 20000);

}  // namespace qtui
