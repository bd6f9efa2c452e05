#include "qt/browser/thumbnail_paths.h"

#include <algorithm>
#include <cmath>

#include "platform/percent_encoding.h"

namespace qtui {

std::string thumbnailUri(const std::string& absolutePath) {
    // The escapes GLib writes for a file URI, which the thumbnail's name is the MD5 of:
    // other programs' thumbnails are found only under the very same spelling.
    return "file://" + platform::percentEncode(absolutePath, "-_.!~*'():@&=+$,/");
}

int thumbnailFolderFor(int longestSide) {
    if (longestSide <= 0) {
        return -1;
    }
    for (int i = 0; i < kThumbnailFolderCount; ++i) {
        if (kThumbnailFolders[i].edge >= longestSide) {
            return i;
        }
    }
    return -1;
}

ThumbnailExtent thumbnailExtent(std::int64_t width, std::int64_t height, int edge) {
    if (width <= 0 || height <= 0 || edge <= 0) {
        return {};
    }
    if (width <= edge && height <= edge) {
        return {int(width), int(height)};
    }
    // In doubles: a side may be up to a million, and the product must not overflow.
    const double scale = double(edge) / double(std::max(width, height));
    auto side = [&](std::int64_t v) {
        return std::clamp(int(std::lround(double(v) * scale)), 1, edge);
    };
    return {side(width), side(height)};
}

std::optional<std::string> thumbnailRoot(const char* xdgCacheHome, const char* home) {
    auto folder = [](std::string f) {
        while (!f.empty() && f.back() == '/') {
            f.pop_back();
        }
        return f;  // the root "/" becomes "", so that "/thumbnails" follows it
    };
    if (xdgCacheHome != nullptr && xdgCacheHome[0] == '/') {
        return folder(xdgCacheHome) + "/thumbnails";
    }
    if (home != nullptr && home[0] == '/') {
        return folder(home) + "/.cache/thumbnails";
    }
    return std::nullopt;
}

bool insideFolder(const std::string& path, const std::string& root) {
    std::string r = root;
    while (r.size() > 1 && r.back() == '/') {
        r.pop_back();
    }
    return path.size() > r.size() && path.compare(0, r.size(), r) == 0 && path[r.size()] == '/';
}

std::int64_t wholeSeconds(std::int64_t nanoseconds) {
    std::int64_t s = nanoseconds / 1000000000;
    if (nanoseconds % 1000000000 < 0) {
        --s;
    }
    return s;
}

}  // namespace qtui
