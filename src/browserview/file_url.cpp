/*
 * Converts between absolute paths and file URLs, and between plain text and markup entities. Paths
 * are handled as raw bytes and need not be valid UTF-8; only numeric entities are turned into
 * UTF-8. An encoded path is checked in three steps: its escapes are looked at first, then the
 * general URL decoder runs, then the result is held against the system's limits.
 */
#include "browserview/file_url.h"

#include <limits.h>

#include <cstdint>

#include "platform/percent_encoding.h"

namespace browserview {

namespace {

// Appends cp as one to four bytes: the lead byte holds the top bits, each further byte six more.
// 0xE9 takes the two-byte branch and gives 0xC3 0xA9. The caller keeps cp at or below 0x10FFFF, so
// four bytes are enough.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
}  // namespace

std::string fileUrl(const std::string& path) {
    return "file://" + platform::percentEncodePath(path);
}

std::string pathFromFileUrl(const std::string& url) {
    const std::string prefix = "file://";
    if (url.compare(0, prefix.size(), prefix) != 0) {
        return {};
    }
    std::string out;
    out.reserve(url.size() - prefix.size());
    for (std::size_t i = prefix.size(); i < url.size(); ++i) {
        // A '%' without two hex digits after it is kept as it stands, so "50%" comes back
        // unchanged; "%20" gives 2 * 16 + 0 = 32, a blank.
        if (url[i] == '%' && i + 2 < url.size()) {
            int hi = platform::hexDigitValue(url[i + 1]);
            int lo = platform::hexDigitValue(url[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += url[i];
    }
    return out;
}

bool plausiblePath(const std::string& path) {
    if (path.empty() || path[0] != '/' || path.size() >= PATH_MAX ||
        path.find('\0') != std::string::npos) {
        return false;
    }
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        // Empty names, as in "//" or after a closing "/", have length 0 and pass.
        if (end - start > NAME_MAX) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::optional<std::string> nameablePath(const std::string& encodedPath) {
    // The escapes must be looked at before decoding, since afterwards a "/" from "%2F" looks like
    // any other. "/a%2Fb" is refused, while "/%252F" passes: it decodes once, to the text "/%2F".
    for (std::size_t i = 0; i + 2 < encodedPath.size(); ++i) {
        if (encodedPath[i] == '%' && platform::hexDigitValue(encodedPath[i + 1]) >= 0 &&
            platform::hexDigitValue(encodedPath[i + 2]) >= 0) {
            const int byte = platform::hexDigitValue(encodedPath[i + 1]) * 16 +
                             platform::hexDigitValue(encodedPath[i + 2]);
            if (byte == 0 || byte == '/') {
                return std::nullopt;
            }
        }
    }
    std::string path = pathFromFileUrl("file://" + encodedPath);
    if (!plausiblePath(path)) {
        return std::nullopt;
    }
    return path;
}

std::string escapeMarkup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string unescapeMarkup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        std::size_t semi = text.find(';', i);
        // A ';' more than ten characters away is not taken as the end of an entity; "&#x10FFFF;"
        // has it at distance 9 and fits.
        if (semi == std::string::npos || semi - i > 10) {
            out += text[i];
            continue;
        }
        std::string name = text.substr(i + 1, semi - i - 1);
        std::string decoded;
        if (name == "amp") {
            decoded = "&";
        } else if (name == "quot") {
            decoded = "\"";
        } else if (name == "lt") {
            decoded = "<";
        } else if (name == "gt") {
            decoded = ">";
        } else if (name == "apos") {
            decoded = "'";
        } else if (name.size() > 1 && name[0] == '#') {
            std::uint32_t cp = 0;
            bool hex = name[1] == 'x' || name[1] == 'X';
            bool ok = name.size() > (hex ? 2u : 1u);
            for (std::size_t k = hex ? 2 : 1; ok && k < name.size(); ++k) {
                int v = hex ? platform::hexDigitValue(name[k])
                            : (name[k] >= '0' && name[k] <= '9' ? name[k] - '0' : -1);
                // Testing cp before the multiplication keeps it from wrapping: the result is at
                // most 0x10FFFF * 16 + 15, which fits 32 bits. The last digit can still carry it
                // past the limit, hence the second test after the loop.
                if (v < 0 || cp > 0x10FFFF) {
                    ok = false;
                } else {
                    cp = cp * (hex ? 16u : 10u) + static_cast<std::uint32_t>(v);
                }
            }
            if (ok && cp <= 0x10FFFF) {
                appendUtf8(decoded, cp);
            }
        }
        // Unknown names and bad numbers end here: just the '&' is copied, and the scan goes on
        // with the character after it.
        if (decoded.empty()) {
            out += text[i];
            continue;
        }
        out += decoded;
        // Goes on behind the ';', so decoded text is not decoded again: "&amp;lt;" gives "&lt;".
        i = semi;
    }
    return out;
}

}  // namespace browserview
