#pragma once

#include <string>

namespace qtui {

// The rendering copy of a flat page (text, pictures and links, lines ended by <br>, no
// block elements) with each line that holds a picture ending a block. QTextDocument
// imports a block holding many pictures in quadratic time (10,000 thumbnails in one block
// take most of a minute); a picture per block imports in linear time and lays out the
// same lines. A page that is not flat, or has no picture line ended at the top, comes
// back unchanged.
std::string linesAsBlocks(const std::string& html);

}  // namespace qtui
