// The page markup: one tag scanner, the rendering copy with its tables of pictures and
// links, and the blocks a flat page is cut into, each read alone as the pieces of a long
// page read it. Every picture named gets its entry in the rendering copy, no local path
// holds a NUL, and a tag ends at a ">" outside quotes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "qt/browser/line_blocks.h"
#include "qt/browser/markup_scan.h"
#include "qt/browser/page_markup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string markup(reinterpret_cast<const char*>(data), size);

    const qtui::RenderMarkup out = qtui::prepareMarkup(markup);
    for (std::size_t i = 0; i < out.images.size(); ++i) {
        const std::string tag =
            std::string("<img src=\"") + qtui::kImageNamePrefix + std::to_string(i) + "\"";
        FUZZ_CHECK(out.html.find(tag) != std::string::npos);
        if (const auto path = qtui::localPathOfSource(out.images[i].source)) {
            FUZZ_CHECK(path->find('\0') == std::string::npos);
            FUZZ_CHECK(!path->empty() && (*path)[0] == '/');
        }
        FUZZ_CHECK(!out.images[i].width || *out.images[i].width >= 0);
        FUZZ_CHECK(!out.images[i].height || *out.images[i].height >= 0);
    }
    for (std::size_t i = 0; i < out.links.size(); ++i) {
        const std::string tag =
            std::string("<a href=\"") + qtui::kLinkPrefix + std::to_string(i) + "\"";
        FUZZ_CHECK(out.html.find(tag) != std::string::npos);
    }
    // A page prepared twice is prepared alike: the copy depends on the markup only.
    FUZZ_CHECK(qtui::prepareMarkup(markup).html == out.html);

    // The blocks of the rendering copy hold its pictures, no more and no fewer.
    const std::string blocks = qtui::linesAsBlocks(out.html);
    FUZZ_CHECK(qtui::prepareMarkup(blocks).images.size() ==
               qtui::prepareMarkup(out.html).images.size());

    // The blocks of the page itself, as a long page is cut into pieces: each block is read
    // alone after the page's head, with the pictures counted for it, and together they
    // hold the page's pictures.
    qtui::LineBlocks found;
    const std::string cut = qtui::linesAsBlocks(markup, &found);
    if (!found.bounds.empty()) {
        FUZZ_CHECK(found.pictures.size() + 1 == found.bounds.size());
        FUZZ_CHECK(found.bounds.back() <= cut.size());
        const std::string head = cut.substr(0, found.bounds.front());
        std::size_t pictures = 0;
        for (std::size_t k = 0; k + 1 < found.bounds.size(); ++k) {
            FUZZ_CHECK(found.bounds[k] <= found.bounds[k + 1]);
            const std::string block =
                cut.substr(found.bounds[k], found.bounds[k + 1] - found.bounds[k]);
            FUZZ_CHECK(block.rfind("<div>", 0) == 0);
            // Written alone from the page itself, as a piece is, the block is the same.
            FUZZ_CHECK(qtui::blockLines(markup, found.sources[k], found.sources[k + 1],
                                        k + 2 == found.bounds.size()) == block);
            if (qtui::headShowsNothing(head)) {
                FUZZ_CHECK(qtui::prepareMarkup(head + block).images.size() == found.pictures[k]);
            }
            pictures += found.pictures[k];
        }
        if (qtui::headShowsNothing(head) &&
            qtui::headShowsNothing(cut.substr(found.bounds.back()))) {
            FUZZ_CHECK(pictures == qtui::prepareMarkup(cut).images.size());
        }
    }
    // Found without the copy, the blocks lie where the copy says, in the page itself.
    qtui::LineBlocks scanned;
    FUZZ_CHECK(qtui::findLineBlocks(markup, &scanned) == !found.bounds.empty());
    FUZZ_CHECK(scanned.sources == found.sources && scanned.pictures == found.pictures);

    // The tag scanner, from every "<".
    for (std::size_t from = markup.find('<'); from != std::string::npos;
         from = markup.find('<', from + 1)) {
        const std::size_t end = qtui::tagEnd(markup, from + 1);
        if (end == std::string::npos) {
            break;
        }
        FUZZ_CHECK(end > from && markup[end] == '>');
        char quote = 0;
        for (std::size_t k = from + 1; k < end; ++k) {
            if (quote != 0) {
                quote = markup[k] == quote ? 0 : quote;
            } else if (markup[k] == '"' || markup[k] == '\'') {
                quote = markup[k];
            } else {
                FUZZ_CHECK(markup[k] != '>');
            }
        }
        FUZZ_CHECK(quote == 0);
    }
    return 0;
}
