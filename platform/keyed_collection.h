#pragma once
// An ordered collection of items with optional text keys, in place of the
// original's Collection object: items keep the order they were added in, keys
// are matched without regard to case, and a missing key or index raises
// error 5 (as the original did), which callers turn into "not present".
#include "platform/error.h"

#include <QHash>
#include <QString>
#include <algorithm>
#include <optional>
#include <vector>

namespace platform {

template <typename T>
class KeyedCollection {
 public:
  int Count() const { return live_; }
  bool empty() const { return live_ == 0; }

  // Adds an item at the end; a key already present raises error 457.
  void Add(T item, const QString& key = QString()) {
    if (!key.isEmpty() && slotOf(key) >= 0)
      Raise(err::KeyAlreadyInCollection, "This key is already associated with an element of this collection");
    items_.push_back(Entry{key, std::move(item)});
    ++live_;
    if (!key.isEmpty()) index_.insert(key.toCaseFolded(), static_cast<int>(items_.size()) - 1);
  }

  bool Contains(const QString& key) const { return slotOf(key) >= 0; }

  // Item by key; raises error 5 when the key is missing.
  T& Item(const QString& key) {
    const int i = slotOf(key);
    if (i < 0) Raise(err::InvalidProcedureCall, "Invalid procedure call or argument");
    return *items_[static_cast<std::size_t>(i)].value;
  }
  const T& Item(const QString& key) const { return const_cast<KeyedCollection*>(this)->Item(key); }

  // Item by zero-based position; raises error 9 when out of range.
  T& At(int index) {
    if (index < 0 || index >= Count()) Raise(err::SubscriptOutOfRange, "Subscript out of range");
    compact();
    return *items_[static_cast<std::size_t>(index)].value;
  }
  const T& At(int index) const { return const_cast<KeyedCollection*>(this)->At(index); }
  const QString& KeyAt(int index) const {
    if (index < 0 || index >= Count()) Raise(err::SubscriptOutOfRange, "Subscript out of range");
    compact();
    return items_[static_cast<std::size_t>(index)].key;
  }

  std::optional<T> Find(const QString& key) const {
    const int i = slotOf(key);
    if (i < 0) return std::nullopt;
    return *items_[static_cast<std::size_t>(i)].value;
  }

  // Removes by key; raises error 5 when the key is missing. The item is
  // released at once; its place is reclaimed later, so removing and looking
  // up by key stay cheap however they alternate.
  void Remove(const QString& key) {
    const int i = slotOf(key);
    if (i < 0) Raise(err::InvalidProcedureCall, "Invalid procedure call or argument");
    erase(i);
  }
  void RemoveAt(int index) {
    if (index < 0 || index >= Count()) Raise(err::SubscriptOutOfRange, "Subscript out of range");
    compact();
    erase(index);
  }
  void Clear() {
    items_.clear();
    index_.clear();
    live_ = 0;
  }

  // The zero-based position of the item under key, -1 when none.
  int indexOf(const QString& key) const {
    if (slotOf(key) < 0) return -1;
    compact();
    return slotOf(key);
  }

  // Range-for over the items in order.
  struct Entry {
    QString key;
    std::optional<T> value;  // empty: removed, its place not reclaimed yet
  };
  template <class It, class Ref>
  class basic_iterator {
   public:
    basic_iterator(It it, It end) : it_(it), end_(end) { skip(); }
    Ref operator*() const { return *it_->value; }
    basic_iterator& operator++() {
      ++it_;
      skip();
      return *this;
    }
    bool operator!=(const basic_iterator& o) const { return it_ != o.it_; }

   private:
    void skip() {
      while (it_ != end_ && !it_->value) ++it_;
    }
    It it_, end_;
  };
  using iterator = basic_iterator<typename std::vector<Entry>::iterator, T&>;
  using const_iterator = basic_iterator<typename std::vector<Entry>::const_iterator, const T&>;
  iterator begin() { return iterator(items_.begin(), items_.end()); }
  iterator end() { return iterator(items_.end(), items_.end()); }
  const_iterator begin() const { return const_iterator(items_.begin(), items_.end()); }
  const_iterator end() const { return const_iterator(items_.end(), items_.end()); }

 private:
  int slotOf(const QString& key) const {
    if (key.isEmpty()) return -1;
    return index_.value(key.toCaseFolded(), -1);
  }
  void erase(int slot) {
    Entry& e = items_[static_cast<std::size_t>(slot)];
    if (!e.key.isEmpty()) index_.remove(e.key.toCaseFolded());
    e.value.reset();
    --live_;
    // Reclaim the places once they are as many as the items left.
    if (static_cast<int>(items_.size()) - live_ > std::max(16, live_)) compact();
  }
  // Closes the gaps removals left, keeping the order.
  void compact() const {
    if (static_cast<int>(items_.size()) == live_) return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (!items_[i].value) continue;
      if (out != i) items_[out] = std::move(items_[i]);
      if (!items_[out].key.isEmpty()) index_.insert(items_[out].key.toCaseFolded(), static_cast<int>(out));
      ++out;
    }
    items_.resize(out);
  }

  mutable std::vector<Entry> items_;
  mutable QHash<QString, int> index_;  // case-folded key -> place in items_
  int live_ = 0;
};

}  // namespace platform
