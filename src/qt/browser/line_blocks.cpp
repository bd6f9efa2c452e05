#include "qt/browser/line_blocks.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>

#include "qt/browser/markup_scan.h"

namespace qtui {

namespace {

// A DIV has no margins: the lines stack exactly as they did in one block.
const std::string kBlockOpen = "<div>";
const std::string kBlockClose = "</div>";

// A tag's name in lower case, read without an allocation: pages hold tens of thousands of
// tags. A name longer than any this pass knows reads as one it does not know.
class TagName {
  public:
    explicit TagName(std::string_view s) : size_(s.size() < sizeof chars_ ? s.size() : 0) {
        for (std::size_t k = 0; k < size_; ++k) {
            const char c = s[k];
            chars_[k] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        if (size_ == 0 && !s.empty()) {
            chars_[0] = '#';
            size_ = 1;
        }
    }
    std::string_view view() const { return {chars_, size_}; }

  private:
    char chars_[16] = {};
    std::size_t size_;
};

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    // Names of a few letters: compared in place, not by a call per candidate.
    for (std::string_view candidate : names) {
        if (candidate.size() != name.size()) {
            continue;
        }
        std::size_t k = 0;
        while (k < name.size() && name[k] == candidate[k]) {
            ++k;
        }
        if (k == name.size()) {
            return true;
        }
    }
    return false;
}

bool opensComment(const std::string& m, std::size_t at) {
    return at + 3 < m.size() && m[at] == '<' && m[at + 1] == '!' && m[at + 2] == '-' &&
           m[at + 3] == '-';
}

// Letters and digits of ASCII, as the markup's names are read everywhere.
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// By length first: every tag of a page is asked both, and pages hold tens of thousands.
bool isVoid(std::string_view name) {
    switch (name.size()) {
        case 2:
            return name == "br" || name == "hr";
        case 3:
            return name == "img" || name == "wbr" || name == "col";
        case 4:
            return name == "meta" || name == "link" || name == "area" || name == "base";
        case 5:
            return name == "input" || name == "param";
        case 6:
            return name == "source";
        default:
            return false;
    }
}

bool isBlock(std::string_view name) {
    switch (name.size()) {
        case 1:
            return name[0] == 'p';
        case 2:
            switch (name[0]) {
                case 'h':
                    return (name[1] >= '1' && name[1] <= '6') || name[1] == 'r';
                case 'u':
                case 'o':
                    return name[1] == 'l';
                case 'l':
                    return name[1] == 'i';
                case 'd':
                    return name[1] == 'l' || name[1] == 't' || name[1] == 'd';
                case 't':
                    return name[1] == 'r' || name[1] == 'd' || name[1] == 'h';
                default:
                    return false;
            }
        case 3:
            return name == "div" || name == "pre";
        case 5:
            return name == "table";
        case 6:
            return name == "center";
        case 10:
            return name == "blockquote";
        default:
            return false;
    }
}

// The tag starting at the "<" at `at`, read no further than `limit`; close is npos when
// that "<" starts no tag.
struct Tag {
    bool closing = false;
    std::size_t nameStart = 0;
    std::size_t nameEnd = 0;
    std::size_t close = std::string::npos;
};

Tag readTag(const std::string& m, std::size_t at, std::size_t limit) {
    Tag tag;
    std::size_t j = at + 1;
    tag.closing = j < limit && m[j] == '/';
    if (tag.closing) {
        ++j;
    }
    tag.nameStart = j;
    while (j < limit && isNameChar(m[j])) {
        ++j;
    }
    tag.nameEnd = j;
    tag.close = j == tag.nameStart ? std::string::npos : tagEnd(m, j);
    return tag;
}

TagName nameOf(const std::string& m, const Tag& tag) {
    return TagName(std::string_view(m).substr(tag.nameStart, tag.nameEnd - tag.nameStart));
}

// Where the body's content starts and ends; the whole text when there is no BODY tag.
std::pair<std::size_t, std::size_t> bodyRange(const std::string& html) {
    // Found as tags, read as every pass reads them: a "<body" inside a quoted value or a
    // comment, or in a "<" that starts no tag, is no BODY.
    std::size_t start = 0;
    std::size_t lastClose = std::string::npos;
    bool opened = false;
    std::size_t i = html.find('<');
    while (i != std::string::npos) {
        if (opensComment(html, i)) {
            const std::size_t close = html.find("-->", i + 4);
            i = close == std::string::npos ? close : html.find('<', close + 3);
            continue;
        }
        const Tag tag = readTag(html, i, html.size());
        const std::size_t close = tag.close;
        if (close == std::string::npos) {
            i = html.find('<', i + 1);
            continue;
        }
        if (nameOf(html, tag).view() == "body") {
            const bool closing = tag.closing;
            if (!closing && !opened) {
                opened = true;
                start = close + 1;
            } else if (closing) {
                lastClose = i;
            }
        }
        i = html.find('<', close + 1);
    }
    const std::size_t end =
        lastClose != std::string::npos && lastClose >= start ? lastClose : html.size();
    return {start, end};
}

// The body's lines in [from, to), each line that holds a picture ending a block: written to
// `out` (the block markup added) when it is given, and the end of each block told to
// `blocks` when it is given, in the page itself (sources) and in `out` (bounds). A line
// starts no differently after the end of a block than at the start of the body, so the
// lines of any run of blocks are written alike alone or in the whole. `ends`: the run
// goes to the body's end, where its last block is closed; any other run ends with a
// block. False for lines that are not flat (a block element).
bool scanLines(const std::string& html, std::size_t from, std::size_t to, bool ends,
               std::string* out, LineBlocks* blocks, bool* splitAny) {
    std::size_t pictures = 0;
    int depth = 0;
    bool linkOpen = false;
    bool linePictured = false;  // the line under way holds a picture
    // Ends the block under way at `sourceEnd` of the page: its link closed with it.
    auto closeBlock = [&](std::size_t sourceEnd) {
        if (out != nullptr) {
            if (linkOpen) {
                *out += "</a>";
            }
            *out += kBlockClose;
        }
        linkOpen = false;
        if (blocks != nullptr) {
            if (out != nullptr) {
                blocks->bounds.push_back(out->size());
            }
            blocks->sources.push_back(sourceEnd);
            blocks->pictures.push_back(pictures);
        }
        pictures = 0;
    };
    if (out != nullptr) {
        *out += kBlockOpen;
    }
    std::size_t i = from;
    while (i < to) {
        if (html[i] != '<') {
            const std::size_t next = std::min(html.find('<', i), to);
            if (out != nullptr) {
                out->append(html, i, next - i);
            }
            i = next;
            continue;
        }
        if (opensComment(html, i)) {
            const std::size_t close = html.find("-->", i + 4);
            const std::size_t stop = close == std::string::npos ? to : std::min(close + 3, to);
            if (out != nullptr) {
                out->append(html, i, stop - i);
            }
            i = stop;
            continue;
        }
        const Tag read = readTag(html, i, to);
        const bool closing = read.closing;
        const std::size_t close = read.close;
        if (close == std::string::npos || close >= to) {
            // A "<" that starts no tag is text, and stays text whatever the blocks
            // add after it: left bare, the next block's markup would close it into a tag.
            if (out != nullptr) {
                *out += "&lt;";
            }
            ++i;
            continue;
        }
        const TagName tag = nameOf(html, read);
        const std::string_view name = tag.view();
        const bool selfClosing = html[close - 1] == '/';
        if (isBlock(name)) {
            return false;  // not a flat page: laid out as it is
        }
        // The break that ends a line with a picture ends the block; the other breaks
        // stay, so a block is one picture's line with the lines of text before it.
        if (depth == 0 && !closing && name == "br" && linePictured) {
            i = close + 1;
            closeBlock(i);
            if (out != nullptr && (i < to || ends)) {
                *out += kBlockOpen;
            }
            linePictured = false;
            *splitAny = true;
            continue;
        }
        if (name == "br") {
            linePictured = false;
        }
        if (depth == 0 && name == "a") {
            if (closing && !linkOpen) {
                i = close + 1;  // already ended with its line
                continue;
            }
            linkOpen = !closing;
        } else if (!isVoid(name) && !selfClosing) {
            depth = closing ? std::max(0, depth - 1) : depth + 1;
        }
        if (name == "img") {
            linePictured = true;
            pictures += closing ? 0 : 1;
        }
        if (out != nullptr) {
            out->append(html, i, close + 1 - i);
        }
        i = close + 1;
    }
    if (ends) {
        closeBlock(to);
    }
    return true;
}

}  // namespace

std::string linesAsBlocks(const std::string& html, LineBlocks* blocks) {
    const auto [start, end] = bodyRange(html);
    std::string out;
    out.reserve(html.size() + html.size() / 4 + 64);
    // The head as it is, but for a "<" that starts no tag (see scanLines).
    for (std::size_t k = 0; k < start; ++k) {
        std::size_t j = k + 1;
        while (html[k] == '<' && j < html.size() && (html[j] == '/' || isNameChar(html[j]))) {
            ++j;
        }
        const bool lone = html[k] == '<' && html.compare(k, 4, "<!--") != 0 &&
                          (j == k + 1 || tagEnd(html, j) == std::string::npos);
        out += lone ? std::string("&lt;") : std::string(1, html[k]);
    }
    LineBlocks found;
    found.bounds.push_back(out.size());
    found.sources.push_back(start);
    bool splitAny = false;
    if (!scanLines(html, start, end, true, &out, &found, &splitAny) || !splitAny) {
        if (blocks != nullptr) {
            *blocks = {};
        }
        return html;
    }
    out.append(html, end, std::string::npos);
    if (blocks != nullptr) {
        *blocks = std::move(found);
    }
    return out;
}

bool findLineBlocks(const std::string& html, LineBlocks* blocks) {
    const auto [start, end] = bodyRange(html);
    *blocks = {};
    blocks->sources.push_back(start);
    bool splitAny = false;
    if (!scanLines(html, start, end, true, nullptr, blocks, &splitAny) || !splitAny) {
        *blocks = {};
        return false;
    }
    return true;
}

std::string blockLines(const std::string& html, std::size_t from, std::size_t to, bool ends) {
    std::string out;
    out.reserve(to - from + (to - from) / 4 + 16);
    bool splitAny = false;
    scanLines(html, from, to, ends, &out, nullptr, &splitAny);
    return out;
}

bool headShowsNothing(const std::string& head) {
    bool inTitle = false;
    std::size_t i = 0;
    while (i < head.size()) {
        if (head[i] != '<') {
            if (!inTitle && std::isspace(static_cast<unsigned char>(head[i])) == 0) {
                return false;
            }
            ++i;
            continue;
        }
        if (opensComment(head, i)) {
            const std::size_t close = head.find("-->", i + 4);
            if (close == std::string::npos) {
                return false;
            }
            i = close + 3;
            continue;
        }
        const Tag read = readTag(head, i, head.size());
        if (read.close == std::string::npos) {
            return false;
        }
        const TagName tag = nameOf(head, read);
        const std::string_view name = tag.view();
        if (!isOneOf(name, {"html", "head", "title", "meta", "body"})) {
            return false;
        }
        if (name == "title") {
            inTitle = !read.closing;
        }
        i = read.close + 1;
    }
    return !inTitle;
}

}  // namespace qtui
