/*
 * Turns a pattern such as %NAME%\*.txt into a directory list and a file filter, then hands out the
 * directories one at a time. The list carries its own read position, so expanding again restarts
 * the walk.
 */
#include "envlist.h"

#include <os2.h>

#include "settings/lang_text.h"
#include "settings/path_lists.h"

bool ExpandEnvPattern(const std::string& text, EnvPathList& list, std::string& filter,
                      std::string& error) {
  filter.clear();
  list = EnvPathList{};
  size_t i = text.find_first_not_of('%');
  if (i == std::string::npos) {
    error = "the pattern names no environment variable";
    return false;
  }
  size_t end = text.find('%', i);
  std::string name = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
  if (end != std::string::npos) {
    // A further '%' ends the filter and the rest is dropped: %A%\x%y gives \x.
    size_t p = text.find_first_not_of('%', end);
    if (p != std::string::npos) {
      size_t q = text.find('%', p);
      filter = text.substr(p, q == std::string::npos ? std::string::npos : q - p);
    }
  }
  if (name == "LIBPATH") {
    // The same reading of CONFIG.SYS's LIBPATH statement as the name field's.
    CHAR libpath[kPathListSize] = "";
    if (GetLibPath(libpath) != 0) {
      error = GetMsgString(1130);
      return false;
    }
    list.value = libpath;
  } else {
    // An unset variable is no error here: the list stays empty and the first NextListEntry call
    // returns false.
    PCSZ value = nullptr;
    if (DosScanEnv(name.c_str(), &value) == NO_ERROR && value) list.value = value;
  }
  // The backslash goes first, so that \* also becomes *.*.
  if (!filter.empty() && filter[0] == '\\') filter.erase(0, 1);
  if (filter == "*") filter = "*.*";
  return true;
}

bool NextListEntry(EnvPathList& list, std::string& entry) {
  while (list.pos < list.value.size()) {
    size_t end = list.value.find(';', list.pos);
    if (end == std::string::npos) end = list.value.size();
    entry = list.value.substr(list.pos, end - list.pos);
    // After the last entry this lies one past the end: for A;B pos goes 0, 2, 4.
    list.pos = end + 1;
    if (!entry.empty() && entry[0] != '.') return true;
  }
  return false;
}

void MoveLastComponent(std::string& path, std::string& filter) {
  size_t at = path.rfind('\\');
  if (at == std::string::npos) {
    filter = path;
    path.clear();
  } else {
    filter = path.substr(at + 1);
    path.erase(at);
  }
}
