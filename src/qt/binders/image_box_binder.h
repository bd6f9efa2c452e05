#pragma once

#include <QSize>
#include <functional>
#include <string>

#include "forms/controls.h"
#include "qt/binders/control_binder.h"
#include "qt/browser/picture_loader.h"

class QLabel;

namespace qtui {

// Shows the picture file at path in label: at its own size, or scaled to size when
// stretch is set. An empty path empties the label at once; a picture that cannot be read
// leaves it empty when that is known. The file is read and decoded on the picture
// workers, never on the calling thread; the loader is the label's. Once the picture is
// shown, or known to be none, `read` hears its own size (orientation applied), or an
// invalid size for a file that names no picture.
void loadPictureInto(QLabel* label, PictureLoader* loader, const std::string& path, bool stretch,
                     QSize size, std::function<void(QSize natural)> read = {});

// An image box as a QLabel holding its picture.
class ImageBoxBinder : public ControlBinder {
  public:
    ImageBoxBinder(forms::ImageBox& box, SignalOrigin& origin, PicturePipeline& pictures);

  protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyGeometry() override;
    void applyAppearance() override;
    void applyPicture() override;
    void applyStyle() override;
    bool paint(QPalette& palette, const Colours& colours) const override;

  private:
    // Loads the box's picture as the box now is.
    void load();

    forms::ImageBox& box_;
    PicturePipeline& pictures_;
    PictureLoader* loader_ = nullptr;  // owned by the label
    // The box is to hear of its picture's own size: a picture was set and has not been
    // read yet (reloads for a new size carry the report on).
    bool readPending_ = false;
};

}  // namespace qtui
