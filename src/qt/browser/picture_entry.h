#pragma once

#include <QByteArray>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "qt/browser/picture_store.h"

namespace qtui {

// The states of one picture, in the order it goes through them: its file's header
// (unknown, being read, known), then its pixels at one drawn size and part (queued,
// being decoded, ready); failed when its file names no picture that can be shown, or its
// file system did not answer. A wait of the program's own (a queue, the budget) is
// never a failure.
enum class PictureState { Unknown, ReadingHeader, Known, Queued, Decoding, Ready, Failed };

// The header part of a picture's entry: what is known of one source file, written by
// the pipeline (picture_requests.h) only. Pages made from one another share it: a page
// the program rewrites (sizing the picture, say) keeps what was read for the page
// before, even a placeholder for a header that came too late, and a navigation reads the
// file afresh.
struct SourceInfo {
    explicit SourceInfo(std::string p) : path(std::move(p)) {}
    std::string path;
    PictureState state = PictureState::Unknown;  // Unknown, ReadingHeader, Known or Failed
    std::optional<PictureSource> source;         // when Known
};

// A decode a page asks for: its key in the cache, what is decoded, and of which picture.
struct PictureDecode {
    QByteArray key;
    DecodeRequest request;
    std::shared_ptr<SourceInfo> info;
};

}  // namespace qtui
