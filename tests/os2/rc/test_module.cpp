// A resource module compiled from a layout script and a string table, loaded
// with DosLoadModule and read through the loaders.
#include <os2.h>
#include <templates.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "os2/fixture.h"
#include "rcids.h"

namespace {

// Loads the RcTest module before each test and compares its strings, messages, dialogs, menus, key
// tables, help tables and raw data with literal expectations. SetUp leaves the handle in hmod, the
// test bodies pass it to the loaders, and TearDown frees it while the layer is still up. A lookup
// needs the right type as well as the right id. The last test frees the module itself and zeroes
// hmod, so that TearDown does not free it again.
class ResourceModule : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which is
    // why TearDown checks hmod first.
    ASSERT_EQ(DosLoadModule(nullptr, 0, "RcTest", &hmod), NO_ERROR);
  }
  void TearDown() override {
    if (hmod != 0) DosFreeModule(hmod);
    LayerFixture::TearDown();
  }
  // Zero means there is nothing to free. As a module handle it would select the program's own
  // resources, so it cannot stand for a loaded module.
  HMODULE hmod = 0;
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// vector, not an error, and shows up as a failed comparison.
std::vector<BYTE> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(ResourceModule, StringsAreCutToTheBufferAtCharacterBoundaries) {
  struct Case {
    ULONG id;
    // cchMax counts bytes including the NUL, and length counts bytes without it. "Größe:" has six
    // characters but 8 bytes, since ö and ß take two each, so it needs cchMax 9.
    LONG cchMax;
    LONG length;
    const char* text;
  } cases[] = {
      {STR_VERSION, 26, 3, "110"}, {STR_LABEL, 64, 8, "Größe:"},  // 8 bytes
      {STR_LABEL, 9, 8, "Größe:"},                                // exactly fits with its NUL
      {STR_LABEL, 8, 7, "Größe"},                                 // cut before ':'
      {STR_LABEL, 5, 4, "Grö"},                                   // 4 bytes end after ö
      {STR_LABEL, 4, 2, "Gr"},                                    // 3 bytes would split ö
      {STR_EURO, 3, 0, ""},  // the 3-byte € does not fit in 2
      {STR_EURO, 4, 3, "€"},       {STR_VERSION, 1, 0, ""},      {4242, 64, 0, ""},  // missing
      {MSG_FIRST, 64, 0, ""},  // a message is no string
  };
  for (const Case& c : cases) {
    char buf[64];
    // The fill makes a missing terminator visible: a lookup that finds nothing must still write a
    // NUL at the start, or the comparison with "" fails.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(WinLoadString(0, hmod, c.id, c.cchMax, buf), c.length) << c.id << "/" << c.cchMax;
    EXPECT_STREQ(buf, c.text) << c.id << "/" << c.cchMax;
  }
  // With a size of 0 there is no room even for the NUL, so the buffer must stay as it was.
  char untouched[4] = "abc";
  EXPECT_EQ(WinLoadString(0, hmod, STR_VERSION, 0, untouched), 0);
  EXPECT_STREQ(untouched, "abc");
}

TEST_F(ResourceModule, MessagesComeFromTheMessageTable) {
  char buf[64];
  EXPECT_EQ(WinLoadMessage(0, hmod, MSG_FIRST, sizeof buf, buf), 11);
  EXPECT_STREQ(buf, "Message one");
  // A size of 8 leaves 7 bytes for text, which is exactly "Message".
  EXPECT_EQ(WinLoadMessage(0, hmod, MSG_FIRST, 8, buf), 7);
  EXPECT_STREQ(buf, "Message");
  // The reverse of the MSG_FIRST case among the strings: the two tables are searched separately.
  EXPECT_EQ(WinLoadMessage(0, hmod, STR_VERSION, sizeof buf, buf), 0);
}

TEST_F(ResourceModule, DialogTemplateHasItsItemsTextsStylesAndPositions) {
  os2res::DlgTemplate dlg;
  ASSERT_TRUE(os2res::LoadDialogTemplate(hmod, DLG_SEARCH, dlg));
  const os2res::DlgItem& f = dlg.frame;
  EXPECT_EQ(f.className, WC_FRAME);
  EXPECT_EQ(f.text, "Search");  // STRINGID resolved from the other script
  EXPECT_EQ(f.id, DLG_SEARCH);
  // The styles are compared for equality, not tested bit by bit, so an extra default bit fails
  // too. Frame creation flags are kept apart from them in frameFlags.
  EXPECT_EQ(f.style, ULONG(WS_VISIBLE | FS_DLGBORDER));
  EXPECT_EQ(f.frameFlags, ULONG(FCF_TITLEBAR | FCF_SYSMENU));
  EXPECT_EQ(std::vector<SHORT>({f.x, f.y, f.cx, f.cy}), std::vector<SHORT>({12, 24, 300, 120}));
  ASSERT_EQ(f.presParams.size(), 1u);
  EXPECT_EQ(f.presParams[0].id, ULONG(PP_FONTNAMESIZE));
  // sizeof counts the NUL, so the expected value is 11 bytes: ten characters and the terminator.
  const char font[] = "9.WarpSans";  // kept with its NUL
  EXPECT_EQ(f.presParams[0].value, std::vector<BYTE>(font, font + sizeof font));

  // The rows follow the order of the items in the template, because they are compared by index.
  // Each style is the complete expected value, including bits such as WS_VISIBLE.
  struct Expected {
    const char* cls;
    const char* text;
    USHORT id;
    ULONG style;
    SHORT x, y, cx, cy;
  } items[] = {
      {WC_BUTTON, "~Find", ID_FIND, BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE, 240, 4,
       56, 14},
      {WC_BUTTON, "Cancel", DID_CANCEL, BS_PUSHBUTTON | WS_VISIBLE, 180, 4, 56, 14},
      {WC_STATIC, "Größe:", 0xFFFF, SS_TEXT | DT_LEFT | DT_TOP | WS_GROUP | WS_VISIBLE, 4, 100, 80,
       8},
      {WC_BUTTON, "~Overwrite", ID_OVERWRITE, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE | WS_GROUP,
       4, 80, 100, 10},
      {WC_ENTRYFIELD, "", ID_TARGET, ES_LEFT | WS_TABSTOP | WS_VISIBLE, 4, 60, 150, 8},
      {WC_COMBOBOX, "", ID_LANGUAGES, CBS_SIMPLE | WS_TABSTOP | WS_VISIBLE, 4, 20, 100, 40},
      {WC_STATIC, "#104", ID_PICTURE, SS_ICON | WS_GROUP | WS_VISIBLE, 260, 90, 0, 0},
      {WC_STATIC, "", ID_CUSTOM, SS_TEXT | DT_CENTER | WS_VISIBLE, -1, 2, 3, 4},
  };
  // Has to be fatal, as the loop below indexes children by the size of the expected table.
  ASSERT_EQ(f.children.size(), std::size(items));
  for (size_t i = 0; i < std::size(items); ++i) {
    const os2res::DlgItem& c = f.children[i];
    const Expected& e = items[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(c.className, e.cls);
    EXPECT_EQ(c.text, e.text);
    EXPECT_EQ(c.id, e.id);
    EXPECT_EQ(c.style, e.style);
    EXPECT_EQ(std::vector<SHORT>({c.x, c.y, c.cx, c.cy}),
              std::vector<SHORT>({e.x, e.y, e.cx, e.cy}));
    EXPECT_EQ(c.frameFlags, 0u);
    EXPECT_TRUE(c.children.empty());
  }
  // CTLDATA: 16-bit words unless L, strings as given.
  EXPECT_EQ(f.children.back().ctlData, std::vector<BYTE>({1, 0, 0, 0, 2, 0, 'a', 'b'}));
}

TEST_F(ResourceModule, MenuKeepsItsTreeStylesAndAttributes) {
  std::vector<os2res::MenuItem> menu;
  ASSERT_TRUE(os2res::LoadMenuTemplate(hmod, MENU_MAIN, menu));
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0].text, "~Find");
  EXPECT_EQ(menu[0].id, ID_FILE_MENU);
  // An item that opens a submenu carries MIS_SUBMENU as well as its text style, and its entries
  // are nested below it, not listed beside it.
  EXPECT_EQ(menu[0].style, MIS_TEXT | MIS_SUBMENU);
  ASSERT_EQ(menu[0].submenu.size(), 3u);
  EXPECT_EQ(menu[0].submenu[0].text, "~Open\tCtrl+O");
  EXPECT_EQ(menu[0].submenu[0].id, ID_OPEN);
  EXPECT_EQ(menu[0].submenu[0].style, MIS_TEXT);
  EXPECT_EQ(menu[0].submenu[0].attribute, 0);
  EXPECT_EQ(menu[0].submenu[1].style, MIS_SEPARATOR);
  EXPECT_EQ(menu[0].submenu[2].style, MIS_TEXT);  // the empty style field
  EXPECT_EQ(menu[0].submenu[2].attribute, MIA_DISABLED);
  EXPECT_EQ(menu[1].text, "~Help");
  EXPECT_EQ(menu[1].attribute, MIA_CHECKED | MIA_DISABLED);
  EXPECT_TRUE(menu[1].submenu.empty());
}

TEST_F(ResourceModule, AcceleratorsHelpTablesAndFileResources) {
  std::vector<os2res::AccelEntry> accel;
  ASSERT_TRUE(os2res::LoadAccelTable(hmod, ACCEL_MAIN, accel));
  ASSERT_EQ(accel.size(), 3u);
  EXPECT_EQ(accel[0].fs, AF_CHAR | AF_CONTROL);
  EXPECT_EQ(accel[0].key, 'o');
  EXPECT_EQ(accel[0].cmd, ID_OPEN);
  EXPECT_EQ(accel[1].fs, AF_VIRTUALKEY | AF_SHIFT);
  EXPECT_EQ(accel[1].key, VK_F1);
  // é is the two bytes C3 A9 in UTF-8, but the table holds the single value 0xE9.
  EXPECT_EQ(accel[2].key, 0xE9);  // a UTF-8 key text gives its code point
  EXPECT_EQ(accel[2].fs, AF_CHAR);

  std::vector<os2res::HelpTableEntry> help;
  ASSERT_TRUE(os2res::LoadHelpTable(hmod, HELP_MAIN, help));
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].windowId, DLG_SEARCH);
  EXPECT_EQ(help[0].subtableId, HELP_SEARCH);
  EXPECT_EQ(help[0].extendedHelpId, 100);
  std::vector<os2res::HelpSubItem> sub;
  // The subtable is loaded by the same id that the help table entry above refers to.
  ASSERT_TRUE(os2res::LoadHelpSubTable(hmod, HELP_SEARCH, sub));
  ASSERT_EQ(sub.size(), 2u);
  EXPECT_EQ(sub[1].childId, ID_TARGET);
  EXPECT_EQ(sub[1].helpId, 1001);

  // One vector serves three loaders, so each must replace its contents. Appending would make the
  // second comparison fail.
  std::vector<BYTE> bytes;
  ASSERT_TRUE(os2res::LoadBitmapData(hmod, BMP_SPLASH, bytes));
  EXPECT_EQ(bytes, FileBytes(RC_TEST_DATA "/dot.bmp"));
  ASSERT_TRUE(os2res::LoadPointerData(hmod, PTR_FRAME, bytes));
  EXPECT_EQ(bytes, FileBytes(RC_TEST_DATA "/dot.ico"));
  ASSERT_TRUE(os2res::LoadResourceData(hmod, RT_RCDATA, RC_BLOB, bytes));
  EXPECT_EQ(bytes, std::vector<BYTE>({1, 0, 2, 0, 0, 0, 'x', 'y'}));
}

TEST_F(ResourceModule, DosGetResourceReturnCodes) {
  PVOID p = nullptr;
  ULONG size = 0;
  ASSERT_EQ(DosGetResource(hmod, RT_STRING, STR_VERSION, &p), NO_ERROR);
  EXPECT_STREQ(static_cast<const char*>(p), "110");
  EXPECT_EQ(DosQueryResourceSize(hmod, RT_STRING, STR_VERSION, &size), NO_ERROR);
  // Three digits and the NUL: the size covers the terminator.
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(DosFreeResource(p), NO_ERROR);

  EXPECT_EQ(DosGetResource(hmod, RT_STRING, 4242, &p), ERROR_INVALID_PARAMETER);
  // The id exists, but as a dialog. A wrong type gives the same code as an unknown id, while a bad
  // module handle gives ERROR_INVALID_HANDLE.
  EXPECT_EQ(DosGetResource(hmod, RT_MENU, DLG_SEARCH, &p), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosGetResource(hmod, RT_STRING, STR_VERSION, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosGetResource(0xBAD, RT_STRING, STR_VERSION, &p), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosFreeResource(nullptr), ERROR_INVALID_PARAMETER);

  os2res::DlgTemplate dlg;
  EXPECT_FALSE(os2res::LoadDialogTemplate(hmod, 4242, dlg));
  EXPECT_FALSE(os2res::LoadDialogTemplate(0xBAD, DLG_SEARCH, dlg));
  // The test program's own resources hold no such dialog.
  EXPECT_FALSE(os2res::LoadDialogTemplate(0, DLG_SEARCH, dlg));

  // Keeps the old value for the calls after the free, where it must be refused like a handle that
  // never existed.
  HMODULE freed = hmod;
  ASSERT_EQ(DosFreeModule(hmod), NO_ERROR);
  hmod = 0;
  EXPECT_EQ(DosGetResource(freed, RT_STRING, STR_VERSION, &p), ERROR_INVALID_HANDLE);
  char buf[8];
  EXPECT_EQ(WinLoadString(0, freed, STR_VERSION, sizeof buf, buf), 0);
}

}  // namespace
