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
    // Where the lines of each block lie in the page itself: block k is written from
    // [sources[k], sources[k + 1]); the first starts where the body's content does and
    // the last ends where it does.
    std::vector<std::size_t> sources;
    std::vector<std::size_t> pictures;  // the IMG tags of each block
};
std::string linesAsBlocks(const std::string& html, LineBlocks* blocks = nullptr);

// The same blocks found in the page without writing the copy (`bounds` stays empty): a
// long page is cut into pieces by them, and each piece written when it is needed. False
// for a page that linesAsBlocks would give back unchanged.
bool findLineBlocks(const std::string& html, LineBlocks* blocks);
// The copy of the blocks from block `from` to the one ending at `to` (both taken from
// `sources`), as linesAsBlocks writes them; `ends` when `to` is the end of the body.
std::string blockLines(const std::string& html, std::size_t from, std::size_t to, bool ends);

// Whether the part of a page before its body's content shows nothing: tags of the head
// and the BODY tag, blanks, and a title. Such a head can start each of many documents.
bool headShowsNothing(const std::string& head);

}  // namespace qtui
