/*
 * Writes the rendering copy of a page in a single pass from left to right, and reads the addresses
 * that pass collected. Text, comments and other tags are copied as they stand; an IMG or opening A
 * is parsed into attributes and written anew with a number in place of its address. That number is
 * the entry's index in the table, so an entry is added in the same step as its tag is written. The
 * address helpers keep no state and work on single entries, after entities are decoded.
 */
#include "qt/browser/page_markup.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "browserview/file_url.h"
#include "qt/browser/markup_scan.h"

namespace qtui {

namespace {

// A fixed set of blanks, so that the program's locale has no say in where names and values end.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The cast is needed: std::isalnum is undefined for the negative values that bytes above 127 have
// where char is signed.
bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

std::string lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// `prefix` must be given in lower case, since only `s` is lowered.
bool startsWithNoCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && lower(s.substr(0, prefix.size())) == prefix;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Attributes the way browsers read them: names case-insensitive, the first of a name
// wins, and a quoted value may be followed by the next name without a blank
// (src="x.jpg"WIDTH=400, as the program writes it).
Attributes parseAttributes(const std::string& m, std::size_t p, std::size_t to) {
    Attributes out;
    while (p < to) {
        while (p < to && (isSpace(m[p]) || m[p] == '/')) {
            ++p;
        }
        std::size_t nameStart = p;
        while (p < to && !isSpace(m[p]) && m[p] != '=' && m[p] != '/') {
            ++p;
        }
        // Blanks and "/" were skipped above, so an empty name means the end or a "=". Stepping
        // over the "=" is what keeps the loop moving.
        if (p == nameStart) {
            if (p < to && m[p] == '=') {
                ++p;  // a stray "=" names nothing
            }
            continue;
        }
        std::string name = lower(m.substr(nameStart, p - nameStart));
        while (p < to && isSpace(m[p])) {
            ++p;
        }
        // Stays empty for a name without "=", which is still recorded: <a href> has an HREF, an
        // empty one.
        std::string value;
        if (p < to && m[p] == '=') {
            ++p;
            while (p < to && isSpace(m[p])) {
                ++p;
            }
            if (p < to && (m[p] == '"' || m[p] == '\'')) {
                char quote = m[p++];
                std::size_t close = m.find(quote, p);
                // The search runs over the whole page, so it can find a quote beyond this tag. In
                // x=a"b c="d> the tag's end pairs the two quotes, but here the second one opens
                // the value of c; cut at `to`, that value is d.
                if (close == std::string::npos || close > to) {
                    close = to;
                }
                value = m.substr(p, close - p);
                p = close < to ? close + 1 : to;
            } else {
                // An unquoted value runs to the next blank, slashes included, so src=/a/b.jpg
                // stays whole.
                std::size_t valueStart = p;
                while (p < to && !isSpace(m[p])) {
                    ++p;
                }
                value = m.substr(valueStart, p - valueStart);
            }
        }
        bool seen = false;
        for (const auto& a : out) {
            seen = seen || a.first == name;
        }
        if (!seen) {
            out.emplace_back(std::move(name), browserview::unescapeMarkup(value));
        }
    }
    return out;
}

// Null when the name is absent, which differs from a present but empty value. The pointer leads
// into `attrs` and is good only as long as that list is unchanged.
const std::string* attribute(const Attributes& attrs, const std::string& name) {
    for (const auto& a : attrs) {
        if (a.first == name) {
            return &a.second;
        }
    }
    return nullptr;
}

// A length as browsers take it from WIDTH=...: its leading digits; a negative or
// missing number leaves the attribute out.
std::optional<int> pixelLength(const std::string* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    std::size_t p = 0;
    while (p < text->size() && isSpace((*text)[p])) {
        ++p;
    }
    if (p < text->size() && (*text)[p] == '+') {
        ++p;
    }
    long long v = 0;
    std::size_t digits = 0;
    while (p < text->size() && std::isdigit(static_cast<unsigned char>((*text)[p])) != 0) {
        // A page never needs more; the cap keeps the arithmetic in range.
        v = std::min(v * 10 + ((*text)[p] - '0'), 1000000LL);
        ++p;
        ++digits;
    }
    // "120px" gives 120 and "+12.5" gives 12, while "-5", "auto" and an empty value end here with
    // no digit read.
    if (digits == 0) {
        return std::nullopt;
    }
    return static_cast<int>(v);
}

}  // namespace

RenderMarkup prepareMarkup(const std::string& m) {
    RenderMarkup out;
    out.html.reserve(m.size() + 64);
    // Whether an A has been written whose </a> has not come yet.
    bool linkOpen = false;
    std::size_t i = 0;
    while (i < m.size()) {
        if (m[i] != '<') {
            std::size_t next = m.find('<', i);
            if (next == std::string::npos) {
                next = m.size();
            }
            out.html.append(m, i, next - i);
            i = next;
            continue;
        }
        // Copied whole, so an IMG or A inside a comment takes no number in the tables. A comment
        // never closed takes the rest of the page with it.
        if (m.compare(i, 4, "<!--") == 0) {
            std::size_t close = m.find("-->", i + 4);
            std::size_t end = close == std::string::npos ? m.size() : close + 3;
            out.html.append(m, i, end - i);
            i = end;
            continue;
        }
        std::size_t j = i + 1;
        bool closing = j < m.size() && m[j] == '/';
        if (closing) {
            ++j;
        }
        std::size_t nameStart = j;
        while (j < m.size() && isNameChar(m[j])) {
            ++j;
        }
        // A "<" without a letter or digit after it, as in "a < b" or "<!DOCTYPE", counts as no
        // tag. Its "<" is copied alone and the rest follows as text, which gives the same bytes.
        std::size_t end = j == nameStart ? std::string::npos : tagEnd(m, j);
        if (end == std::string::npos) {
            // Not a tag (a lone "<", or one never closed): text for the HTML reader.
            out.html += m[i];
            // One character only, so tags after it are still found: in <b " <img src=x> the quote
            // never closes, yet the IMG is rewritten.
            ++i;
            continue;
        }
        std::string name = lower(m.substr(nameStart, j - nameStart));
        if (!closing && name == "img") {
            Attributes attrs = parseAttributes(m, j, end);
            // An IMG without SRC keeps an empty source but still gets an entry and a number.
            MarkupImage image;
            if (const std::string* src = attribute(attrs, "src")) {
                image.source = *src;
            }
            image.width = pixelLength(attribute(attrs, "width"));
            image.height = pixelLength(attribute(attrs, "height"));
            out.html += "<img src=\"";
            out.html += kImageNamePrefix;
            // The size before the push_back below is the index the image will have: the first is
            // qvimg:0, the second qvimg:1. Attributes other than the size are not carried over.
            out.html += std::to_string(out.images.size());
            out.html += '"';
            if (image.width) {
                out.html += " width=\"" + std::to_string(*image.width) + '"';
            }
            if (image.height) {
                out.html += " height=\"" + std::to_string(*image.height) + '"';
            }
            out.html += '>';
            out.images.push_back(std::move(image));
        } else if (!closing && name == "a") {
            // Links do not nest in HTML: a new one ends the one still open, as the
            // thumbnail page, which never closes its links, relies on.
            if (linkOpen) {
                out.html += "</a>";
            }
            Attributes attrs = parseAttributes(m, j, end);
            if (const std::string* href = attribute(attrs, "href")) {
                out.html += "<a href=\"";
                out.html += kLinkPrefix;
                out.html += std::to_string(out.links.size());
                out.html += "\">";
                out.links.push_back(*href);
            } else {
                // An anchor without HREF takes no number in `links`. It still counts as open, so
                // the next A closes it.
                out.html += "<a>";
            }
            linkOpen = true;
        } else {
            // Opening A tags were handled above, so this is </a>.
            if (name == "a") {
                linkOpen = false;
            }
            out.html.append(m, i, end + 1 - i);
        }
        i = end + 1;
    }
    return out;
}

// The source is expected with its entities already decoded, as MarkupImage holds it.
std::optional<std::string> localPathOfSource(const std::string& source) {
    if (startsWithNoCase(source, "file://")) {
        std::string rest = source.substr(7);
        if (startsWithNoCase(rest, "localhost/")) {
            // Nine characters are the host without its slash: "localhost/a.jpg" leaves "/a.jpg".
            rest = rest.substr(9);
        }
        return browserview::nameablePath(rest);
    }
    if (!browserview::plausiblePath(source)) {
        return std::nullopt;
    }
    // A bare path is returned as written: a "%20" in it is part of the name, not an escaped blank.
    return source;
}

// The first character decides, so "#top", "mailto:x" and an empty address come back unchanged.
std::string linkAddress(const std::string& href) {
    if (!href.empty() && href[0] == '/') {
        return browserview::fileUrl(href);
    }
    return href;
}

}  // namespace qtui
