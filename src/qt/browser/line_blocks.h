#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qtui {

// The rendering copy of a flat page (text, pictures and links, lines ended by <br>, no
// block elements) with each line that holds a picture ending a block. QTextDocument
// imports a block holding many pictures in quadratic time (10,000 thumbnails in one block
// take most of a minute); a picture per block imports in linear time and lays out the
// same lines. A page that is not flat, or has no picture line ended at the top, comes
// back unchanged.
struct LineBlocks {
    // Where the blocks lie in the copy: block k spans [bounds[k], bounds[k + 1]), whole
    // elements. Empty for a page that comes back unchanged.
    std::vector<std::size_t> bounds;
    std::vector<std::size_t> pictures;  // the IMG tags of each block
};
std::string linesAsBlocks(const std::string& html, LineBlocks* blocks = nullptr);

// Whether the part of a page before its body's content shows nothing: tags of the head
// and the BODY tag, blanks, and a title. Such a head can start each of many documents.
bool headShowsNothing(const std::string& head);

}  // namespace qtui
