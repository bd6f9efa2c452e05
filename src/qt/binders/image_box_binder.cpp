#include "qt/binders/image_box_binder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <algorithm>
#include <fstream>
#include <iterator>

namespace qtui {

namespace {

// A picture file's bytes, whatever its name's encoding.
QImage loadPicture(const std::string& path, QSize scaledTo) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    QByteArray bytes;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes = QByteArray::fromStdString(data);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (scaledTo.isValid() && !scaledTo.isEmpty()) {
        reader.setScaledSize(scaledTo);
    }
    return reader.read();
}

}  // namespace

void loadPictureInto(QLabel* label, const std::string& path, bool stretch, QSize size) {
    if (path.empty()) {
        label->clear();
        return;
    }
    const QImage image = loadPicture(path, stretch ? size : QSize());
    label->setScaledContents(stretch);
    if (image.isNull()) {
        label->clear();
    } else {
        label->setPixmap(QPixmap::fromImage(image));
    }
}

ImageBoxBinder::ImageBoxBinder(forms::ImageBox& box, SignalOrigin& origin)
    : ControlBinder(box, origin), box_(box) {}

QWidget* ImageBoxBinder::createWidget(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void ImageBoxBinder::applyGeometry() {
    ControlBinder::applyGeometry();
    // A stretched picture is scaled to the box's new size.
    applyPicture();
}

void ImageBoxBinder::applyAppearance() {
    ControlBinder::applyAppearance();
    applyGeometry();
}

void ImageBoxBinder::applyPicture() {
    loadPictureInto(static_cast<QLabel*>(widget()), box_.picture(), box_.stretch(),
                    QSize(std::max(1, box_.width()), std::max(1, box_.height())));
}

void ImageBoxBinder::applyStyle() {
    static_cast<QLabel*>(widget())->setFrameShape(box_.border() ? QFrame::Box : QFrame::NoFrame);
}

bool ImageBoxBinder::paint(QPalette& palette, const Colours& colours) const {
    setRoles(palette, colours.back, {QPalette::Window});
    return colours.back.has_value();
}

}  // namespace qtui
