#pragma once

#include <optional>
#include <string>

namespace browserview {

// "file://" + the absolute path, every byte outside A-Z a-z 0-9 - . _ ~ / written as
// %XX, so blanks, "%", "#", quotes and bytes that are not UTF-8 survive the round trip.
std::string fileUrl(const std::string& path);

// The path of a file URL: "file://" dropped (the path keeps its leading "/"), every
// %XX escape decoded. Text that is not a file URL gives the empty path.
std::string pathFromFileUrl(const std::string& url);

// Whether a path can name a file at all: absolute, without a NUL byte, within the
// system's limits for a path and for each name in it.
bool plausiblePath(const std::string& path);

// The file the path part of a file URL names (what follows "file://" and its host):
// every escape decoded; nothing when the address could not name a file as written. An
// escaped "/" would join two names into one and an escaped NUL cut the path short, so
// neither names the file the address shows; nor does a path beyond the system's limits.
std::optional<std::string> nameablePath(const std::string& encodedPath);

// The four characters that could change markup written as entities: & " < >.
std::string escapeMarkup(const std::string& text);
// Reverses escapeMarkup and the numeric entities &#NN; / &#xNN;, for attribute values.
std::string unescapeMarkup(const std::string& text);

}  // namespace browserview
