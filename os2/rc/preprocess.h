// Reads a resource script and what it includes: #include, #define, #undef and
// conditionals. Script lines become tokens; in C headers (.h, .hpp) only the
// directives count, so a script can include the C headers that hold its ids.
#pragma once

#include <string>
#include <vector>

#include "expr.h"
#include "tokens.h"

namespace os2rc {

class Preprocessor {
 public:
  Preprocessor(std::vector<std::string> includeDirs, Defines& defines)
      : includeDirs_(std::move(includeDirs)), defines_(defines) {}

  // Appends the tokens of the script at path (and of the scripts it includes).
  void Run(const std::string& path, std::vector<Token>& tokens);

  // Every file read so far, for the build's dependency list.
  const std::vector<std::string>& Files() const { return files_; }

  // Reads a file that the script names (a bitmap, a pointer) by the same
  // search rules as #include, relative to the script at pos.
  std::vector<unsigned char> ReadDataFile(const std::string& name, const SourcePos& pos);

 private:
  void ProcessFile(const std::string& path, bool script, int depth, std::vector<Token>& out);
  std::string Resolve(const std::string& name, const std::string& fromFile, const SourcePos& pos);

  std::vector<std::string> includeDirs_;
  Defines& defines_;
  std::vector<std::string> files_;
};

}  // namespace os2rc
