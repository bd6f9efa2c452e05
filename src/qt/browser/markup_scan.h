#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace qtui {

// Position of the ">" closing the tag whose name ends at `from`, skipping quoted values;
// npos for a tag never closed. The one reading of where a tag ends, for every pass over
// a page's markup.
inline std::size_t tagEnd(const std::string& m, std::size_t from) {
    // A quoted value is passed over in one search: the strip's tags are mostly the paths
    // in their values, a page of thousands of them read at each write.
    const char* const data = m.data();
    const std::size_t size = m.size();
    std::size_t k = from;
    while (k < size) {
        const char c = data[k];
        if (c == '>') {
            return k;
        }
        if (c == '"' || c == '\'') {
            const void* close = std::memchr(data + k + 1, c, size - k - 1);
            if (close == nullptr) {
                return std::string::npos;
            }
            k = std::size_t(static_cast<const char*>(close) - data) + 1;
            continue;
        }
        ++k;
    }
    return std::string::npos;
}

}  // namespace qtui
