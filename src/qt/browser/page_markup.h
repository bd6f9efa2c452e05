#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qtui {

// One IMG of a page as the markup gave it.
struct MarkupImage {
    std::string source;         // src with its entities decoded
    std::optional<int> width;   // WIDTH, when it is a non-negative number
    std::optional<int> height;  // HEIGHT, likewise
};

// A page prepared for QTextDocument. The page markup itself stays untouched (innerHTML
// must read back byte for byte); this is a rendering copy in which every IMG becomes
// <img src="qvimg:N" width=W height=H> and every link <a href="qvlink:N">, so that
// attributes written without blanks between them, raw paths with blanks, "%", "#" or
// bytes that are not UTF-8 never reach Qt's URL or HTML attribute handling, and the
// view resolves sources and addresses itself through these tables.
struct RenderMarkup {
    std::string html;
    std::vector<MarkupImage> images;
    std::vector<std::string> links;  // HREF with its entities decoded
};

RenderMarkup prepareMarkup(const std::string& markup);

// The local file an image source names: a file URL (percent-decoded) or an absolute
// path. Anything else (http:, relative, data:) names no local file: nothing is fetched.
// Nor does an address whose path could not name a file as written: a NUL byte, an
// escaped "/", a name or path beyond the system's limits.
std::optional<std::string> localPathOfSource(const std::string& source);

// The address a link reports when clicked: a plain absolute path becomes its file URL,
// anything else is kept as written.
std::string linkAddress(const std::string& href);

constexpr const char* kImageNamePrefix = "qvimg:";
constexpr const char* kLinkPrefix = "qvlink:";

}  // namespace qtui
