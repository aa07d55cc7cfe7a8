// Statement parsers of a resource script; they fill a Compilation.
#pragma once

#include <string>
#include <vector>

#include "compilation.h"

namespace os2rc {

class ScriptParser {
 public:
  ScriptParser(const std::vector<Token>& tokens, Compilation& out)
      : in_(tokens), out_(out), defines_(out.defines()) {}

  void ParseAll();

 private:
  // Shared pieces (parser.cpp).
  int64_t Number();
  int64_t NumberIn(int64_t lo, int64_t hi, const char* what);
  uint32_t ResourceId(const char* statement);
  void SkipLoadOptions();
  void Begin(const char* statement);
  bool AtEnd();  // consumes END / '}' when it is next
  void Comma();
  bool TakeComma() { return in_.TakePunct(","); }
  TextValue Text(bool allowRef);
  bool StartsText() const;
  uint32_t Flags(uint32_t base);  // "A | B | NOT C" applied to base
  uint32_t Constant(const std::string& name, const Token& at, const char* needer);
  std::string ClassName(const std::string& define, const Token& at, const char* needer);
  // Comma-separated numbers (16-bit, 32-bit with an L suffix or when wide) and strings.
  std::vector<unsigned char> DataList(bool stringNul, bool wide);
  [[noreturn]] void Fail(const Token& at, const std::string& message);

  // Resource kinds.
  void StringTable(uint32_t type);
  void AccelTable();
  void HelpTable();
  void HelpSubTable();
  void RcData();
  void FileResource(uint32_t type, const char* statement);
  void DlgTemplate();                        // dialog.cpp
  ControlNode Window(const Token& keyword);  // DIALOG / FRAME / CONTROL / WINDOW
  ControlNode Control(const Token& keyword);
  void ControlExtras(ControlNode& node);  // PRESPARAMS, CTLDATA, children
  void Menu();                            // menu.cpp
  std::vector<MenuNode> MenuItems();

  // Counts open BEGIN blocks of controls and submenus (see kMaxNesting).
  class Nesting {
   public:
    Nesting(ScriptParser& p, const Token& at);
    ~Nesting() { --p_.nesting_; }

   private:
    ScriptParser& p_;
  };

  TokenStream in_;
  Compilation& out_;
  Defines& defines_;
  int nesting_ = 0;
};

}  // namespace os2rc
