#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "forms/control.h"

namespace forms {

// An indexed family of controls sharing one name (Slab(0) .. Slab(7)). The elements are
// created together, in index order, each with the parent parentOf(index) gives.
template <class T>
class ControlArray {
  public:
    template <class ParentOf>
    ControlArray(Window* window, const std::string& name, int count, ParentOf parentOf) {
        for (int i = 0; i < count; ++i) {
            items_.push_back(std::make_unique<T>(window, parentOf(i), name, i));
        }
    }

    T& operator[](std::size_t index) { return *items_.at(index); }
    const T& operator[](std::size_t index) const { return *items_.at(index); }
    std::size_t size() const { return items_.size(); }

  private:
    std::vector<std::unique_ptr<T>> items_;
};

}  // namespace forms
