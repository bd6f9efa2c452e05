#pragma once

#include <string>

namespace browserview {

// "file://" + the absolute path, every byte outside A-Z a-z 0-9 - . _ ~ / written as
// %XX, so blanks, "%", "#", quotes and bytes that are not UTF-8 survive the round trip.
std::string fileUrl(const std::string& path);

// The path of a file URL: "file://" dropped (the path keeps its leading "/"), every
// %XX escape decoded. Text that is not a file URL gives the empty path.
std::string pathFromFileUrl(const std::string& url);

// The four characters that could change markup written as entities: & " < >.
std::string escapeMarkup(const std::string& text);
// Reverses escapeMarkup and the numeric entities &#NN; / &#xNN;, for attribute values.
std::string unescapeMarkup(const std::string& text);

}  // namespace browserview
