#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Names and sizes of the desktop's shared thumbnail cache (freedesktop.org Thumbnail
// Managing Standard), in plain C++: what a thumbnail is called and where it lies, for
// any file name the file system may hold.
namespace qtui {

// The size folders of the cache, smallest first, with the longest side their pictures
// have (a picture smaller than that is kept at its own size).
struct ThumbnailFolder {
    const char* name;
    int edge;
};
inline constexpr ThumbnailFolder kThumbnailFolders[] = {
    {"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};
inline constexpr int kThumbnailFolderCount = 4;

// The URI a thumbnail names its file by, and whose MD5 is its file name: "file://" and
// the absolute path with every byte written as %XX (upper-case digits) except letters,
// digits, "/" and the marks a path segment of RFC 2396 may hold as they are
// (- _ . ! ~ * ' ( ) : @ & = + $ ,). This is the minimal form the desktop's own
// libraries write (GLib's g_filename_to_uri), so "foto (1).jpg" gets the thumbnail a
// file manager made for it; a blank, ";", "#", "?", "%" and every byte above 127 are
// escaped, so any name, UTF-8 or not, has one URI.
std::string thumbnailUri(const std::string& absolutePath);

// The first of kThumbnailFolders whose pictures are at least `longestSide` device
// pixels, or -1 when the drawing is larger than any (or empty).
int thumbnailFolderFor(int longestSide);

// The size a picture of w x h gets in a folder of `edge`: within edge x edge, its
// proportion kept, never enlarged, at least one pixel a side.
struct ThumbnailExtent {
    int width = 0;
    int height = 0;
};
ThumbnailExtent thumbnailExtent(std::int64_t width, std::int64_t height, int edge);

// The cache's folder for the given values of XDG_CACHE_HOME and HOME (null when unset):
// $XDG_CACHE_HOME/thumbnails when that is an absolute path, else $HOME/.cache/thumbnails
// when HOME is one; nothing otherwise (a relative or empty value names no place, and the
// cache is never put in the current folder).
std::optional<std::string> thumbnailRoot(const char* xdgCacheHome, const char* home);

// Whether `path` lies inside the folder `root` (the cache's own files get no thumbnails).
bool insideFolder(const std::string& path, const std::string& root);

// A file time in nanoseconds since 1970 as the whole seconds stat(2) reports (rounded
// down, also before 1970), which is what Thumb::MTime holds.
std::int64_t wholeSeconds(std::int64_t nanoseconds);

}  // namespace qtui
