#pragma once
// An ordered list of items reached by position only, in place of the
// original's Collection used without keys: positions are 1-based as the
// programs count them, and a position out of range raises error 9.
#include "platform/error.h"

#include <vector>

namespace platform {

template <typename T>
class IndexedList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }

  // Adds an item at the end and returns its position.
  int Add(T item) {
    items_.push_back(std::move(item));
    return Count();
  }

  // Item at a 1-based position; error 9 when there is none.
  T& Item(int position) { return items_[checked(position)]; }
  const T& Item(int position) const { return items_[checked(position)]; }

  // Removes the item at a 1-based position; error 9 when there is none.
  void Remove(int position) { items_.erase(items_.begin() + static_cast<long>(checked(position))); }
  void Clear() { items_.clear(); }

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::size_t checked(int position) const {
    if (position < 1 || position > Count()) Raise(err::SubscriptOutOfRange);
    return static_cast<std::size_t>(position - 1);
  }

  std::vector<T> items_;
};

}  // namespace platform
