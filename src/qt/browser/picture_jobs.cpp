// The jobs of a picture pipeline: headers and decodes sent to its executor, the room
// each decode reserves in the budget, and the answers brought back to the
// user-interface thread, however late.

#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <mutex>

#include "qt/browser/decode_sizing.h"
#include "qt/browser/picture_store.h"
#include "qt/browser/picture_workers.h"
#include "qt/browser/thumbnail_decode.h"

namespace qtui {

struct PictureJobs::Relay {
    std::mutex lock;
    PictureJobs* jobs = nullptr;
};

PictureJobs::PictureJobs(PictureCache& cache, PictureExecutor& executor)
    : cache_(cache), executor_(executor), relay_(std::make_shared<Relay>()) {
    relay_->jobs = this;
}

PictureJobs::~PictureJobs() {
    // A worker posting now waits for this; one posting later finds no one. What was
    // posted already goes with this object.
    std::lock_guard<std::mutex> guard(relay_->lock);
    relay_->jobs = nullptr;
}

template <typename Answer>
void PictureJobs::post(const std::shared_ptr<Relay>& relay, Answer answer) {
    std::lock_guard<std::mutex> guard(relay->lock);
    if (PictureJobs* jobs = relay->jobs) {
        QMetaObject::invokeMethod(
            jobs, [jobs, answer = std::move(answer)]() mutable { answer(*jobs); },
            Qt::QueuedConnection);
    }
}

void PictureJobs::probe(const std::string& path, QObject* receiver,
                        std::function<void(const std::optional<PictureSource>&)> done,
                        Priority priority, std::weak_ptr<const void> wanted) {
    quint64 id = ++next_;
    Waiting w;
    w.receiver = receiver;
    w.probed = std::move(done);
    waiting_.insert(id, std::move(w));
    // The first picture's header was read with its pixels a moment ago: its view's first
    // probe is answered with it when events next run, without a worker, whose answer
    // would come behind the window's other work while the window waits for that picture
    // to appear. Once, and only until the window has its picture: any later probe reads
    // the file.
    if (firstSource_ && firstSource_->first == path) {
        std::optional<PictureSource> source = std::move(firstSource_->second);
        firstSource_.reset();
        post(relay_, [id, source](PictureJobs& jobs) { jobs.finish(id, &source, nullptr); });
        return;
    }
    const bool anyone = !wanted.owner_before(std::weak_ptr<const void>{}) &&
                        !std::weak_ptr<const void>{}.owner_before(wanted);
    executor_.submit(
        PictureWorkers::Lane::Header,
        [relay = relay_, id, path, wanted, anyone] {
            if (!anyone && wanted.expired()) {
                post(relay, [id](PictureJobs& jobs) { jobs.waiting_.remove(id); });
                return;
            }
            PictureWorkers::enterFile(path);
            std::optional<PictureSource> source = probePicture(path);
            post(relay, [id, source](PictureJobs& jobs) { jobs.finish(id, &source, nullptr); });
        },
        [relay = relay_, id] { post(relay, [id](PictureJobs& jobs) { jobs.givenUp(id); }); },
        priority, path);
}

bool PictureJobs::decode(const DecodeRequest& request, const PictureSource& source,
                         QObject* receiver, std::function<void(const Decoded&)> done,
                         Priority priority) {
    DecodePlan plan = planDecode(source, request);
    // A thumbnail's decode asks the desktop's thumbnail cache first.
    const std::optional<ThumbnailJob> thumbnail = thumbnailJob(request, source);
    qint64 cost = thumbnail ? thumbnail->cost : plan.possible ? plan.cost : 0;
    if ((thumbnail || plan.possible) && !cache_.reserve(cost)) {
        return false;
    }
    quint64 id = ++next_;
    Waiting w;
    w.receiver = receiver;
    w.decoded = std::move(done);
    w.reserved = cost;
    waiting_.insert(id, std::move(w));
    executor_.submit(
        PictureWorkers::Lane::Decode,
        [relay = relay_, executor = &executor_, id, request, source, thumbnail, cost] {
            PictureWorkers::enterFile(request.path);
            std::function<void()> writeBack;
            Decoded decoded = thumbnail
                                  ? decodeThumbnail(request, source, *thumbnail, cost, &writeBack)
                                  : decodePicture(request, std::max<qint64>(cost, 1));
            post(relay, [id, decoded](PictureJobs& jobs) { jobs.finish(id, nullptr, &decoded); });
            if (writeBack) {
                // After the answer, as a job of its own behind the picture on screen's.
                executor->submit(PictureWorkers::Lane::Decode, std::move(writeBack), nullptr,
                                 PictureWorkers::Priority::Other, request.path);
            }
        },
        [relay = relay_, id] {
            // Stuck in the kernel: its room goes back to the budget, or a few hung files
            // would stop every decode, and its receiver hears that the file did not answer.
            post(relay, [id](PictureJobs& jobs) { jobs.givenUp(id); });
        },
        priority, request.path);
    return true;
}

void PictureJobs::givenUp(quint64 id) {
    auto it = waiting_.find(id);
    if (it == waiting_.end()) {
        return;
    }
    // Its file system did not answer: as a file that names no picture. The answer, if it
    // ever comes, finds no one waiting.
    const std::optional<PictureSource> none;
    const Decoded failed;
    if (it->probed) {
        finish(id, &none, nullptr);
    } else {
        finish(id, nullptr, &failed);
    }
}

void PictureJobs::finish(quint64 id, const std::optional<PictureSource>* probed,
                         const Decoded* decoded) {
    auto it = waiting_.find(id);
    if (it == waiting_.end()) {
        return;
    }
    Waiting w = std::move(*it);
    waiting_.erase(it);
    if (w.reserved > 0) {
        cache_.release(w.reserved);
    }
    try {
        if (!w.receiver.isNull()) {
            if (probed != nullptr && w.probed) {
                w.probed(*probed);
            } else if (decoded != nullptr && w.decoded) {
                // Its room is given back above: from here the frames count as held.
                Decoded held = *decoded;
                held.animation = cache_.counted(held.animation);
                w.decoded(held);
            }
        }
    } catch (...) {
        // A receiver's failure ends its own handling only.
    }
    if (w.reserved > 0) {
        emit roomFreed();
    }
}

namespace {

// The most a decode of a part the size of a screen needs, or of a picture up to
// kWholePictureBytes whole; a larger plan is not decoded here (the view does it).
constexpr qint64 kFirstPictureAllowed = 3 * kWholePictureBytes / 2;

// An early answer is taken when its guess of the screen holds all a window on the real
// one shows; the picture is decoded for the real screen otherwise.
bool holdsScreen(const std::optional<FirstPictureDecoded>& answer, QSize screen) {
    return answer && answer->screen.width() >= screen.width() &&
           answer->screen.height() >= screen.height();
}

// A first picture a window waits for: a still one that was read.
bool showable(const std::optional<FirstPictureDecoded>& answer) {
    return answer && !answer->decoded.image.isNull() && answer->decoded.animation == nullptr;
}

}  // namespace

struct FirstPictureStart::Shared {
    std::mutex lock;
    bool over = false;  // answered or given up
    std::optional<FirstPictureDecoded> answer;
    std::function<void()> adopted;  // set once the jobs take it: called when it is over
};

FirstPictureDecoded decodeFirstPictureNow(const std::string& path, qreal devicePixelRatio,
                                          QSize screen) {
    PictureWorkers::enterFile(path);
    FirstPictureDecoded out;
    out.screen = screen;
    std::optional<PictureSource> source = probePicture(path);
    if (source && source->header.format == PictureFormat::Jpeg) {
        // Drawn at its natural size from the top left corner, as a window first shows
        // it, in any view up to the screen.
        const QSize target = drawnTarget(QSizeF(source->shown), devicePixelRatio);
        out.region = firstPictureRegion(target, screen).value_or(QRect());
        out.whole = pictureKey(path, source->identity, target, QRect());
        out.key = out.region.isEmpty() ? out.whole
                                       : pictureKey(path, source->identity, target, out.region);
        out.decoded = decodePicture({path, target, out.region}, kFirstPictureAllowed);
        if (out.decoded.source && !(out.decoded.source->identity == source->identity)) {
            out.decoded.image = QImage();  // changed meanwhile: the view reads it anew
        }
    }
    return out;
}

FirstPictureStart FirstPictureStart::begin(PictureExecutor& executor, const std::string& path,
                                           std::function<std::optional<QSize>()> screenGuess) {
    FirstPictureStart start;
    start.path_ = path;
    start.shared_ = std::make_shared<Shared>();
    auto finish = [shared = start.shared_](std::optional<FirstPictureDecoded> answer) {
        std::function<void()> adopted;
        {
            std::lock_guard<std::mutex> guard(shared->lock);
            if (shared->over) {
                return;
            }
            shared->over = true;
            shared->answer = std::move(answer);
            adopted = std::move(shared->adopted);
        }
        if (adopted) {
            adopted();
        }
    };
    executor.submit(
        PictureWorkers::Lane::Decode,
        // The guess is read on the worker too: opening the display takes a while, and
        // the thread that starts the program opens it for the toolkit meanwhile.
        [path, screenGuess = std::move(screenGuess), finish] {
            const std::optional<QSize> screen = screenGuess ? screenGuess() : std::nullopt;
            if (!screen || screen->isEmpty()) {
                finish(std::nullopt);
                return;
            }
            finish(decodeFirstPictureNow(path, 1.0, *screen));
        },
        [finish] { finish(std::nullopt); }, PictureWorkers::Priority::Shown, path);
    return start;
}

void PictureJobs::decodeFirstPicture(const std::string& path, qreal devicePixelRatio, QSize screen,
                                     const FirstPictureStart& early) {
    if (firstPending_ || !cache_.reserve(kFirstPictureAllowed)) {
        return;
    }
    firstPending_ = path;
    firstExpected_ = true;
    if (!early.shared_ || early.path_ != path || devicePixelRatio != 1.0) {
        submitFirstPicture(path, devicePixelRatio, screen);
        return;
    }
    auto deliver = [relay = relay_, shared = early.shared_, path, screen] {
        std::optional<FirstPictureDecoded> answer;
        {
            std::lock_guard<std::mutex> guard(shared->lock);
            answer = shared->answer;
        }
        post(relay, [answer, path, screen](PictureJobs& jobs) {
            if (!jobs.firstPending_ || !jobs.early_) {
                return;  // given up meanwhile, or no longer waited for
            }
            jobs.early_.reset();
            if (!holdsScreen(answer, screen)) {
                jobs.submitFirstPicture(path, 1.0, screen);
                return;
            }
            jobs.firstDecoded(answer);
        });
    };
    early_ = early.shared_;
    earlyScreen_ = screen;
    {
        std::lock_guard<std::mutex> guard(early.shared_->lock);
        if (!early.shared_->over) {
            early.shared_->adopted = std::move(deliver);
            // Reading the display's size is no file read the workers' supervisor can give
            // up on: an answer that does not come within this is not waited for any more,
            // and the picture is decoded for the real screen.
            QTimer::singleShot(kEarlyFirstPicturePatienceMs, this, [this, path, screen] {
                if (firstPending_ && early_) {
                    early_.reset();
                    submitFirstPicture(path, 1.0, screen);
                }
            });
            return;
        }
    }
    deliver();
}

bool PictureJobs::firstPictureReady() const {
    if (!firstExpected_) {
        return false;
    }
    if (!firstPending_) {
        return true;
    }
    if (!early_) {
        return false;
    }
    std::lock_guard<std::mutex> guard(early_->lock);
    // What the posted answer will find (above), read ahead of it.
    return early_->over && holdsScreen(early_->answer, earlyScreen_) && showable(early_->answer);
}

void PictureJobs::submitFirstPicture(const std::string& path, qreal devicePixelRatio,
                                     QSize screen) {
    executor_.submit(
        PictureWorkers::Lane::Decode,
        [relay = relay_, path, devicePixelRatio, screen] {
            std::optional<FirstPictureDecoded> answer =
                decodeFirstPictureNow(path, devicePixelRatio, screen);
            post(relay, [answer](PictureJobs& jobs) { jobs.firstDecoded(answer); });
        },
        // Stuck in the kernel: the view reads the picture itself, and the room goes back
        // to the budget.
        [relay = relay_] {
            post(relay, [](PictureJobs& jobs) { jobs.firstDecoded(std::nullopt); });
        },
        PictureWorkers::Priority::Shown, path);
}

void PictureJobs::firstDecoded(const std::optional<FirstPictureDecoded>& answer) {
    if (!firstPending_) {
        return;  // given up meanwhile: the view has read it itself
    }
    cache_.release(kFirstPictureAllowed);
    if (!showable(answer)) {
        firstExpected_ = false;  // nothing ready: no window waits for it
    } else {
        if (answer->decoded.source) {
            firstSource_.emplace(*firstPending_, *answer->decoded.source);
        }
        if (answer->region.isEmpty()) {
            cache_.insert(answer->key, answer->decoded.image);
        } else {
            cache_.insertPart(answer->key, answer->decoded.image, answer->whole, answer->region);
        }
    }
    firstPending_.reset();
    emit firstPictureDecoded();
    emit roomFreed();
}

void PictureJobs::firstPictureArrived() {
    firstExpected_ = false;
    firstSource_.reset();  // the start is over: a later probe reads the file
    emit firstPictureWaitChanged();
}

void PictureJobs::pictureOnItsWay(bool on) {
    picturesOnTheirWay_ += on ? 1 : -1;
    if (picturesOnTheirWay_ == 0) {
        emit noPictureOnItsWay();
    }
}

void PictureJobs::viewAwaitsFirstPicture(const void* view, bool awaiting) {
    const bool changed = awaiting ? !awaitingViews_.contains(view) : awaitingViews_.remove(view);
    if (awaiting) {
        awaitingViews_.insert(view);
    }
    if (changed) {
        emit firstPictureWaitChanged();
    }
}

}  // namespace qtui
