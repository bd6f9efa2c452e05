// File URLs and percent encoding: every path comes back from its URL exactly, the URL
// holds only the characters it may, and an address decodes to a path that can name a
// file (no NUL, no escaped "/") or to nothing.

#include <cstddef>
#include <cstdint>
#include <string>

#include "browserview/file_url.h"
#include "fuzz_check.h"
#include "platform/percent_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // As a path.
    const std::string url = browserview::fileUrl(bytes);
    FUZZ_CHECK(url.rfind("file://", 0) == 0);
    for (std::size_t i = 7; i < url.size(); ++i) {
        const char c = url[i];
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/' || c == '%';
        FUZZ_CHECK(plain);
    }
    FUZZ_CHECK(browserview::pathFromFileUrl(url) == bytes);
    if (browserview::plausiblePath(bytes)) {
        const auto named = browserview::nameablePath(platform::percentEncodePath(bytes));
        FUZZ_CHECK(named && *named == bytes);
    }

    // As an address.
    const auto named = browserview::nameablePath(bytes);
    if (named) {
        FUZZ_CHECK(named->find('\0') == std::string::npos);
        FUZZ_CHECK(!named->empty() && (*named)[0] == '/');
        FUZZ_CHECK(browserview::plausiblePath(*named));
        // No name was split by an escaped "/": the decoded path has as many as written.
        std::size_t written = 0, decoded = 0;
        for (char c : bytes) {
            written += c == '/';
        }
        for (char c : *named) {
            decoded += c == '/';
        }
        FUZZ_CHECK(written == decoded);
    }

    // Markup escaping.
    FUZZ_CHECK(browserview::unescapeMarkup(browserview::escapeMarkup(bytes)) == bytes);
    return 0;
}
