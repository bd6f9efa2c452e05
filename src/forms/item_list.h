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
class ItemList {
  public:
    explicit ItemList(bool sorted = false) : sorted_(sorted) {}

    bool sorted() const { return sorted_; }
    void setSorted(bool sorted);

    void add(std::string item);
    void remove(std::size_t index);  // throws Failure when out of range
    void clear();

    std::size_t count() const { return items_.size() + pending_.size(); }
    const std::string& at(std::size_t index) const;  // throws Failure when out of range
    // The first index whose item equals text exactly, or -1.
    long long find(const std::string& text) const;
    const std::vector<std::string>& items() const;

  private:
    void settle() const;

    bool sorted_;
    mutable std::vector<std::string> items_;
    mutable std::vector<std::string> pending_;
};

}  // namespace forms
