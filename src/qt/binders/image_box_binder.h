#pragma once

#include <QSize>
#include <string>

#include "forms/controls.h"
#include "qt/binders/control_binder.h"
#include "qt/browser/picture_loader.h"

class QLabel;

namespace qtui {

// Shows the picture file at path in label: at its own size, or scaled to size when
// stretch is set. An empty path empties the label at once; a picture that cannot be read
// leaves it empty when that is known. The file is read and decoded on the picture
// workers, never on the calling thread; the loader is the label's.
void loadPictureInto(QLabel* label, PictureLoader* loader, const std::string& path, bool stretch,
                     QSize size);

// An image box as a QLabel holding its picture.
class ImageBoxBinder : public ControlBinder {
  public:
    ImageBoxBinder(forms::ImageBox& box, SignalOrigin& origin);

  protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyGeometry() override;
    void applyAppearance() override;
    void applyPicture() override;
    void applyStyle() override;
    bool paint(QPalette& palette, const Colours& colours) const override;

  private:
    forms::ImageBox& box_;
    PictureLoader* loader_ = nullptr;  // owned by the label
};

}  // namespace qtui
