// DLGTEMPLATE, DIALOG, CONTROL and the keyword control statements.
#include <os2dos.h>

#include "parser.h"

namespace os2rc {
namespace {

// Parses dialog statements by recursive descent into a tree of ControlNode. DlgTemplate reads the
// template head and its single top window, then hands the finished tree to out_. Window reads the
// statements that spell out their own class or frame settings, while Control takes the class and
// default style of a keyword statement from a table. Both finish in ControlExtras, which reads the
// trailing data and a BEGIN block, calling Control again for each child.
enum class TextArg { None, Required, Optional, PointerId };

// A keyword statement: the window class define it maps to, the style names
// that it sets unless the script clears them with NOT, and its text argument.
struct ControlKind {
  const char* keyword;
  const char* classDefine;
  std::vector<const char*> defaultStyle;
  TextArg text;
};

// Built once, on the first call, and never changed after that, so the pointers that FindKind
// returns into it stay valid. Classes and styles are held as define names; Control turns them into
// values for each statement.
const std::vector<ControlKind>& Kinds() {
  static const std::vector<ControlKind> kinds = {
      {"PUSHBUTTON", "WC_BUTTON", {"BS_PUSHBUTTON", "WS_TABSTOP", "WS_VISIBLE"}, TextArg::Required},
      {"DEFPUSHBUTTON",
       "WC_BUTTON",
       {"BS_PUSHBUTTON", "BS_DEFAULT", "WS_TABSTOP", "WS_VISIBLE"},
       TextArg::Required},
      {"CHECKBOX", "WC_BUTTON", {"BS_CHECKBOX", "WS_TABSTOP", "WS_VISIBLE"}, TextArg::Required},
      {"AUTOCHECKBOX",
       "WC_BUTTON",
       {"BS_AUTOCHECKBOX", "WS_TABSTOP", "WS_VISIBLE"},
       TextArg::Required},
      {"RADIOBUTTON",
       "WC_BUTTON",
       {"BS_RADIOBUTTON", "WS_TABSTOP", "WS_VISIBLE"},
       TextArg::Required},
      {"AUTORADIOBUTTON",
       "WC_BUTTON",
       {"BS_AUTORADIOBUTTON", "WS_TABSTOP", "WS_VISIBLE"},
       TextArg::Required},
      {"LTEXT",
       "WC_STATIC",
       {"SS_TEXT", "DT_LEFT", "DT_TOP", "WS_GROUP", "WS_VISIBLE"},
       TextArg::Required},
      {"CTEXT",
       "WC_STATIC",
       {"SS_TEXT", "DT_CENTER", "DT_TOP", "WS_GROUP", "WS_VISIBLE"},
       TextArg::Required},
      {"RTEXT",
       "WC_STATIC",
       {"SS_TEXT", "DT_RIGHT", "DT_TOP", "WS_GROUP", "WS_VISIBLE"},
       TextArg::Required},
      {"GROUPBOX", "WC_STATIC", {"SS_GROUPBOX", "WS_GROUP", "WS_VISIBLE"}, TextArg::Required},
      {"ICON", "WC_STATIC", {"SS_ICON", "WS_GROUP", "WS_VISIBLE"}, TextArg::PointerId},
      {"ENTRYFIELD", "WC_ENTRYFIELD", {"ES_LEFT", "WS_TABSTOP", "WS_VISIBLE"}, TextArg::Optional},
      {"LISTBOX", "WC_LISTBOX", {"WS_TABSTOP", "WS_VISIBLE"}, TextArg::Optional},
      {"COMBOBOX", "WC_COMBOBOX", {"CBS_SIMPLE", "WS_TABSTOP", "WS_VISIBLE"}, TextArg::Optional},
      {"SPINBUTTON", "WC_SPINBUTTON", {"WS_TABSTOP", "WS_VISIBLE"}, TextArg::Optional},
      {"VALUESET", "WC_VALUESET", {"WS_TABSTOP", "WS_VISIBLE"}, TextArg::Optional},
      {"CONTAINER", "WC_CONTAINER", {"WS_TABSTOP", "WS_VISIBLE"}, TextArg::Optional},
      {"NOTEBOOK", "WC_NOTEBOOK", {"WS_TABSTOP", "WS_VISIBLE"}, TextArg::Optional},
  };
  return kinds;
}

// The match is exact and case-sensitive. Null means the word is no keyword statement, which
// Control reports as an error.
const ControlKind* FindKind(const std::string& keyword) {
  for (const ControlKind& k : Kinds())
    if (keyword == k.keyword) return &k;
  return nullptr;
}

}  // namespace

void ScriptParser::DlgTemplate() {
  uint32_t id = ResourceId("DLGTEMPLATE");
  // Copied before the code page and load options are read, so that the position given to Claim is
  // near the head of the statement and not at its end.
  Token start = in_.Peek();
  if (in_.Peek().kind == TokenKind::Number) in_.Next();  // code page: texts are UTF-8
  SkipLoadOptions();
  Begin("DLGTEMPLATE");
  Token keyword = in_.Next();
  // WINDOW is accepted here too, but Window then reads it like CONTROL, with a class and a style
  // required.
  if (!keyword.IsIdent("DIALOG") && !keyword.IsIdent("FRAME") && !keyword.IsIdent("WINDOW"))
    Fail(keyword, "DIALOG expected in DLGTEMPLATE, found '" + keyword.text + "'");
  ControlNode frame = Window(keyword);
  if (!AtEnd())
    Fail(in_.Peek(),
         "END expected after the DIALOG of DLGTEMPLATE, found '" + in_.Peek().text + "'");
  // Claim refuses a second dialog with this id, so it comes before AddDialog, which appends
  // without checking.
  out_.Claim(RT_DIALOG, id, start.pos);
  out_.AddDialog(id, std::move(frame));
}

// DIALOG/FRAME text, id, x, y, cx, cy [, style [, frame flags]]
// CONTROL/WINDOW text, id, x, y, cx, cy, class, style
// The style of these is given whole; a DIALOG without one gets a dialog border.
ControlNode ScriptParser::Window(const Token& keyword) {
  ControlNode node;
  bool isControl = keyword.text == "CONTROL" || keyword.text == "WINDOW";
  node.text = Text(true);
  Comma();
  // Signed and unsigned spellings share 16 bits: -1 and 65535 both store 0xFFFF.
  node.id = uint16_t(NumberIn(-32768, 65535, "window id"));
  int16_t* coords[] = {&node.x, &node.y, &node.cx, &node.cy};
  // Each pass takes the comma in front of its number, so after cy the cursor stands on whatever
  // follows, and the optional fields can test for their own comma.
  for (int16_t* c : coords) {
    Comma();
    *c = int16_t(NumberIn(-32768, 32767, "coordinate"));
  }
  if (isControl) {
    Comma();
    // The class is tried as a quoted name, then as a define that holds a string, and last as a
    // number. Only a successful Text call consumes the name here; otherwise the token is left for
    // NumberIn. A class number 3 is stored as "#3".
    Token cls = in_.Peek();
    if (cls.kind == TokenKind::String) {
      node.className = in_.Next().text;
    } else if (cls.kind == TokenKind::Ident && defines_.Text(cls.text, node.className)) {
      in_.Next();
    } else {
      node.className = "#" + std::to_string(uint32_t(NumberIn(0, 65535, "window class")));
    }
    Comma();
    node.style = Flags(0);
  } else {
    node.className = ClassName("WC_FRAME", keyword, keyword.text.c_str());
    // Frame flags can only follow a style, because their comma is looked for after the style has
    // been read. A FRAME with neither keeps style 0.
    if (TakeComma()) {
      node.style = Flags(0);
      if (TakeComma()) node.frameFlags = Flags(0);
    } else if (keyword.text == "DIALOG") {
      node.style =
          Constant("FS_DLGBORDER", keyword, "DIALOG") | Constant("WS_SAVEBITS", keyword, "DIALOG");
    }
  }
  ControlExtras(node);
  return node;
}

ControlNode ScriptParser::Control(const Token& keyword) {
  // These four carry no table entry, so they must branch off before FindKind, which would return
  // null for them.
  if (keyword.text == "CONTROL" || keyword.text == "WINDOW" || keyword.text == "FRAME" ||
      keyword.text == "DIALOG")
    return Window(keyword);
  const ControlKind* kind = FindKind(keyword.text);
  if (kind == nullptr) Fail(keyword, "control statement expected, found '" + keyword.text + "'");
  ControlNode node;
  node.className = ClassName(kind->classDefine, keyword, kind->keyword);
  uint32_t base = 0;
  // The defaults are ORed into one word first, because Flags needs the complete set as its
  // starting value for NOT to have something to clear.
  for (const char* name : kind->defaultStyle) base |= Constant(name, keyword, kind->keyword);
  switch (kind->text) {
    case TextArg::Required:
      node.text = Text(true);
      Comma();
      break;
    case TextArg::Optional:
      // Without a text the statement starts directly with the id, as in "LISTBOX 101, ...", so the
      // next token decides. The comma belongs to the text and is expected only when there is one.
      if (StartsText()) {
        node.text = Text(true);
        Comma();
      }
      break;
    case TextArg::PointerId:  // the static shows this pointer resource
      // The id travels as text: pointer 5 becomes the literal "#5", not a string reference.
      node.text.literal = "#" + std::to_string(NumberIn(0, 65535, "pointer id"));
      Comma();
      break;
    case TextArg::None:
      break;
  }
  node.id = uint16_t(NumberIn(-32768, 65535, "control id"));
  int16_t* coords[] = {&node.x, &node.y, &node.cx, &node.cy};
  for (int16_t* c : coords) {
    Comma();
    *c = int16_t(NumberIn(-32768, 32767, "coordinate"));
  }
  // A written style modifies the defaults instead of replacing them, unlike in Window, where Flags
  // starts from 0.
  node.style = TakeComma() ? Flags(base) : base;
  ControlExtras(node);
  return node;
}

void ScriptParser::ControlExtras(ControlNode& node) {
  // PRESPARAMS and CTLDATA may repeat and come in either order, but only ahead of BEGIN. Every
  // PRESPARAMS adds its own entry, while the bytes of several CTLDATA are joined into one block.
  while (true) {
    if (in_.TakeIdent("PRESPARAMS")) {
      uint32_t id = uint32_t(Number());
      Comma();
      // Numbers of a presentation parameter are 32-bit colours and sizes.
      node.presParams.emplace_back(id, DataList(true, true));
      continue;
    }
    if (in_.TakeIdent("CTLDATA")) {
      std::vector<unsigned char> data = DataList(false, false);
      node.ctlData.insert(node.ctlData.end(), data.begin(), data.end());
      continue;
    }
    break;
  }
  // The block is optional. Control leads back into this method, so children can have children; the
  // Nesting object lives until the last child of this block has been read.
  if (in_.Peek().IsIdent("BEGIN") || in_.Peek().IsPunct("{")) {
    Nesting nesting(*this, in_.Next());
    while (!AtEnd()) {
      Token keyword = in_.Next();
      if (keyword.kind != TokenKind::Ident)
        Fail(keyword, "control statement expected, found '" + keyword.text + "'");
      node.children.push_back(Control(keyword));
    }
  }
}

}  // namespace os2rc
