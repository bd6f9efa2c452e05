#pragma once

#include <QImage>
#include <QSize>
#include <optional>
#include <string>

#include "qt/browser/picture_file.h"

namespace qtui {

// The desktop's shared thumbnail cache ($XDG_CACHE_HOME/thumbnails, as the freedesktop.org
// Thumbnail Managing Standard lays it out), which file managers and viewers fill and read
// alike. It is not this program's state: a thumbnail found there saves a decode, one
// written there serves the file manager too, and a cache that cannot be read or written
// changes nothing but the time a thumbnail takes.
//
// Every call touches the file system: picture workers only. Calls never throw and never
// report anything to the user.
//
// What it trusts: nothing. Every folder and file below the cache's root (the root too)
// is opened without following a symlink, a folder written into must belong to this user,
// a thumbnail file larger than its folder's pictures can take, or claiming larger sides,
// is refused before anything is decoded, and its text chunks are read within a bound.
class ThumbnailCache {
  public:
    // The cache of this user's desktop, from XDG_CACHE_HOME and HOME.
    static ThumbnailCache desktop();
    // A cache at `root` (its "thumbnails" folder); none at all when empty.
    explicit ThumbnailCache(std::optional<std::string> root) : root_(std::move(root)) {}

    const std::optional<std::string>& root() const { return root_; }

    struct Found {
        enum class Kind {
            None,     // no thumbnail that is valid for the file as it is now
            Picture,  // `image`, upright, in the format the screen is painted in
            Failed,   // this program failed on the file as it is now: show the placeholder
        };
        Kind kind = Kind::None;
        QImage image;
    };

    // The thumbnail of the file at `path` (absolute), as `file` describes it now (from a
    // file that could be opened), for a drawing of `drawn` device pixels: from the
    // smallest size folder whose pictures are at least as large as the drawing's longer
    // side, then the larger ones. A thumbnail is valid when its Thumb::URI is the file's
    // URI, its Thumb::MTime the file's modification time in whole seconds and its
    // Thumb::Size, when it has one, the file's size; it is used when it covers the drawing
    // on both sides, or is the whole picture (smaller than its folder's size). Without any,
    // a valid failure entry of this program (fail/quadrivo-VERSION) answers Failed.
    Found lookup(const std::string& path, const FileIdentity& file, QSize drawn) const;

    // Writes the thumbnails `picture` can make of the file: the normal one (128) and, when
    // the picture is large enough to give it without enlarging, the large one (256). The
    // picture is the file's picture upright (its orientation applied), `natural` that
    // picture's full size, and `picture` must have its proportion (a picture stretched to
    // the strip's square would make a wrong thumbnail for every program, and is refused).
    // Each is a PNG, 8 bits with alpha, carrying Thumb::URI, Thumb::MTime, Thumb::Size,
    // Thumb::Mimetype and Thumb::Image::Width/Height, written to a temporary file in its
    // folder (mode 0600) and renamed over the final name; folders are made 0700. Files
    // inside the cache get no thumbnail. Answers whether the normal one was written.
    bool store(const std::string& path, const FileIdentity& file, PictureFormat format,
               QSize natural, const QImage& picture) const;

    // Records that the file, readable as `file` says, holds no picture this program can
    // decode: an empty PNG with its URI and times in fail/quadrivo-VERSION, so that it is
    // not decoded again until it changes. Only for a file the decoder refused, never for
    // a decode that was not tried (no memory, a mount that hung).
    bool storeFailure(const std::string& path, const FileIdentity& file) const;

  private:
    std::optional<std::string> root_;
};

// The name of this program's failure folder inside fail/.
const char* thumbnailFailFolder();

}  // namespace qtui
