#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

// The order of every sorted list and combo box: case-insensitive over UTF-8 text,
// accented letters included ("é" sorts with "É"), and total, so names that differ
// only in case (or in bytes that are not valid UTF-8) still have a fixed order.
// Returns <0, 0 or >0.
int compareNames(std::string_view a, std::string_view b);
bool namesLess(std::string_view a, std::string_view b);

// The items of a list or combo box. A sorted list keeps its items in order at every
// observation. Additions are collected and merged in when the items are next read,
// so filling a list with n names costs n log n, not n squared.
//
// A list can follow another: it holds the other's items, each without the same leading
// characters (the bare names of a list of paths in one folder), and makes no copy of
// them until it is read item by item or either list changes. Its count costs nothing.
//
// The paths of a folder share the folder: the list holds the folder part its items all
// share once, and the rest of each item back to back in one block of text, with a small
// record of where each one lies. A show of 100,000 paths is then one block and 100,000
// records, not 100,000 strings each with a block of the heap, and sorting it moves
// records. Items are therefore handed out as copies (at, items), or one after the other
// in one reused string (forEach).
class ItemList {
  public:
    explicit ItemList(bool sorted = false) : sorted_(sorted) {}
    // A copy holds the items themselves and follows nothing; nothing follows it.
    ItemList(const ItemList& other);
    ItemList& operator=(const ItemList& other);
    ~ItemList();

    // From now on the items are those of source, each without its first `strip`
    // characters, in source's order (sorted again when only this list is sorted): the
    // items held so far go. The two must not be the same list.
    void follow(const ItemList& source, std::size_t strip);
    bool following() const { return source_ != nullptr; }

    bool sorted() const { return sorted_; }
    void setSorted(bool sorted);

    void add(std::string_view item);
    // Adds from's items, each after `head`, as one by one in from's order would, and
    // leaves from empty. Into an empty list of the same order, from a list with no head of
    // its own, with a head that ends at a "/", from's block itself becomes the list's: no
    // item is copied or compared.
    void take(std::string_view head, ItemList& from);
    // Hands each item, after `head`, to f in order, in the same string rewritten for the
    // next one, then empties the list.
    void drain(std::string_view head, const std::function<void(const std::string&)>& f);
    // Merges what was added into the order now, on the thread that filled the list
    // before it hands it on.
    void settleNow() const { settle(); }
    void remove(std::size_t index);  // throws Failure when out of range
    void clear();

    std::size_t count() const {
        return source_ != nullptr ? source_->count() : items_.size() + pending_.size();
    }
    std::string at(std::size_t index) const;  // throws Failure when out of range
    // The first index whose item equals text exactly, or -1.
    long long find(std::string_view text) const;
    // Every item, in order, as a copy.
    std::vector<std::string> items() const;
    // The characters of all the items together, as forEach would hand them out.
    std::size_t length() const;
    // Every item in order, each in the same string, rewritten for the next one: f keeps a
    // copy of what it needs. The list must not change while it runs.
    template <typename F>
    void forEach(F&& f) const {
        settle();
        std::string item = head_;
        for (const Entry& entry : items_) {
            item.resize(head_.size());
            item += tail(entry);
            f(static_cast<const std::string&>(item));
        }
    }

  private:
    // Where one item's tail lies in text_.
    struct Entry {
        std::size_t at;
        std::size_t size;
    };
    std::string_view tail(const Entry& entry) const {
        return {text_.data() + entry.at, entry.size};
    }
    // The name order of two entries: the items share their head, so their tails decide.
    bool entryLess(const Entry& a, const Entry& b) const { return namesLess(tail(a), tail(b)); }

    void settle() const;
    // A following list takes its own copy of the items and follows no more.
    void copyFromSource() const;
    // Before this list changes: the lists following it take their copies first.
    void releaseFollowers();
    void stopFollowing() const;
    // No items, and none of their room kept.
    void dropItems() const;

    // Every item is head_ followed by its tail, in items_ (merged, in order) or pending_
    // (added since). The head ends at a "/" (or is empty), and is never longer than what
    // all the items share.
    // The record of a new item, its tail written to the block; the head narrows when the
    // item does not share it.
    Entry store(std::string_view item) const;
    void narrowHead(std::size_t size) const;
    // The block written anew with only the tails in use, each after `before`.
    void rewrite(std::string_view before) const;
    void sortEntries(std::vector<Entry>& entries, std::size_t sorted = 0) const;
    // Adds from's items, each without its first `strip` characters, in this list's order.
    void collect(const ItemList& from, std::size_t strip) const;

    bool sorted_;
    mutable std::string head_;
    mutable std::string text_;
    mutable std::size_t dead_ = 0;  // the characters of text_ no entry uses
    mutable std::vector<Entry> items_;
    mutable std::vector<Entry> pending_;
    mutable const ItemList* source_ = nullptr;
    std::size_t strip_ = 0;
    mutable std::vector<const ItemList*> followers_;
};

}  // namespace forms
