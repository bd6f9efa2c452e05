/*
 * Escapes text byte by byte as %XX, with a caller-chosen set of extra bytes left as they are, and
 * turns single hexadecimal digits back into numbers.
 */
#include "platform/percent_encoding.h"

namespace platform {

std::string percentEncode(const std::string& text, std::string_view kept) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and index outside digits;
        // unsigned, 0xC3 gives "%C3".
        auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    kept.find(ch) != std::string_view::npos;
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
    return out;
}

std::string percentEncodePath(const std::string& path) {
    return percentEncode(path, "-._~/");
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace platform
