#include "forms/item_list.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "forms/failure.h"

namespace forms {

namespace {

// Decodes one UTF-8 sequence at s[i]; a byte that does not start a valid sequence is
// returned as a code point of its own above the Unicode range, so it still sorts
// deterministically and after every letter.
char32_t nextCodePoint(const std::string& s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
        minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
        minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
        minimum = 0x10000;
    } else {
        ++i;
        return 0x110000 + c;
    }
    if (i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return 0x110000 + c;
    }
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = byte(i + static_cast<std::size_t>(k));
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0x110000 + c;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0x110000 + c;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// Simple lower-case folding for the scripts file names of this program's users are
// written in: Latin (with Latin-1 and Latin Extended-A accents), Greek and Cyrillic.
char32_t foldCase(char32_t c) {
    if (c >= 'A' && c <= 'Z') {
        return c + 32;
    }
    if (c < 0xC0) {
        return c;
    }
    if ((c >= 0xC0 && c <= 0xDE) && c != 0xD7) {  // Latin-1 capitals
        return c + 32;
    }
    if (c >= 0x100 && c <= 0x17F) {  // Latin Extended-A: pairs, with an odd stretch
        if (c == 0x130 || c == 0x131) {
            return 'i';
        }
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
            return (c % 2 == 1) ? c + 1 : c;
        }
        if (c == 0x178) {
            return 0xFF;
        }
        if (c == 0x138 || c == 0x149 || c == 0x17F) {
            return c;
        }
        return (c % 2 == 0) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) {  // Greek capitals
        return c + 32;
    }
    if (c >= 0x410 && c <= 0x42F) {  // Cyrillic capitals
        return c + 32;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 80;
    }
    return c;
}

// Sorts names as namesLess does, but mostly without touching their text: the
// names of one folder share a long prefix, and the eight bytes after it, folded like
// compareNames folds ASCII, decide most comparisons as one integer. Only pairs whose
// eight bytes are equal or not all ASCII are compared in full. The first `sorted` names
// are in order already (a list read while it fills): only the rest are sorted, and
// then merged in on the same keys.
void sortNames(std::vector<std::string>& names, std::size_t sorted = 0) {
    if (names.size() < 2 || sorted >= names.size()) {
        return;
    }
    std::size_t shared = names[0].size();
    for (const std::string& name : names) {
        std::size_t k = 0;
        const std::size_t limit = std::min(shared, name.size());
        while (k < limit && name[k] == names[0][k]) {
            ++k;
        }
        shared = k;
    }
    struct Key {
        std::uint64_t bytes;
        std::uint32_t index;
        bool ascii;
    };
    std::vector<Key> keys;
    keys.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        std::uint64_t bytes = 0;
        bool ascii = true;
        for (std::size_t k = shared; k < shared + 8; ++k) {
            // A name that ends inside the eight sorts before a longer one, as a byte 0.
            unsigned char c = k < name.size() ? static_cast<unsigned char>(name[k]) : 0;
            if (c >= 0x80) {
                ascii = false;
            } else if (c >= 'A' && c <= 'Z') {
                c = static_cast<unsigned char>(c + 32);
            }
            bytes = (bytes << 8) | c;
        }
        keys.push_back({bytes, static_cast<std::uint32_t>(i), ascii});
    }
    // Names that compare equal are the same bytes, so no sort can tell them apart: an
    // unstable sort in place gives the stable order, without a buffer of its own (the
    // merge's is one of keys, not of names).
    auto less = [&](const Key& a, const Key& b) {
        if (a.ascii && b.ascii && a.bytes != b.bytes) {
            return a.bytes < b.bytes;
        }
        return namesLess(names[a.index], names[b.index]);
    };
    const auto middle = keys.begin() + static_cast<std::ptrdiff_t>(sorted);
    std::sort(middle, keys.end(), less);
    std::inplace_merge(keys.begin(), middle, keys.end(), less);
    // The names follow their keys in place, one cycle of the permutation at a time, rather
    // than into a second vector of them.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].index == i) {
            continue;
        }
        std::string held = std::move(names[i]);
        std::size_t at = i;
        while (keys[at].index != i) {
            const std::size_t from = keys[at].index;
            names[at] = std::move(names[from]);
            keys[at].index = static_cast<std::uint32_t>(at);
            at = from;
        }
        names[at] = std::move(held);
        keys[at].index = static_cast<std::uint32_t>(at);
    }
}

}  // namespace

int compareNames(const std::string& a, const std::string& b) {
    // Identical leading bytes fold identically, and the entries of a list share their
    // folder, so skip the common prefix first. Decoding restarts at the last ASCII byte
    // of that prefix: an ASCII byte is never inside a sequence, so the decoder would
    // have stopped there anyway.
    std::size_t common = 0;
    const std::size_t shorter = std::min(a.size(), b.size());
    // Eight bytes at a time: sorting a big folder compares its long shared prefix
    // millions of times.
    while (common + 8 <= shorter && std::memcmp(a.data() + common, b.data() + common, 8) == 0) {
        common += 8;
    }
    while (common < shorter && a[common] == b[common]) {
        ++common;
    }
    while (common > 0 && static_cast<unsigned char>(a[common - 1]) >= 0x80) {
        --common;
    }
    std::size_t i = common;
    std::size_t j = common;
    while (i < a.size() && j < b.size()) {
        auto ba = static_cast<unsigned char>(a[i]);
        auto bb = static_cast<unsigned char>(b[j]);
        char32_t ca;
        char32_t cb;
        if (ba < 0x80) {
            ca = (ba >= 'A' && ba <= 'Z') ? ba + 32u : ba;
            ++i;
        } else {
            ca = foldCase(nextCodePoint(a, i));
        }
        if (bb < 0x80) {
            cb = (bb >= 'A' && bb <= 'Z') ? bb + 32u : bb;
            ++j;
        } else {
            cb = foldCase(nextCodePoint(b, j));
        }
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (i < a.size()) {
        return 1;
    }
    if (j < b.size()) {
        return -1;
    }
    // Equal but for case: the raw bytes decide, so the order never depends on the
    // order of insertion.
    int raw = a.compare(b);
    return raw < 0 ? -1 : (raw > 0 ? 1 : 0);
}

bool namesLess(const std::string& a, const std::string& b) {
    return compareNames(a, b) < 0;
}

namespace {

// The folder part of an item: up to and with its last "/", or nothing.
std::size_t folderLength(const std::string& item) {
    const std::size_t slash = item.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// How much of head the item starts with, cut back to just after a "/".
std::size_t sharedHead(const std::string& head, const std::string& item) {
    std::size_t k = 0;
    const std::size_t limit = std::min(head.size(), item.size());
    while (k < limit && head[k] == item[k]) {
        ++k;
    }
    while (k > 0 && head[k - 1] != '/') {
        --k;
    }
    return k;
}

}  // namespace

ItemList::ItemList(const ItemList& other) : sorted_(other.sorted_) {
    store(other.ownItems());
}

ItemList& ItemList::operator=(const ItemList& other) {
    if (this != &other) {
        std::vector<std::string> items = other.ownItems();
        releaseFollowers();
        stopFollowing();
        sorted_ = other.sorted_;
        pending_.clear();
        store(std::move(items));
    }
    return *this;
}

ItemList::~ItemList() {
    releaseFollowers();
    stopFollowing();
}

void ItemList::store(std::vector<std::string> items) const {
    head_.clear();
    if (!items.empty()) {
        std::string head = items[0].substr(0, folderLength(items[0]));
        for (const std::string& item : items) {
            if (head.empty()) {
                break;
            }
            head.resize(sharedHead(head, item));
        }
        if (!head.empty()) {
            // Each tail a string of its own size: the whole path's room would stay behind.
            for (std::string& item : items) {
                item = item.substr(head.size());
            }
        }
        head_ = std::move(head);
    }
    items_ = std::move(items);
}

void ItemList::narrowHead(std::size_t size) const {
    if (size >= head_.size()) {
        return;
    }
    const std::string cut = head_.substr(size);
    for (std::string& tail : items_) {
        tail.insert(0, cut);
    }
    for (std::string& tail : pending_) {
        tail.insert(0, cut);
    }
    head_.resize(size);
}

std::string ItemList::tailOf(std::string item) {
    if (items_.empty() && pending_.empty()) {
        head_.assign(item, 0, folderLength(item));
    } else if (item.compare(0, head_.size(), head_) != 0) {
        narrowHead(sharedHead(head_, item));
    }
    if (head_.empty()) {
        return item;
    }
    // A string of the tail's own size: the path's room would stay with it.
    return item.substr(head_.size());
}

void ItemList::follow(const ItemList& source, std::size_t strip) {
    if (&source == this) {
        throw Failure("ItemList: a list cannot follow itself");
    }
    releaseFollowers();
    stopFollowing();
    head_.clear();
    items_.clear();
    items_.shrink_to_fit();
    pending_.clear();
    pending_.shrink_to_fit();
    source_ = &source;
    strip_ = strip;
    source.followers_.push_back(this);
}

void ItemList::stopFollowing() const {
    if (source_ == nullptr) {
        return;
    }
    auto& list = source_->followers_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    source_ = nullptr;
}

std::vector<std::string> ItemList::ownItems() const {
    if (source_ == nullptr) {
        return items();
    }
    std::vector<std::string> items;
    items.reserve(source_->count());
    source_->forEach([&](const std::string& item) {
        items.push_back(item.substr(std::min(strip_, item.size())));
    });
    // Cut off a prefix they all share, a sorted source's items are in order already;
    // anything else is put in order here.
    if (sorted_ && !std::is_sorted(items.begin(), items.end(), namesLess)) {
        sortNames(items);
    }
    return items;
}

void ItemList::copyFromSource() const {
    std::vector<std::string> items = ownItems();
    stopFollowing();
    store(std::move(items));
}

void ItemList::releaseFollowers() {
    // Each one takes itself off the list as it copies.
    while (!followers_.empty()) {
        followers_.back()->copyFromSource();
    }
}

void ItemList::setSorted(bool sorted) {
    releaseFollowers();
    settle();
    sorted_ = sorted;
    if (sorted_) {
        // The items share their head, so their tails sort as they do.
        sortNames(items_);
    }
}

void ItemList::add(std::string item) {
    releaseFollowers();
    if (source_ != nullptr) {
        copyFromSource();
    }
    std::string tail = tailOf(std::move(item));
    if (sorted_) {
        pending_.push_back(std::move(tail));
    } else {
        items_.push_back(std::move(tail));
    }
}

void ItemList::remove(std::size_t index) {
    releaseFollowers();
    settle();
    if (index >= items_.size()) {
        throw Failure("ItemList: index out of range");
    }
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

void ItemList::clear() {
    releaseFollowers();
    stopFollowing();
    head_.clear();
    items_.clear();
    pending_.clear();
}

std::string ItemList::at(std::size_t index) const {
    settle();
    if (index >= items_.size()) {
        throw Failure("ItemList: index out of range");
    }
    return head_ + items_[index];
}

long long ItemList::find(const std::string& text) const {
    settle();
    if (text.compare(0, head_.size(), head_) != 0) {
        return -1;
    }
    for (std::size_t k = 0; k < items_.size(); ++k) {
        if (text.compare(head_.size(), std::string::npos, items_[k]) == 0) {
            return static_cast<long long>(k);
        }
    }
    return -1;
}

std::vector<std::string> ItemList::items() const {
    std::vector<std::string> items;
    items.reserve(count());
    forEach([&](const std::string& item) { items.push_back(item); });
    return items;
}

void ItemList::settle() const {
    if (source_ != nullptr) {
        copyFromSource();
        return;
    }
    if (pending_.empty()) {
        return;
    }
    // Every item, merged or pending, shares head_: the tails sort as their items do.
    const std::size_t sorted = items_.size();
    // A few names added to a long list (a picture put back, what came since the list was
    // last read) each find their place by a binary search, and the list's names move up
    // to make room at most once each; many (a folder read while it fills) are sorted with
    // the list on the keys of them all, whose making costs a pass over the list.
    if (pending_.size() * 64 < sorted) {
        sortNames(pending_);
        std::size_t old = sorted;
        std::size_t write = sorted + pending_.size();
        items_.resize(write);
        for (std::size_t k = pending_.size(); k-- > 0;) {
            // After the names equal to it, as a stable merge puts it.
            const std::size_t at = static_cast<std::size_t>(
                std::upper_bound(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(old),
                                 pending_[k], namesLess) -
                items_.begin());
            std::move_backward(items_.begin() + static_cast<std::ptrdiff_t>(at),
                               items_.begin() + static_cast<std::ptrdiff_t>(old),
                               items_.begin() + static_cast<std::ptrdiff_t>(write));
            write -= old - at;
            old = at;
            items_[--write] = std::move(pending_[k]);
        }
        pending_.clear();
        return;
    }
    // Room for exactly these: a vector grown by doubling would keep up to as much again
    // for a folder that is read once. The pass this costs is one of the sort's own, which
    // makes a key of every name.
    items_.reserve(items_.size() + pending_.size());
    items_.insert(items_.end(), std::make_move_iterator(pending_.begin()),
                  std::make_move_iterator(pending_.end()));
    // Its room goes too: after a folder's load it is as big as the list, and it filled up
    // once, so it is memory the process holds.
    pending_ = std::vector<std::string>();
    sortNames(items_, sorted);
}

}  // namespace forms
