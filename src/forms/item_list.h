#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace forms {

// The order of every sorted list and combo box: case-insensitive over UTF-8 text,
// accented letters included ("é" sorts with "É"), and total, so names that differ
// only in case (or in bytes that are not valid UTF-8) still have a fixed order.
// Returns <0, 0 or >0.
int compareNames(const std::string& a, const std::string& b);
bool namesLess(const std::string& a, const std::string& b);

// The items of a list or combo box. A sorted list keeps its items in order at every
// observation. Additions are collected and merged in when the items are next read,
// so filling a list with n names costs n log n, not n squared.
//
// A list can follow another: it holds the other's items, each without the same leading
// characters (the bare names of a list of paths in one folder), and makes no copy of
// them until it is read item by item or either list changes. Its count costs nothing.
//
// The paths of a folder share the folder: the list holds the folder part its items all
// share once, and each item only without it. A folder's bare names are short enough to
// live inside their string, so a show of 100,000 paths costs a string each, not a string
// and a block of the heap. Items are therefore handed out as copies (at, items), or one
// after the other in one reused string (forEach).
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

    void add(std::string item);
    void remove(std::size_t index);  // throws Failure when out of range
    void clear();

    std::size_t count() const {
        return source_ != nullptr ? source_->count() : items_.size() + pending_.size();
    }
    std::string at(std::size_t index) const;  // throws Failure when out of range
    // The first index whose item equals text exactly, or -1.
    long long find(const std::string& text) const;
    // Every item, in order, as a copy.
    std::vector<std::string> items() const;
    // Every item in order, each in the same string, rewritten for the next one: f keeps a
    // copy of what it needs. The list must not change while it runs.
    template <typename F>
    void forEach(F&& f) const {
        settle();
        std::string item = head_;
        for (const std::string& tail : items_) {
            item.resize(head_.size());
            item += tail;
            f(static_cast<const std::string&>(item));
        }
    }

  private:
    void settle() const;
    // The items as they stand, a copy of its own (settled; cut from the source's).
    std::vector<std::string> ownItems() const;
    // A following list takes its own copy of the items and follows no more.
    void copyFromSource() const;
    // Before this list changes: the lists following it take their copies first.
    void releaseFollowers();
    void stopFollowing() const;

    // Every item is head_ followed by its tail, in items_ (merged, in order) or pending_
    // (added since). The head ends at a "/" (or is empty), and is never longer than what
    // all the items share.
    void store(std::vector<std::string> items) const;
    void narrowHead(std::size_t size) const;
    // The part of a new item that is kept; the head narrows when the item does not share it.
    std::string tailOf(std::string item);

    bool sorted_;
    mutable std::string head_;
    mutable std::vector<std::string> items_;
    mutable std::vector<std::string> pending_;
    mutable const ItemList* source_ = nullptr;
    std::size_t strip_ = 0;
    mutable std::vector<const ItemList*> followers_;
};

}  // namespace forms
