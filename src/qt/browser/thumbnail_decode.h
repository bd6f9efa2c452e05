#pragma once

#include <functional>
#include <optional>

#include "qt/browser/picture_store.h"

namespace qtui {

// A decode that the desktop's thumbnail cache can answer: the whole of a still picture
// drawn at a thumbnail's size (at most 256 device pixels a side, smaller than the
// picture). Without a thumbnail in the cache, `decode` is what is decoded instead of the
// request: the picture with its proportion, at the size of the smallest thumbnail folder
// that covers the drawing, which is written back and scaled to the drawing. `cost` is the
// most memory that needs, the scaled copy included.
struct ThumbnailJob {
    DecodeRequest decode;
    qint64 cost = 0;
};
std::optional<ThumbnailJob> thumbnailJob(const DecodeRequest& request, const PictureSource& source);

// The answer to `request` by way of the desktop's cache, for a job thumbnailJob made,
// within `allowed` bytes: the cache's thumbnail at the drawn size when it holds a valid
// one, the placeholder (no image) when this program's failure is recorded for the file as
// it is, else the JPEG thumbnail the camera embedded in the EXIF segment when it has the
// picture's proportion and covers the drawing without enlarging (turned as the picture
// is, and never written back), else the decode. What is to be written back to the cache is left in `writeBack`
// (empty when nothing is), to run after the answer has gone, on a worker. A file that
// changed since its header was read is decoded as any decode would be, without the cache.
// Blocks on the file system: picture workers only. Never throws.
Decoded decodeThumbnail(const DecodeRequest& request, const PictureSource& source,
                        const ThumbnailJob& job, qint64 allowed, std::function<void()>* writeBack);

}  // namespace qtui
