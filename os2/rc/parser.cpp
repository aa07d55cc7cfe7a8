/*
 * Turns the tokens of a resource script into resources held by a Compilation. ParseAll reads a
 * statement keyword and hands over to the method for that kind, which consumes the rest of the
 * statement before control returns. They all advance the same stream in_, so each helper has to
 * leave it just behind what it read. Tables are assembled in a Writer in the layout given in
 * resimage.h and stored with Claim followed by AddData, while strings go out one by one through
 * AddText. The first error is thrown as a CompileError, and nothing here catches it.
 */
#include "parser.h"

#include <os2dos.h>

namespace os2rc {
namespace {

const char* const kLoadOptions[] = {"PRELOAD",     "LOADONCALL", "MOVEABLE", "FIXED",
                                    "DISCARDABLE", "PURE",       "IMPURE",   "SEGALIGN"};

std::string Describe(const Token& t) {
  switch (t.kind) {
    case TokenKind::End:
      return "end of input";
    case TokenKind::String:
      return "string \"" + t.text + "\"";
    default:
      return "'" + t.text + "'";
  }
}

// Decodes the first UTF-8 character of s; 0 when s is not one well-formed character.
uint32_t SingleCharacter(const std::string& s) {
  if (s.empty()) return 0;
  unsigned char c = s[0];
  // The lead byte gives the length: 110xxxxx starts two bytes, 1110xxxx three and 11110xxx four. A
  // stray continuation byte gets 0 and is refused below.
  size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || s.size() != len) return 0;
  // The mask keeps the payload bits of the lead byte. For the bytes C3 A9, C3 & 1F is 3, and 3 <<
  // 6 | 29 gives E9.
  uint32_t cp = len == 1 ? c : c & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (static_cast<unsigned char>(s[i]) & 0x3F);
  }
  return cp;
}

}  // namespace

ScriptParser::Nesting::Nesting(ScriptParser& p, const Token& at) : p_(p) {
  if (++p_.nesting_ > resimage::kMaxNesting) {
    // Undone by hand, because the destructor does not run for an object whose constructor throws.
    --p_.nesting_;
    p_.Fail(at, "nested more than " + std::to_string(resimage::kMaxNesting) + " levels deep");
  }
}

void ScriptParser::Fail(const Token& at, const std::string& message) {
  throw CompileError(at.pos, message);
}

int64_t ScriptParser::Number() { return Evaluate(in_, defines_).v; }

int64_t ScriptParser::NumberIn(int64_t lo, int64_t hi, const char* what) {
  // Copied before Number moves the stream on, so that a range error points at the start of the
  // expression.
  Token at = in_.Peek();
  int64_t v = Number();
  if (v < lo || v > hi)
    Fail(at, std::string(what) + " " + std::to_string(v) + " out of range " + std::to_string(lo) +
                 ".." + std::to_string(hi));
  return v;
}

uint32_t ScriptParser::ResourceId(const char* statement) {
  if (in_.Peek().kind == TokenKind::End) Fail(in_.Peek(), std::string(statement) + " needs an id");
  return uint32_t(NumberIn(0, 65535, "resource id"));
}

void ScriptParser::SkipLoadOptions() {
  while (in_.Peek().kind == TokenKind::Ident) {
    bool skipped = false;
    // The || stops taking after the first match, so each pass consumes one option; the outer loop
    // accepts several in any order.
    for (const char* opt : kLoadOptions) skipped = skipped || in_.TakeIdent(opt);
    if (!skipped) return;
  }
}

void ScriptParser::Begin(const char* statement) {
  if (in_.TakeIdent("BEGIN") || in_.TakePunct("{")) return;
  Fail(in_.Peek(),
       std::string("BEGIN expected after ") + statement + ", found " + Describe(in_.Peek()));
}

bool ScriptParser::AtEnd() {
  if (in_.TakeIdent("END") || in_.TakePunct("}")) return true;
  // Failing here ends the callers' while (!AtEnd()) loops when a block is never closed. Since END
  // is consumed on success, a block must not be asked about again after true.
  if (in_.Peek().kind == TokenKind::End) Fail(in_.Peek(), "END missing at end of input");
  return false;
}

void ScriptParser::Comma() {
  if (!TakeComma()) Fail(in_.Peek(), "',' expected, found " + Describe(in_.Peek()));
}

bool ScriptParser::StartsText() const {
  const Token& t = in_.Peek();
  if (t.kind == TokenKind::String || t.IsIdent("STRINGID")) return true;
  std::string ignored;
  return t.kind == TokenKind::Ident && defines_.Text(t.text, ignored);
}

TextValue ScriptParser::Text(bool allowRef) {
  TextValue v;
  const Token& t = in_.Peek();
  v.pos = t.pos;
  if (t.kind == TokenKind::String) {
    while (in_.Peek().kind == TokenKind::String) v.literal += in_.Next().text;
    return v;
  }
  if (t.IsIdent("STRINGID")) {
    if (!allowRef) Fail(t, "STRINGID cannot be used here");
    in_.Next();
    in_.ExpectPunct("(");
    // A reference records just the id; the literal stays empty.
    v.isRef = true;
    v.stringId = uint32_t(NumberIn(0, 65535, "string id"));
    in_.ExpectPunct(")");
    return v;
  }
  if (t.kind == TokenKind::Ident && defines_.Text(t.text, v.literal)) {
    in_.Next();
    return v;
  }
  Fail(t, "text expected, found " + Describe(t));
}

uint32_t ScriptParser::Flags(uint32_t base) {
  uint32_t set = 0, clear = 0;
  do {
    if (in_.TakeIdent("NOT")) {
      clear |= uint32_t(EvaluateFlagTerm(in_, defines_).v);
    } else {
      set |= uint32_t(EvaluateFlagTerm(in_, defines_).v);
    }
  } while (in_.TakePunct("|"));
  // NOT wins wherever it stands in the list. With base 3, "8 | NOT 1" gives (3 | 8) & ~1, which is
  // 10.
  return (base | set) & ~clear;
}

uint32_t ScriptParser::Constant(const std::string& name, const Token& at, const char* needer) {
  // The value comes from the script's own defines, so the script must include the header. Testing
  // first lets the message name the statement that needs it.
  if (defines_.Find(name) == nullptr)
    Fail(at, std::string(needer) + " needs " + name + " (include the window constants header)");
  return uint32_t(defines_.Number(name, at.pos));
}

std::string ScriptParser::ClassName(const std::string& define, const Token& at,
                                    const char* needer) {
  std::string text;
  // A define holding text is the class name itself; a numeric one becomes '#' and its decimal
  // value, so 3 gives "#3".
  if (defines_.Text(define, text)) return text;
  return "#" + std::to_string(Constant(define, at, needer));
}

std::vector<unsigned char> ScriptParser::DataList(bool stringNul, bool wide) {
  resimage::Writer w;
  // The first value is read without a test for END, so a caller that allows an empty list checks
  // for it beforehand, as RcData does.
  do {
    if (in_.Peek().kind == TokenKind::String) {
      std::string s;
      while (in_.Peek().kind == TokenKind::String) s += in_.Next().text;
      w.Bytes(s.data(), s.size());
      if (stringNul) w.U8(0);
      // In a do loop this jumps to the condition, so the comma after a string is still taken.
      continue;
    }
    Value v = Evaluate(in_, defines_);
    if (v.isLong || wide) {
      w.U32(uint32_t(v.v));
    } else {
      w.U16(uint16_t(v.v));
    }
  } while (TakeComma());
  return std::move(w.bytes());
}

void ScriptParser::ParseAll() {
  while (in_.Peek().kind != TokenKind::End) {
    // A copy, because t.text is still used after the stream has moved on, for instance as the
    // statement name inside FileResource.
    Token t = in_.Next();
    if (t.kind != TokenKind::Ident) Fail(t, "resource statement expected, found " + Describe(t));
    if (t.text == "STRINGTABLE") {
      StringTable(RT_STRING);
    } else if (t.text == "MESSAGETABLE") {
      StringTable(RT_MESSAGE);
    } else if (t.text == "DLGTEMPLATE") {
      DlgTemplate();
    } else if (t.text == "MENU") {
      Menu();
    } else if (t.text == "ACCELTABLE") {
      AccelTable();
    } else if (t.text == "BITMAP") {
      FileResource(RT_BITMAP, "BITMAP");
    } else if (t.text == "POINTER" || t.text == "ICON") {
      FileResource(RT_POINTER, t.text.c_str());
    } else if (t.text == "RCDATA") {
      RcData();
    } else if (t.text == "HELPTABLE") {
      HelpTable();
    } else if (t.text == "HELPSUBTABLE") {
      HelpSubTable();
    } else if (t.text == "CODEPAGE") {
      Number();  // texts are UTF-8 whatever the script declares
    } else {
      Fail(t, "unknown statement '" + t.text + "'");
    }
  }
}

// The table has no id of its own: each text is added under its type and its own id. The comma
// before a text may be left out, and STRINGID is refused there.
void ScriptParser::StringTable(uint32_t type) {
  const char* statement = type == RT_STRING ? "STRINGTABLE" : "MESSAGETABLE";
  SkipLoadOptions();
  Begin(statement);
  while (!AtEnd()) {
    Token at = in_.Peek();
    uint32_t id = uint32_t(NumberIn(0, 65535, "string id"));
    TakeComma();
    TextValue text = Text(false);
    out_.AddText(type, id, std::move(text.literal), at.pos);
  }
}

void ScriptParser::AccelTable() {
  uint32_t id = ResourceId("ACCELTABLE");
  Token start = in_.Peek();
  SkipLoadOptions();
  Begin("ACCELTABLE");
  // Collected apart, because the count must be written ahead of the entries and is known only at
  // END.
  resimage::Writer entries;
  uint16_t count = 0;
  while (!AtEnd()) {
    Token at = in_.Peek();
    uint32_t key = 0;
    bool charKey = at.kind == TokenKind::String;
    if (charKey) {
      in_.Next();
      key = SingleCharacter(at.text);
      // SingleCharacter gives 0 for an empty, malformed or longer text. The upper limit is that of
      // the 16-bit key field, so characters beyond U+FFFF are refused.
      if (key == 0 || key > 0xFFFF) Fail(at, "an accelerator key text holds one character");
    } else {
      key = uint32_t(NumberIn(0, 65535, "key"));
    }
    Comma();
    uint16_t cmd = uint16_t(NumberIn(0, 65535, "command"));
    uint32_t fs = 0;
    bool typeGiven = false;
    while (TakeComma()) {
      Token opt = in_.Next();
      static const char* const kOptions[] = {"CHAR", "VIRTUALKEY", "SCANCODE",   "SHIFT", "CONTROL",
                                             "ALT",  "LONEKEY",    "SYSCOMMAND", "HELP"};
      bool known = false;
      for (const char* o : kOptions) known = known || opt.IsIdent(o);
      if (!known) Fail(opt, "accelerator option expected, found " + Describe(opt));
      typeGiven =
          typeGiven || opt.text == "CHAR" || opt.text == "VIRTUALKEY" || opt.text == "SCANCODE";
      // The option's name leads to its constant: VIRTUALKEY looks up AF_VIRTUALKEY in the script's
      // defines.
      fs |= Constant("AF_" + opt.text, opt, "ACCELTABLE");
    }
    // A quoted key without a stated kind counts as a character; a numeric key gets no such
    // default.
    if (charKey && !typeGiven) fs |= Constant("AF_CHAR", at, "ACCELTABLE");
    entries.U16(uint16_t(fs));
    entries.U16(uint16_t(key));
    entries.U16(cmd);
    // The 16-bit count wraps to 0 at entry 65536, the first one it cannot hold.
    if (++count == 0) Fail(at, "too many accelerators");
  }
  resimage::Writer w;
  w.U16(count);
  w.Bytes(entries.bytes().data(), entries.bytes().size());
  out_.Claim(RT_ACCELTABLE, id, start.pos);
  out_.AddData(RT_ACCELTABLE, id, std::move(w.bytes()));
}

void ScriptParser::HelpTable() {
  uint32_t id = ResourceId("HELPTABLE");
  Token start = in_.Peek();
  SkipLoadOptions();
  Begin("HELPTABLE");
  resimage::Writer items;
  uint16_t count = 0;
  while (!AtEnd()) {
    Token at = in_.Next();
    if (!at.IsIdent("HELPITEM")) Fail(at, "HELPITEM expected, found " + Describe(at));
    // An item is three 16-bit values with commas only between them, so each adds six bytes after
    // the count.
    for (int i = 0; i < 3; ++i) {
      if (i > 0) Comma();
      items.U16(uint16_t(NumberIn(0, 65535, "help table value")));
    }
    ++count;
  }
  resimage::Writer w;
  w.U16(count);
  w.Bytes(items.bytes().data(), items.bytes().size());
  out_.Claim(RT_HELPTABLE, id, start.pos);
  out_.AddData(RT_HELPTABLE, id, std::move(w.bytes()));
}

void ScriptParser::HelpSubTable() {
  uint32_t id = ResourceId("HELPSUBTABLE");
  Token start = in_.Peek();
  SkipLoadOptions();
  uint16_t itemSize = 2;
  if (in_.TakeIdent("SUBITEMSIZE")) itemSize = uint16_t(NumberIn(2, 255, "SUBITEMSIZE"));
  Begin("HELPSUBTABLE");
  resimage::Writer items;
  uint16_t count = 0;
  while (!AtEnd()) {
    Token at = in_.Next();
    if (!at.IsIdent("HELPSUBITEM")) Fail(at, "HELPSUBITEM expected, found " + Describe(at));
    int words = 0;
    do {
      items.U16(uint16_t(NumberIn(0, 65535, "help subtable value")));
      ++words;
    } while (TakeComma());
    // The image stores the item size once, so a reader can find the items only if they all have
    // that length. With SUBITEMSIZE 3, two items take 4 bytes of header and 12 of values.
    if (words != itemSize)
      Fail(at, "HELPSUBITEM has " + std::to_string(words) + " values, SUBITEMSIZE is " +
                   std::to_string(itemSize));
    ++count;
  }
  resimage::Writer w;
  w.U16(itemSize);
  w.U16(count);
  w.Bytes(items.bytes().data(), items.bytes().size());
  out_.Claim(RT_HELPSUBTABLE, id, start.pos);
  out_.AddData(RT_HELPSUBTABLE, id, std::move(w.bytes()));
}

void ScriptParser::RcData() {
  uint32_t id = ResourceId("RCDATA");
  Token start = in_.Peek();
  SkipLoadOptions();
  Begin("RCDATA");
  std::vector<unsigned char> data;
  if (!AtEnd()) {
    // Strings get no NUL here: "abc", 1 becomes 61 62 63 01 00.
    data = DataList(false, false);
    if (!AtEnd()) Fail(in_.Peek(), "',' or END expected, found " + Describe(in_.Peek()));
  }
  out_.Claim(RT_RCDATA, id, start.pos);
  out_.AddData(RT_RCDATA, id, std::move(data));
}

void ScriptParser::FileResource(uint32_t type, const char* statement) {
  uint32_t id = ResourceId(statement);
  Token start = in_.Peek();
  SkipLoadOptions();
  Token file = in_.Next();
  if (file.kind != TokenKind::String)
    Fail(file, std::string(statement) + " needs a quoted file name, found " + Describe(file));
  // Reading through the preprocessor applies the #include search rules and puts the file on the
  // dependency list.
  std::vector<unsigned char> bytes = out_.preprocessor().ReadDataFile(file.text, file.pos);
  // Either check returns an empty string when it has no complaint. It runs before Claim, so a
  // refused file adds no resource.
  std::string problem = type == RT_BITMAP ? CheckBitmapFile(bytes) : CheckPointerFile(bytes);
  if (!problem.empty()) Fail(file, "'" + file.text + "': " + problem);
  out_.Claim(type, id, start.pos);
  out_.AddData(type, id, std::move(bytes));
}

}  // namespace os2rc
