// The order of a folder's names, which come from the file system as any bytes: the input's
// first byte chooses the list (sorted or not, in a folder or not, how often it is read while
// it fills) and the rest, cut at its newlines, are the names. Whatever they hold, the list
// reads back exactly the names added, in the order of namesLess (a stable sort of them) or
// as added; that order is total, so only the same bytes compare equal; and each name is
// found where it stands, and the list counts their characters as they are.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "forms/item_list.h"
#include "fuzz_check.h"

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    const bool sorted = (mode & 1) != 0;
    const std::string folder = (mode & 2) != 0 ? "/cartella/" : "";
    // Read after every this many names, or never: each read merges in what came since.
    const std::size_t readEvery = (mode >> 2) & 0x3F;

    std::vector<std::string> names;
    std::string name;
    for (std::size_t i = 1; i < size && names.size() < 4096; ++i) {
        if (data[i] == '\n') {
            names.push_back(folder + name);
            name.clear();
        } else {
            name += static_cast<char>(data[i]);
        }
    }
    names.push_back(folder + name);

    forms::ItemList list(sorted);
    for (std::size_t i = 0; i < names.size(); ++i) {
        list.add(names[i]);
        if (readEvery != 0 && i % readEvery == 0) {
            FUZZ_CHECK(list.at(0).size() <= 65536);
        }
    }
    std::vector<std::string> expected = names;
    if (sorted) {
        std::stable_sort(expected.begin(), expected.end(), forms::namesLess);
    }
    const std::vector<std::string> items = list.items();
    FUZZ_CHECK(list.count() == names.size());
    FUZZ_CHECK(items == expected);
    for (std::size_t k = 0; k + 1 < items.size(); ++k) {
        const int forward = forms::compareNames(items[k], items[k + 1]);
        FUZZ_CHECK(sign(forward) == -sign(forms::compareNames(items[k + 1], items[k])));
        FUZZ_CHECK((forward == 0) == (items[k] == items[k + 1]));
        FUZZ_CHECK(!sorted || forward <= 0);
    }
    for (std::size_t k = 0; k < items.size(); k += 1 + items.size() / 16) {
        const long long at = list.find(items[k]);
        FUZZ_CHECK(at >= 0 && static_cast<std::size_t>(at) <= k && items[at] == items[k]);
    }
    // A name taken out leaves the others as they stood.
    if (!items.empty()) {
        const std::size_t gone = mode % items.size();
        list.remove(gone);
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(gone));
        FUZZ_CHECK(list.items() == expected);
        std::size_t length = 0;
        for (const std::string& item : expected) {
            length += item.size();
        }
        FUZZ_CHECK(list.length() == length);
    }
    return 0;
}
