/*
 * Turns the text of a trash record into the path it names. The record is walked line by line, with
 * a flag for whether the current group is the wanted one, and the first matching key settles the
 * result; its value is then percent-decoded.
 */
#include "platform/trash_record.h"

#include <string_view>

#include "platform/percent_encoding.h"

namespace platform {

namespace {

std::string_view trimmed(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        line.remove_prefix(1);
    }
    return line;
}

}  // namespace

std::string percentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: "%20" becomes 2 * 16 + 0 = 32, a space, while "%2"
        // at the end is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = platform::hexDigitValue(text[i + 1]);
            const int lo = platform::hexDigitValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::optional<std::string> trashInfoPath(const std::string& record) {
    bool inGroup = false;
    std::string_view rest(record);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line =
            trimmed(end == std::string_view::npos ? rest : rest.substr(0, end));
        // A last line without a newline leaves nothing, which ends the loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Any other group header clears the flag, so a key of the same name there is ignored.
            inGroup = line == "[Trash Info]";
            continue;
        }
        if (!inGroup) {
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || trimmed(line.substr(0, equals)) != "Path") {
            continue;
        }
        // Trimming comes before decoding, so a name's own trailing space, written as "%20",
        // survives.
        const std::string path = percentDecode(std::string(trimmed(line.substr(equals + 1))));
        // A name with a NUL byte names no file.
        if (path.empty() || path.find('\0') != std::string::npos) {
            return std::nullopt;
        }
        return path;
    }
    return std::nullopt;
}

}  // namespace platform
