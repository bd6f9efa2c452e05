#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>
#include <string>

#include "qt/browser/picture_store.h"

namespace qtui {

class PicturePipeline;

// Loads the one picture of a widget that shows a single picture (an image box) through
// the picture workers, as the browser view loads its pages: the header first, then the
// decode at the size drawn, from the cache when it holds it. A later load replaces an
// earlier one, whose answer is dropped; so is every answer once the loader is gone (make
// it a child of the widget it loads for).
class PictureLoader : public QObject {
    Q_OBJECT

  public:
    PictureLoader(QObject* parent, PicturePipeline& pictures);

    // Given the natural size (orientation applied), the size the picture is drawn at in
    // device pixels, and the part of it wanted (empty for all).
    struct Drawing {
        QSize target;
        QRect region;
    };
    using Sizing = std::function<Drawing(QSize natural)>;
    // `done` gets the picture, or a null image when the file names none that can be shown.
    void load(const std::string& path, Sizing sizing, std::function<void(const QImage&)> done);
    void cancel();

  private:
    struct Pending {
        DecodeRequest request;
        PictureSource source;
        QByteArray key;
    };
    void headerRead(quint64 load, const std::optional<PictureSource>& source);
    void startDecode();
    void decoded(quint64 load, const Pending& asked, const Decoded& result);

    PicturePipeline& pictures_;
    quint64 load_ = 0;
    std::string path_;
    Sizing sizing_;
    std::function<void(const QImage&)> done_;
    std::optional<Pending> waiting_;  // a decode that waits for room in the budget
    bool decoding_ = false;
};

}  // namespace qtui
