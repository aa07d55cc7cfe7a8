// Stands in for the combo boxes of the search dialog: one sorted list per box
// id, reached through the history list functions.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "settings/settings_window.h"

namespace fakelist {

inline std::map<ULONG, std::vector<std::string>>& Lists() {
  static std::map<ULONG, std::vector<std::string>> lists;
  return lists;
}

inline LONG Search(LHANDLE, ULONG id, PCSZ text) {
  auto& items = Lists()[id];
  auto it = std::find(items.begin(), items.end(), text);
  return it == items.end() ? -1 : static_cast<LONG>(it - items.begin());
}

inline void Delete(LHANDLE, ULONG id, LONG index) {
  auto& items = Lists()[id];
  items.erase(items.begin() + index);
}

inline LONG InsertSorted(LHANDLE, ULONG id, PCSZ text) {
  auto& items = Lists()[id];
  auto it = std::upper_bound(items.begin(), items.end(), std::string(text));
  return static_cast<LONG>(items.insert(it, text) - items.begin());
}

inline void Install() {
  Lists().clear();
  HistoryList = {Search, Delete, InsertSorted};
}

}  // namespace fakelist
