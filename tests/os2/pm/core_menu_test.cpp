// Menus without a toolkit: items from a template, attribute and text
// changes that search submenus, deletion, and a conditional cascade's
// default item.
#include <menu.h>
#include <templates.h>

#include "pm_fixture.h"

namespace {

// The cascade is copied into items, so its submenu has to be filled before the push_back. Ids 1,
// 2, 0 (separator) and 5 are on the top level at positions 0 to 3; ids 3 and 4 exist only in the
// submenu. The counts and positions in the tests rest on this layout.
std::vector<os2res::MenuItem> Template() {
  std::vector<os2res::MenuItem> items;
  items.push_back({"~Open", 1, MIS_TEXT, 0, {}});
  os2res::MenuItem cascade{"~Send to", 2, MIS_TEXT | MIS_SUBMENU, 0, {}};
  cascade.submenu.push_back({"~Editor", 3, MIS_TEXT, 0, {}});
  cascade.submenu.push_back({"~Viewer", 4, MIS_TEXT, MIA_DISABLED, {}});
  items.push_back(cascade);
  items.push_back({"", 0, MIS_SEPARATOR, 0, {}});
  items.push_back({"~Case", 5, MIS_TEXT, MIA_CHECKED, {}});
  return items;
}

class MenuTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    auto items = Template();
    // items is a local, so the pointer given here is valid only until SetUp returns.
    menu = WinCreateWindow(HWND_OBJECT, WC_MENU, nullptr, 0, 0, 0, 0, 0, 0, HWND_TOP, 7, &items,
                           nullptr);
    ASSERT_NE(menu, 0u);
  }
  void TearDown() override {
    // A test may have destroyed the menu itself. The rest must go before PmTest::TearDown takes
    // the queue and anchor block away.
    if (WinIsWindow(hab, menu)) WinDestroyWindow(menu);
    PmTest::TearDown();
  }
  // Asks for item 2 on the top level only. mi starts zeroed, so a query that fills nothing in
  // yields handle 0.
  HWND Submenu() {
    MENUITEM mi{};
    EXPECT_TRUE(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(2, FALSE), &mi));
    return mi.hwndSubMenu;
  }
  HWND menu = 0;
};

TEST_F(MenuTest, AttributesAndTextsReachSubmenuItems) {
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, 0, 0)), 4);
  ASSERT_NE(Submenu(), 0u);
  struct Case {
    USHORT id;
    bool searchSubmenus;
    // Item 5 is on the top level, so it needs no search; item 3 is found only when the search flag
    // is set, and 99 exists nowhere.
    bool found;
  } cases[] = {{5, false, true}, {3, false, false}, {3, true, true}, {99, true, false}};
  for (const auto& c : cases) {
    // The first MIA_DISABLED is the mask of bits to change, the second their new value.
    BOOL set = LONGFROMMR(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(c.id, c.searchSubmenus),
                                     MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED)));
    EXPECT_EQ(set != 0, c.found) << c.id;
    if (c.found) {
      EXPECT_FALSE(WinIsMenuItemEnabled(menu, c.id)) << c.id;
    }
  }
  // The check mark from the template survives because the mask above covered MIA_DISABLED alone.
  EXPECT_TRUE(WinIsMenuItemChecked(menu, 5));
  WinCheckMenuItem(menu, 5, FALSE);
  EXPECT_FALSE(WinIsMenuItemChecked(menu, 5));
  WinEnableMenuItem(menu, 4, TRUE);
  EXPECT_TRUE(WinIsMenuItemEnabled(menu, 4));

  // Texts are found in submenus without asking.
  EXPECT_TRUE(WinSetMenuItemText(menu, 3, "~Notepad"));
  char text[8];
  // "~Notepad" needs 9 bytes with its terminator. The buffer of 8 holds 7 characters and the
  // terminator, and the terminator is not counted in the result.
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(3, sizeof text), text)),
            7);
  EXPECT_STREQ(text, "~Notepa");  // cut to the buffer
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(3), 0)), 5);
  // Item 3 is not on the top level and no search is asked for. The cast makes the unsigned half of
  // the result signed, so that it can equal the negative MIT_NONE.
  EXPECT_EQ(static_cast<SHORT>(
                SHORT1FROMMR(WinSendMsg(menu, MM_ITEMPOSITIONFROMID, MPFROM2SHORT(3, FALSE), 0))),
            MIT_NONE);
}

TEST_F(MenuTest, DeletingAnItemWithASubmenuDestroysTheSubmenu) {
  // The handle has to be fetched first: once item 2 is deleted, the menu can no longer be asked
  // for it.
  HWND sub = Submenu();
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_DELETEITEM, MPFROM2SHORT(2, FALSE), 0)), 3);
  EXPECT_FALSE(WinIsWindow(hab, sub));
  // Item 3 went with the submenu, so even a search finds nothing to delete and the count stays 3.
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_DELETEITEM, MPFROM2SHORT(3, TRUE), 0)), 3);
  // Destroying the menu takes its submenus along.
  auto items = Template();
  HWND other = WinCreateWindow(HWND_OBJECT, WC_MENU, nullptr, 0, 0, 0, 0, 0, 0, HWND_TOP, 8, &items,
                               nullptr);
  MENUITEM mi{};
  WinSendMsg(other, MM_QUERYITEM, MPFROM2SHORT(2, FALSE), &mi);
  WinDestroyWindow(other);
  EXPECT_FALSE(WinIsWindow(hab, mi.hwndSubMenu));
}

TEST_F(MenuTest, ConditionalCascadeKeepsItsDefaultItem) {
  HWND sub = Submenu();
  EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(sub, MM_QUERYDEFAULTITEMID, 0, 0))),
            MIT_NONE);
  // Mask and value are the same bit, so the other style bits keep their values.
  WinSetWindowBits(sub, QWL_STYLE, MS_CONDITIONALCASCADE, MS_CONDITIONALCASCADE);
  WinSendMsg(sub, MM_SETDEFAULTITEMID, MPFROMSHORT(3), 0);
  EXPECT_TRUE(WinQueryWindowULong(sub, QWL_STYLE) & MS_CONDITIONALCASCADE);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sub, MM_QUERYDEFAULTITEMID, 0, 0)), 3);
  EXPECT_EQ(pm::TopMenu(sub), menu);
}

}  // namespace
