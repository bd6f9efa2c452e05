#pragma once

#include <QSize>
#include <string>

#include "forms/controls.h"
#include "qt/binders/control_binder.h"

class QLabel;

namespace qtui {

// Shows the picture file at path in label: at its own size, or scaled to size when
// stretch is set. An empty path, or a picture that cannot be read, leaves the label
// empty. The file is read and decoded on the calling thread.
void loadPictureInto(QLabel* label, const std::string& path, bool stretch, QSize size);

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
};

}  // namespace qtui
