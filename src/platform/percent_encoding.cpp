#include "platform/percent_encoding.h"

namespace platform {

std::string percentEncodePath(const std::string& path) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size() * 3);
    for (char ch : path) {
        auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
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

}  // namespace platform
