#pragma once

#include <cstddef>
#include <string>

namespace qtui {

// Position of the ">" closing the tag whose name ends at `from`, skipping quoted values;
// npos for a tag never closed. The one reading of where a tag ends, for every pass over
// a page's markup.
inline std::size_t tagEnd(const std::string& m, std::size_t from) {
    char quote = 0;
    for (std::size_t k = from; k < m.size(); ++k) {
        const char c = m[k];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return k;
        }
    }
    return std::string::npos;
}

}  // namespace qtui
