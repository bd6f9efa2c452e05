#pragma once

#include <QByteArray>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "qt/browser/picture_store.h"

namespace qtui {

// What is known of one source file. Pages made from one another share it: a page the
// program rewrites (sizing the picture, say) keeps what was read for the page before,
// even a placeholder for a header that came too late, and a navigation reads the file
// afresh.
struct SourceInfo {
    enum class State { Unknown, Reading, Known, Unreadable };
    explicit SourceInfo(std::string p) : path(std::move(p)) {}
    std::string path;
    State state = State::Unknown;
    std::optional<PictureSource> source;  // when Known
};

// A decode a page asks for: its key in the cache, what is decoded, and of which picture.
struct PictureDecode {
    QByteArray key;
    DecodeRequest request;
    std::shared_ptr<SourceInfo> info;
};

}  // namespace qtui
