// MENU, SUBMENU and MENUITEM.
#include <os2dos.h>

#include "parser.h"

namespace os2rc {

void ScriptParser::Menu() {
  uint32_t id = ResourceId("MENU");
  Token start = in_.Peek();
  SkipLoadOptions();
  Begin("MENU");
  std::vector<MenuNode> items = MenuItems();
  out_.Claim(RT_MENU, id, start.pos);
  out_.AddMenu(id, std::move(items));
}

// MENUITEM text, id [, style [, attribute]] | MENUITEM SEPARATOR
// SUBMENU text, id [, style [, attribute]] BEGIN ... END
// A given style adds to MIS_TEXT (and MIS_SUBMENU); NOT clears bits.
std::vector<MenuNode> ScriptParser::MenuItems() {
  std::vector<MenuNode> items;
  while (!AtEnd()) {
    Token keyword = in_.Next();
    bool submenu = keyword.IsIdent("SUBMENU");
    if (!submenu && !keyword.IsIdent("MENUITEM"))
      Fail(keyword, "MENUITEM or SUBMENU expected, found '" + keyword.text + "'");
    MenuNode item;
    if (!submenu && in_.TakeIdent("SEPARATOR")) {
      item.style = uint16_t(Constant("MIS_SEPARATOR", keyword, "MENUITEM SEPARATOR"));
      items.push_back(std::move(item));
      continue;
    }
    item.text = Text(true);
    Comma();
    item.id = int16_t(NumberIn(-32768, 65535, "menu item id"));
    uint32_t base = Constant("MIS_TEXT", keyword, keyword.text.c_str());
    if (submenu) base |= Constant("MIS_SUBMENU", keyword, "SUBMENU");
    item.style = uint16_t(base);
    if (TakeComma()) {
      // An empty style field ("id, , MIA_CHECKED") keeps the default style.
      if (!in_.Peek().IsPunct(",")) item.style = uint16_t(Flags(base));
      if (TakeComma()) item.attribute = uint16_t(Flags(0));
    }
    if (submenu) {
      Nesting nesting(*this, keyword);
      Begin("SUBMENU");
      item.submenu = MenuItems();
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace os2rc
