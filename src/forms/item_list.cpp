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
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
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

}  // namespace

int compareNames(std::string_view a, std::string_view b) {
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

bool namesLess(std::string_view a, std::string_view b) {
    return compareNames(a, b) < 0;
}

namespace {

// The folder part of an item: up to and with its last "/", or nothing.
std::size_t folderLength(std::string_view item) {
    const std::size_t slash = item.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// How many leading bytes a and b have in common.
std::size_t commonLength(std::string_view a, std::string_view b) {
    const std::size_t limit = std::min(a.size(), b.size());
    return static_cast<std::size_t>(
        std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(limit), b.begin()).first -
        a.begin());
}

// How much of head the item starts with, cut back to just after a "/": a head that
// ended inside a letter's bytes would leave tails that no longer sort as their items.
std::size_t sharedHead(std::string_view head, std::string_view item) {
    std::size_t k = commonLength(head, item);
    while (k > 0 && head[k - 1] != '/') {
        --k;
    }
    return k;
}

}  // namespace

ItemList::ItemList(const ItemList& other) : sorted_(other.sorted_) {
    collect(other, 0);
}

ItemList& ItemList::operator=(const ItemList& other) {
    if (this != &other) {
        ItemList copy(other);
        releaseFollowers();
        stopFollowing();
        sorted_ = copy.sorted_;
        head_ = std::move(copy.head_);
        text_ = std::move(copy.text_);
        dead_ = copy.dead_;
        items_ = std::move(copy.items_);
        pending_.clear();
    }
    return *this;
}

ItemList::~ItemList() {
    releaseFollowers();
    stopFollowing();
}

ItemList::Entry ItemList::store(std::string_view item) const {
    if (items_.empty() && pending_.empty()) {
        head_.assign(item.substr(0, folderLength(item)));
        text_.clear();
        dead_ = 0;
    } else if (item.compare(0, head_.size(), head_) != 0) {
        narrowHead(sharedHead(head_, item));
    }
    item.remove_prefix(head_.size());
    const Entry entry{text_.size(), item.size()};
    text_.append(item);
    return entry;
}

void ItemList::rewrite(std::string_view before) const {
    std::string text;
    text.reserve(text_.size() - dead_ + before.size() * (items_.size() + pending_.size()));
    auto move = [&](Entry& entry) {
        const Entry moved{text.size(), before.size() + entry.size};
        text.append(before);
        text.append(tail(entry));
        entry = moved;
    };
    std::for_each(items_.begin(), items_.end(), move);
    std::for_each(pending_.begin(), pending_.end(), move);
    text_ = std::move(text);
    dead_ = 0;
}

void ItemList::narrowHead(std::size_t size) const {
    if (size >= head_.size()) {
        return;
    }
    const std::string cut = head_.substr(size);
    rewrite(cut);
    head_.resize(size);
}

void ItemList::sortEntries(std::vector<Entry>& entries, std::size_t sorted) const {
    // Sorts as namesLess does, but mostly without touching the text: the names of one
    // folder share a leading part, and the eight bytes after it, folded as compareNames
    // folds ASCII, decide most comparisons as one integer. Only pairs whose eight bytes
    // are equal or not all ASCII are compared in full. The first `sorted` entries are in
    // order already (a list read while it fills): only the rest are sorted, then merged
    // in on the same keys.
    if (entries.size() < 2 || sorted >= entries.size()) {
        return;
    }
    const std::string_view first = tail(entries[0]);
    std::size_t shared = first.size();
    for (const Entry& entry : entries) {
        shared = commonLength(first.substr(0, shared), tail(entry));
    }
    struct Key {
        std::uint64_t bytes;
        std::uint32_t index;
        bool ascii;
    };
    std::vector<Key> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string_view name = tail(entries[i]);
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
    // unstable sort gives the stable order.
    auto less = [&](const Key& a, const Key& b) {
        if (a.ascii && b.ascii && a.bytes != b.bytes) {
            return a.bytes < b.bytes;
        }
        return entryLess(entries[a.index], entries[b.index]);
    };
    const auto middle = keys.begin() + static_cast<std::ptrdiff_t>(sorted);
    if (std::all_of(middle, keys.end(), [](const Key& key) { return key.ascii; })) {
        // The keys alone order them, but for names whose eight bytes are the same: a
        // radix sort by the keys (a pass over the names for each byte that differs, not
        // n log n comparisons), then each run of equal keys by the whole order.
        std::vector<Key> buffer(static_cast<std::size_t>(keys.end() - middle));
        std::uint32_t counts[8][256] = {};
        for (auto it = middle; it != keys.end(); ++it) {
            for (int byte = 0; byte < 8; ++byte) {
                ++counts[byte][(it->bytes >> (8 * byte)) & 0xFF];
            }
        }
        Key* from = &*middle;
        Key* to = buffer.data();
        const std::size_t n = buffer.size();
        for (int byte = 0; byte < 8; ++byte) {
            std::uint32_t* count = counts[byte];
            if (count[(from[0].bytes >> (8 * byte)) & 0xFF] == n) {
                continue;  // every key has the same byte here
            }
            std::size_t offsets[256];
            std::size_t sum = 0;
            for (int value = 0; value < 256; ++value) {
                offsets[value] = sum;
                sum += count[value];
            }
            for (std::size_t i = 0; i < n; ++i) {
                to[offsets[(from[i].bytes >> (8 * byte)) & 0xFF]++] = from[i];
            }
            std::swap(from, to);
        }
        if (from != &*middle) {
            std::copy(from, from + n, middle);
        }
        for (auto run = middle; run != keys.end();) {
            auto end = run + 1;
            while (end != keys.end() && end->bytes == run->bytes) {
                ++end;
            }
            if (end - run > 1) {
                std::sort(run, end, less);
            }
            run = end;
        }
    } else {
        std::sort(middle, keys.end(), less);
    }
    std::inplace_merge(keys.begin(), middle, keys.end(), less);
    std::vector<Entry> ordered;
    ordered.reserve(entries.size());
    for (const Key& key : keys) {
        ordered.push_back(entries[key.index]);
    }
    entries = std::move(ordered);
}

void ItemList::collect(const ItemList& from, std::size_t strip) const {
    if (from.source_ != nullptr) {
        // A following list's items are its source's, cut, and sorted anew where only it
        // is sorted.
        ItemList own(from.sorted_);
        own.collect(*from.source_, from.strip_);
        collect(own, strip);
        return;
    }
    from.forEach([&](const std::string& item) {
        std::string_view cut = item;
        cut.remove_prefix(std::min(strip, cut.size()));
        items_.push_back(store(cut));
    });
    // Cut off a prefix they all share, a sorted source's items are in order already;
    // anything else is put in order here.
    const auto less = [this](const Entry& a, const Entry& b) { return entryLess(a, b); };
    if (sorted_ && !std::is_sorted(items_.begin(), items_.end(), less)) {
        sortEntries(items_);
    }
}

void ItemList::follow(const ItemList& source, std::size_t strip) {
    if (&source == this) {
        throw Failure("ItemList: a list cannot follow itself");
    }
    releaseFollowers();
    stopFollowing();
    dropItems();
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

void ItemList::copyFromSource() const {
    const ItemList* source = source_;
    stopFollowing();
    dropItems();
    collect(*source, strip_);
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
        sortEntries(items_);
    }
}

void ItemList::add(std::string_view item) {
    releaseFollowers();
    if (source_ != nullptr) {
        copyFromSource();
    }
    const Entry entry = store(item);
    if (sorted_) {
        pending_.push_back(entry);
    } else {
        items_.push_back(entry);
    }
}

void ItemList::drain(std::string_view head, const std::function<void(const std::string&)>& f) {
    std::string item(head);
    forEach([&](const std::string& tail) {
        item.resize(head.size());
        item += tail;
        f(item);
    });
    clear();
}

void ItemList::take(std::string_view head, ItemList& from) {
    if (&from == this) {
        throw Failure("ItemList: a list cannot take its own items");
    }
    from.releaseFollowers();
    from.settle();
    const bool whole = source_ == nullptr && count() == 0 && from.sorted_ == sorted_ &&
                       from.head_.empty() && (head.empty() || head.back() == '/');
    if (!whole) {
        from.drain(head, [this](const std::string& item) { add(item); });
        return;
    }
    releaseFollowers();
    head_.assign(head);
    text_ = std::move(from.text_);
    dead_ = from.dead_;
    items_ = std::move(from.items_);
    pending_.clear();
    // A sorted list's items are in order once settled, and a head they all share leaves
    // their order as it is.
    from.dropItems();
}

void ItemList::remove(std::size_t index) {
    releaseFollowers();
    settle();
    if (index >= items_.size()) {
        throw Failure("ItemList: index out of range");
    }
    dead_ += items_[index].size;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    // Each rewrite follows removals of as much text as it keeps, so it costs each removed
    // character a constant.
    if (dead_ * 2 > text_.size()) {
        rewrite({});
    }
}

void ItemList::clear() {
    releaseFollowers();
    stopFollowing();
    dropItems();
}

void ItemList::dropItems() const {
    // Their room goes with them: a list emptied after a big folder's load would hold it.
    head_ = std::string();
    text_ = std::string();
    dead_ = 0;
    items_ = std::vector<Entry>();
    pending_ = std::vector<Entry>();
}

std::string ItemList::at(std::size_t index) const {
    settle();
    if (index >= items_.size()) {
        throw Failure("ItemList: index out of range");
    }
    std::string item;
    item.reserve(head_.size() + items_[index].size);
    item += head_;
    item += tail(items_[index]);
    return item;
}

long long ItemList::find(std::string_view text) const {
    settle();
    if (text.compare(0, head_.size(), head_) != 0) {
        return -1;
    }
    text.remove_prefix(head_.size());
    if (sorted_) {
        // Only the same bytes share a place in the name order: the first item not before
        // the text is the first that is it, if any is (the start looks for its picture
        // among all of a folder's names).
        const auto at = std::partition_point(items_.begin(), items_.end(), [&](const Entry& entry) {
            return namesLess(tail(entry), text);
        });
        return at != items_.end() && tail(*at) == text ? static_cast<long long>(at - items_.begin())
                                                       : -1;
    }
    for (std::size_t k = 0; k < items_.size(); ++k) {
        if (tail(items_[k]) == text) {
            return static_cast<long long>(k);
        }
    }
    return -1;
}

std::size_t ItemList::length() const {
    settle();
    return head_.size() * items_.size() + text_.size() - dead_;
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
    // last read) each find their place by a binary search, and the list's entries move up
    // to make room at most once each; many (a folder read while it fills) are sorted with
    // the list on the keys of them all, whose making costs a pass over the list.
    if (pending_.size() * 64 < sorted) {
        sortEntries(pending_);
        const auto less = [this](const Entry& a, const Entry& b) { return entryLess(a, b); };
        std::size_t old = sorted;
        std::size_t write = sorted + pending_.size();
        items_.resize(write);
        for (std::size_t k = pending_.size(); k-- > 0;) {
            // After the names equal to it, as a stable merge puts it.
            const std::size_t at = static_cast<std::size_t>(
                std::upper_bound(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(old),
                                 pending_[k], less) -
                items_.begin());
            std::move_backward(items_.begin() + static_cast<std::ptrdiff_t>(at),
                               items_.begin() + static_cast<std::ptrdiff_t>(old),
                               items_.begin() + static_cast<std::ptrdiff_t>(write));
            write -= old - at;
            old = at;
            items_[--write] = pending_[k];
        }
        pending_.clear();
        return;
    }
    // Room for exactly these: a vector grown by doubling would keep up to as much again
    // for a folder that is read once. The pass this costs is one of the sort's own, which
    // makes a key of every name.
    items_.reserve(items_.size() + pending_.size());
    items_.insert(items_.end(), pending_.begin(), pending_.end());
    // Its room goes too: after a folder's load it is as big as the list, and it filled up
    // once, so it is memory the process holds.
    pending_ = std::vector<Entry>();
    sortEntries(items_, sorted);
}

}  // namespace forms
