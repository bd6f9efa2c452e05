// The page markup: one tag scanner, the rendering copy with its tables of pictures and
// links, and the blocks a flat page is cut into. Every picture named gets its entry in
// the rendering copy, no local path holds a NUL, and a tag ends at a ">" outside quotes.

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
