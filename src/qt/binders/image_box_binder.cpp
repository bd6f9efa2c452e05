#include "qt/binders/image_box_binder.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <memory>

#include "qt/browser/decode_sizing.h"
#include "qt/guarded.h"

namespace qtui {

void loadPictureInto(QLabel* label, PictureLoader* loader, const std::string& path, bool stretch,
                     QSize size, std::function<void(QSize natural)> read) {
    if (path.empty()) {
        loader->cancel();
        label->clear();
        return;
    }
    label->setScaledContents(stretch);
    const qreal ratio = label->devicePixelRatioF();
    const QSize device = drawnTarget(QSizeF(size), ratio);
    auto own = std::make_shared<QSize>();
    auto sizing = [stretch, device, own](QSize natural) -> PictureLoader::Drawing {
        *own = natural;
        if (stretch) {
            return {device, QRect()};
        }
        // At its own size, from the top left corner: a picture larger than the budget
        // allows whole is decoded in the part the box shows, by the rule a view follows.
        return {natural, decodeRegion(natural, seenFromTopLeft(device)).value_or(QRect())};
    };
    // The picture shown so far stays until the new one is ready; a file that names no
    // picture leaves the box empty.
    loader->load(path, sizing, [label, stretch, ratio, device, own, read](const QImage& image) {
        if (image.isNull()) {
            label->clear();
            if (read) {
                // A copy: what it runs may load anew, which replaces this very answer.
                auto report = read;
                report(QSize());
            }
            return;
        }
        // Decoding never enlarges; a small picture stretched is enlarged here, once.
        QPixmap pixmap = QPixmap::fromImage(
            stretch && image.size() != device
                ? image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                : image);
        if (stretch) {
            pixmap.setDevicePixelRatio(ratio);
        }
        label->setPixmap(pixmap);
        if (read) {
            auto report = read;
            const QSize natural = *own;
            report(natural);
        }
    });
}

ImageBoxBinder::ImageBoxBinder(forms::ImageBox& box, SignalOrigin& origin,
                               PicturePipeline& pictures)
    : ControlBinder(box, origin), box_(box), pictures_(pictures) {}

QWidget* ImageBoxBinder::createWidget(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A child of the label: answers for a box that is gone are dropped with it.
    loader_ = new PictureLoader(label, pictures_);
    return label;
}

void ImageBoxBinder::applyGeometry() {
    ControlBinder::applyGeometry();
    // A stretched picture is scaled to the box's new size.
    load();
}

void ImageBoxBinder::applyAppearance() {
    ControlBinder::applyAppearance();
    applyGeometry();
}

void ImageBoxBinder::applyPicture() {
    readPending_ = !box_.picture().empty();
    load();
}

void ImageBoxBinder::load() {
    const std::string path = box_.picture();
    // The box hears of the picture's own size from the event loop, once per picture set,
    // never inside the change of the model that set it.
    auto read = [this, path](QSize natural) {
        if (!readPending_ || origin().closing() || path != box_.picture()) {
            return;
        }
        readPending_ = false;
        // The box may load anew while it hears of the size (it takes that size), which
        // lets go of this answer: nothing of it is used past this point.
        ImageBoxBinder* binder = this;
        const std::string shown = path;
        guarded([&] {
            binder->box_.hostPictureRead(shown, natural.isValid() ? natural.width() : 0,
                                         natural.isValid() ? natural.height() : 0);
        });
    };
    loadPictureInto(static_cast<QLabel*>(widget()), loader_, path, box_.stretch(),
                    QSize(std::max(1, box_.width()), std::max(1, box_.height())), read);
}

void ImageBoxBinder::applyStyle() {
    static_cast<QLabel*>(widget())->setFrameShape(box_.border() ? QFrame::Box : QFrame::NoFrame);
}

bool ImageBoxBinder::paint(QPalette& palette, const Colours& colours) const {
    setRoles(palette, colours.back, {QPalette::Window});
    return colours.back.has_value();
}

}  // namespace qtui
