// Environment path lists as search targets: "%NAME%[\pattern]" names a
// variable whose value is a ';'-separated list of directories, searched one
// after another.
#pragma once

#include <string>

struct EnvPathList {
  std::string value;  // the list
  size_t pos = 0;     // where the next entry begins
};

// Splits "%NAME%pattern" into the variable's value (LIBPATH: the CONFIG.SYS
// statement) and the pattern (one leading backslash dropped; "*" becomes
// "*.*"). false with a message in error when the text names no variable or
// CONFIG.SYS cannot be read for %LIBPATH%.
bool ExpandEnvPattern(const std::string& text, EnvPathList& list, std::string& filter,
                      std::string& error);
// The next entry that does not begin with '.', or false at the end.
bool NextListEntry(EnvPathList& list, std::string& entry);
// Moves the last component of a path into filter (OS2\SYSTEM: OS2 and SYSTEM).
void MoveLastComponent(std::string& path, std::string& filter);
