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

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool isOneOf(const std::string& name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isVoid(const std::string& name) {
    return isOneOf(name, {"br", "img", "hr", "input", "meta", "link", "wbr", "col", "area", "base",
                          "param", "source"});
}

bool isBlock(const std::string& name) {
    return isOneOf(name,
                   {"p",  "div",   "center",     "h1",  "h2", "h3", "h4", "h5", "h6", "ul", "ol",
                    "li", "table", "blockquote", "pre", "hr", "dl", "dt", "dd", "tr", "td", "th"});
}

// Where the body's content starts and ends; the whole text when there is no BODY tag.
std::pair<std::size_t, std::size_t> bodyRange(const std::string& html) {
    const std::string l = lower(html);
    std::size_t start = 0;
    std::size_t end = html.size();
    const std::size_t open = l.find("<body");
    if (open != std::string::npos) {
        const std::size_t close = tagEnd(html, open);
        if (close == std::string::npos) {
            return {html.size(), html.size()};
        }
        start = close + 1;
    }
    const std::size_t bodyClose = l.rfind("</body");
    if (bodyClose != std::string::npos && bodyClose >= start) {
        end = bodyClose;
    }
    return {start, end};
}

}  // namespace

std::string linesAsBlocks(const std::string& html) {
    const auto [start, end] = bodyRange(html);
    std::string out;
    out.reserve(html.size() + html.size() / 4 + 64);
    out.append(html, 0, start);
    out += kBlockOpen;
    int depth = 0;
    bool linkOpen = false;
    bool linePictured = false;  // the line under way holds a picture
    bool splitAny = false;
    std::size_t i = start;
    while (i < end) {
        if (html[i] != '<') {
            const std::size_t next = std::min(html.find('<', i), end);
            out.append(html, i, next - i);
            i = next;
            continue;
        }
        if (html.compare(i, 4, "<!--") == 0) {
            const std::size_t close = html.find("-->", i + 4);
            const std::size_t stop = close == std::string::npos ? end : std::min(close + 3, end);
            out.append(html, i, stop - i);
            i = stop;
            continue;
        }
        std::size_t j = i + 1;
        const bool closing = j < end && html[j] == '/';
        if (closing) {
            ++j;
        }
        const std::size_t nameStart = j;
        while (j < end && std::isalnum(static_cast<unsigned char>(html[j])) != 0) {
            ++j;
        }
        const std::size_t close = j == nameStart ? std::string::npos : tagEnd(html, j);
        if (close == std::string::npos || close >= end) {
            out += html[i];
            ++i;
            continue;
        }
        const std::string name = lower(std::string_view(html).substr(nameStart, j - nameStart));
        const bool selfClosing = html[close - 1] == '/';
        if (isBlock(name)) {
            return html;  // not a flat page: laid out as it is
        }
        // The break that ends a line with a picture ends the block; the other breaks
        // stay, so a block is one picture's line with the lines of text before it.
        if (depth == 0 && !closing && name == "br" && linePictured) {
            if (linkOpen) {
                out += "</a>";
                linkOpen = false;
            }
            out += kBlockClose;
            out += kBlockOpen;
            linePictured = false;
            splitAny = true;
            i = close + 1;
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
        }
        out.append(html, i, close + 1 - i);
        i = close + 1;
    }
    if (!splitAny) {
        return html;
    }
    if (linkOpen) {
        out += "</a>";
    }
    out += kBlockClose;
    out.append(html, end, std::string::npos);
    return out;
}

}  // namespace qtui
