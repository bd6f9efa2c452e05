/*
 * Carries one picture from a path to the caller's callback: load probes the header, headerRead
 * turns its size into a request and tries the cache, startDecode sends the rest to the jobs, and
 * decoded hands over the pixels. The number in load_ ties the steps together: load and cancel
 * raise it, and an answer carrying an older number no longer reaches done_. One decode runs at a
 * time, while waiting_ holds the next.
 */
#include "qt/browser/picture_loader.h"

#include "qt/browser/picture_pipeline.h"

namespace qtui {

PictureLoader::PictureLoader(QObject* parent, PicturePipeline& pictures)
    : QObject(parent), pictures_(pictures) {
    connect(&pictures_.jobs(), &PictureJobs::roomFreed, this, [this] { startDecode(); });
}

void PictureLoader::load(const std::string& path, Sizing sizing,
                         std::function<void(const QImage&)> done) {
    quint64 load = ++load_;
    path_ = path;
    sizing_ = std::move(sizing);
    done_ = std::move(done);
    waiting_.reset();
    // The file is read afresh on every load: a picture changed since is seen as changed.
    pictures_.jobs().probe(path, this, [this, load](const std::optional<PictureSource>& source) {
        headerRead(load, source);
    });
}

void PictureLoader::cancel() {
    ++load_;
    waiting_.reset();
}

void PictureLoader::headerRead(quint64 load, const std::optional<PictureSource>& source) {
    if (load != load_) {
        return;
    }
    if (!source) {
        done_(QImage());
        return;
    }
    Drawing drawing = sizing_(source->shown);
    DecodeRequest request{path_, drawing.target, drawing.region};
    QByteArray key = pictureKey(path_, source->identity, drawing.target, drawing.region);
    QImage cached = pictures_.cache().find(key);
    if (!cached.isNull()) {
        done_(cached);
        return;
    }
    waiting_ = Pending{request, *source, key};
    startDecode();
}

void PictureLoader::startDecode() {
    if (!waiting_ || decoding_) {
        return;
    }
    quint64 load = load_;
    Pending asked = *waiting_;
    bool started = pictures_.jobs().decode(
        asked.request, asked.source, this,
        [this, load, asked](const Decoded& result) { decoded(load, asked, result); });
    // Refused, the decode stays in waiting_, and roomFreed brings it back here.
    if (started) {
        waiting_.reset();
        decoding_ = true;
    }
}

void PictureLoader::decoded(quint64 load, const Pending& asked, const Decoded& result) {
    decoding_ = false;
    bool changed = !result.source || !(result.source->identity == asked.source.identity);
    // Pixels of a superseded load are cached too, under the key they were asked for.
    if (!changed && !result.image.isNull()) {
        pictures_.cache().insert(asked.key, result.image);
    }
    if (load == load_) {
        if (changed && result.source) {
            // The file changed since its header was read: read it again.
            this->load(path_, sizing_, done_);
        } else {
            done_(changed ? QImage() : result.image);
        }
    }
    // A newer load may have filled waiting_ while this decode ran; startDecode turned it away
    // then, so it is tried again.
    startDecode();
}

}  // namespace qtui
