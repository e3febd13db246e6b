#pragma once
// An ordered collection of items with optional text keys, in place of the
// original's Collection object: items keep the order they were added in, keys
// are matched without regard to case, and a missing key or index raises
// error 5 (as the original did), which callers turn into "not present".
#include "platform/error.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace platform {

template <typename T>
class KeyedCollection {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }

  // Adds an item at the end; a key already present raises error 457.
  void Add(T item, const QString& key = QString()) {
    if (!key.isEmpty() && indexOf(key) >= 0)
      Raise(err::KeyAlreadyInCollection, "This key is already associated with an element of this collection");
    items_.push_back(Entry{key, std::move(item)});
    if (!key.isEmpty() && !dirty_) index_.insert(key.toCaseFolded(), Count() - 1);
  }

  bool Contains(const QString& key) const { return indexOf(key) >= 0; }

  // Item by key; raises error 5 when the key is missing.
  T& Item(const QString& key) {
    int i = indexOf(key);
    if (i < 0) Raise(err::InvalidProcedureCall, "Invalid procedure call or argument");
    return items_[static_cast<std::size_t>(i)].value;
  }
  const T& Item(const QString& key) const { return const_cast<KeyedCollection*>(this)->Item(key); }

  // Item by zero-based position; raises error 9 when out of range.
  T& At(int index) {
    if (index < 0 || index >= Count()) Raise(err::SubscriptOutOfRange, "Subscript out of range");
    return items_[static_cast<std::size_t>(index)].value;
  }
  const T& At(int index) const { return const_cast<KeyedCollection*>(this)->At(index); }
  const QString& KeyAt(int index) const {
    if (index < 0 || index >= Count()) Raise(err::SubscriptOutOfRange, "Subscript out of range");
    return items_[static_cast<std::size_t>(index)].key;
  }

  std::optional<T> Find(const QString& key) const {
    int i = indexOf(key);
    if (i < 0) return std::nullopt;
    return items_[static_cast<std::size_t>(i)].value;
  }

  // Removes by key; raises error 5 when the key is missing.
  void Remove(const QString& key) {
    int i = indexOf(key);
    if (i < 0) Raise(err::InvalidProcedureCall, "Invalid procedure call or argument");
    items_.erase(items_.begin() + i);
    dirty_ = true;
  }
  void RemoveAt(int index) {
    if (index < 0 || index >= Count()) Raise(err::SubscriptOutOfRange, "Subscript out of range");
    items_.erase(items_.begin() + index);
    dirty_ = true;
  }
  void Clear() {
    items_.clear();
    index_.clear();
    dirty_ = false;
  }

  int indexOf(const QString& key) const {
    if (key.isEmpty()) return -1;
    if (dirty_) {
      index_.clear();
      for (std::size_t i = 0; i < items_.size(); ++i)
        if (!items_[i].key.isEmpty()) index_.insert(items_[i].key.toCaseFolded(), static_cast<int>(i));
      dirty_ = false;
    }
    return index_.value(key.toCaseFolded(), -1);
  }

  // Range-for over the items in order.
  struct Entry {
    QString key;
    T value;
  };
  class iterator {
   public:
    using It = typename std::vector<Entry>::iterator;
    explicit iterator(It it) : it_(it) {}
    T& operator*() const { return it_->value; }
    iterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator!=(const iterator& o) const { return it_ != o.it_; }

   private:
    It it_;
  };
  class const_iterator {
   public:
    using It = typename std::vector<Entry>::const_iterator;
    explicit const_iterator(It it) : it_(it) {}
    const T& operator*() const { return it_->value; }
    const_iterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator!=(const const_iterator& o) const { return it_ != o.it_; }

   private:
    It it_;
  };
  iterator begin() { return iterator(items_.begin()); }
  iterator end() { return iterator(items_.end()); }
  const_iterator begin() const { return const_iterator(items_.begin()); }
  const_iterator end() const { return const_iterator(items_.end()); }

 private:
  std::vector<Entry> items_;
  mutable QHash<QString, int> index_;  // case-folded key -> position
  mutable bool dirty_ = false;
};

}  // namespace platform
