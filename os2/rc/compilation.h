// One compilation: the scripts that make up one module, parsed into
// resources, with string references resolved when the image is built.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "expr.h"
#include "preprocess.h"
#include "resimage.h"
#include "tokens.h"

namespace os2rc {

// A text of a dialog or menu: given literally, or a reference to a string of
// the same module by id (written STRINGID(id) in the script).
struct TextValue {
  std::string literal;
  bool isRef = false;
  uint32_t stringId = 0;
  SourcePos pos;
};

struct ControlNode {
  std::string className;
  TextValue text;
  uint32_t style = 0;
  uint16_t id = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t frameFlags = 0;
  std::vector<std::pair<uint32_t, std::vector<unsigned char>>> presParams;
  std::vector<unsigned char> ctlData;
  std::vector<ControlNode> children;
};

struct MenuNode {
  TextValue text;
  int16_t id = 0;
  uint16_t style = 0;
  uint16_t attribute = 0;
  std::vector<MenuNode> submenu;
};

class Compilation {
 public:
  explicit Compilation(std::vector<std::string> includeDirs)
      : preprocessor_(std::move(includeDirs), defines_) {}

  // Reads and parses one script. Throws CompileError.
  void AddScript(const std::string& path);

  // Resolves string references and lays out the image. Throws CompileError.
  std::vector<unsigned char> BuildImage() const;

  // Every file that the compilation read (scripts, headers, data files).
  const std::vector<std::string>& Files() const { return preprocessor_.Files(); }

  // Used by the statement parsers.
  Defines& defines() { return defines_; }
  Preprocessor& preprocessor() { return preprocessor_; }
  void Claim(uint32_t type, uint32_t id, const SourcePos& pos);  // refuses duplicates
  void AddData(uint32_t type, uint32_t id, std::vector<unsigned char> data) {
    data_.push_back({type, id, std::move(data)});
  }
  void AddText(uint32_t type, uint32_t id, std::string text, const SourcePos& pos);
  void AddDialog(uint32_t id, ControlNode frame) { dialogs_.emplace_back(id, std::move(frame)); }
  void AddMenu(uint32_t id, std::vector<MenuNode> items) {
    menus_.emplace_back(id, std::move(items));
  }

 private:
  std::string Resolve(const TextValue& text) const;
  void EncodeControl(const ControlNode& c, resimage::Writer& w) const;
  void EncodeMenu(const std::vector<MenuNode>& items, resimage::Writer& w) const;

  Defines defines_;
  Preprocessor preprocessor_;
  std::map<std::pair<uint32_t, uint32_t>, SourcePos> claimed_;
  std::vector<resimage::Resource> data_;
  std::map<uint32_t, std::string> strings_;  // RT_STRING texts, for references
  std::vector<std::pair<uint32_t, ControlNode>> dialogs_;
  std::vector<std::pair<uint32_t, std::vector<MenuNode>>> menus_;
};

// Compiles scripts into one image. On failure returns false with the
// message ("file:line: message") in error.
bool CompileScripts(const std::vector<std::string>& scripts,
                    const std::vector<std::string>& includeDirs, std::vector<unsigned char>& image,
                    std::vector<std::string>* files, std::string& error);

// Writes a C++ source holding the image: for a module exported as the
// image symbol, for a program registered with the layer at start-up.
std::string EmitSource(const std::vector<unsigned char>& image, bool program,
                       const std::vector<std::string>& scripts);

// Checks a bitmap or pointer file's header; returns an empty string when it
// is acceptable, else what is wrong with it.
std::string CheckBitmapFile(const std::vector<unsigned char>& bytes);
std::string CheckPointerFile(const std::vector<unsigned char>& bytes);

}  // namespace os2rc
