// IsNoTextEntry: the no-text entry's words of all languages, read once from
// the modules, since a language switch leaves the old words in the entry.
#include "settings/no_text_entry.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "settings/lang_state.h"
#include "settings/settings_store.h"

namespace {

constexpr ULONG kStrNoTextEntry = 1112;
constexpr LONG kEntrySize = 64;

const std::vector<std::string>& NoTextWords() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> found{kNoTextEntry};
    for (PCSZ code : {"EN", "NL", "FR", "DE", "IT", "ES", "SV"}) {
      CHAR name[kLangFileNameSize];
      std::snprintf(name, sizeof name, "Dvxfnd%s", code);
      HMODULE hmod = 0;
      if (DosLoadModule(nullptr, 0, name, &hmod) != NO_ERROR) continue;
      CHAR text[kEntrySize] = "";
      if (WinLoadString(hab, hmod, kStrNoTextEntry, sizeof text, text) > 0)
        found.emplace_back(text);
      DosFreeModule(hmod);
    }
    return found;
  }();
  return words;
}

}  // namespace

BOOL IsNoTextEntry(PCSZ text) {
  if (text == nullptr || text[0] != ' ') return FALSE;  // every language's begins with a blank
  // The module in use first: it may come from a place the others do not.
  CHAR current[kEntrySize] = "";
  if (langhmod != 0 && WinLoadString(hab, langhmod, kStrNoTextEntry, sizeof current, current) > 0 &&
      std::strcmp(text, current) == 0)
    return TRUE;
  for (const std::string& word : NoTextWords())
    if (word == text) return TRUE;
  return FALSE;
}
