#include "platform/process_state.h"

#include <map>

namespace platform::state {

namespace {

struct Item {
  QString name;
  Kind kind;
  std::function<bool()> isSet;
  std::function<void()> reset;
};

// A function-local table, so that registrations made during static
// initialisation of any translation unit find it constructed.
std::map<int, Item>& Items() {
  static std::map<int, Item> items;
  return items;
}
int g_nextId = 1;

}  // namespace

Registration::Registration(const char* name, Kind kind, std::function<bool()> isSet, std::function<void()> reset)
    : id_(g_nextId++) {
  Items().emplace(id_, Item{QString::fromUtf8(name), kind, std::move(isSet), std::move(reset)});
}

Registration::~Registration() { Items().erase(id_); }

QStringList Leftovers() {
  QStringList names;
  for (const auto& [id, item] : Items())
    if (item.kind == Kind::MustEnd && item.isSet()) names << item.name;
  return names;
}

void ResetAll() {
  // A reset may release objects whose destructors touch other registered
  // state; walk a copy of the ids so the table may change meanwhile.
  std::vector<int> ids;
  for (const auto& [id, item] : Items()) ids.push_back(id);
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    auto found = Items().find(*it);
    if (found == Items().end()) continue;
    if (found->second.isSet()) {
      auto reset = found->second.reset;  // the item may unregister itself
      reset();
    }
  }
}

QStringList Registered() {
  QStringList names;
  for (const auto& [id, item] : Items()) names << item.name;
  return names;
}

}  // namespace platform::state
