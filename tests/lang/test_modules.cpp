// Every language module holds every text the program loads, short enough
// for the buffer its caller gives, with the same placeholders as English,
// unit names that the size conversion understands, its version, the
// dialogs and menus of the layout, and menus whose mnemonics do not clash.
#include <os2.h>
#include <templates.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lang/lang_ids.h"
#include "os2/fixture.h"

namespace {

std::vector<std::string> Codes() {
  std::vector<std::string> codes;
  std::stringstream in(DELVIX_LANGUAGE_CODES);
  for (std::string c; std::getline(in, c, ',');) codes.push_back(c);
  return codes;
}

// The ids the program loads, as ranges.
std::vector<ULONG> ProgramIds() {
  const std::pair<ULONG, ULONG> ranges[] = {
      {530, 534},   {999, 1001},  {1003, 1030}, {1032, 1037}, {1040, 1043}, {1045, 1055},
      {1057, 1057}, {1061, 1084}, {1086, 1095}, {1100, 1105}, {1107, 1110}, {1112, 1112},
      {1119, 1121}, {1123, 1126}, {1128, 1128}, {1130, 1130}, {1133, 1148}, {1176, 1176},
      {1190, 1190}, {1203, 1203}, {1205, 1209}, {1217, 1218}, {1225, 1231}, {1235, 1244},
      {2001, 2031}, {2040, 2043}, {2050, 2063}, {2070, 2074}, {2080, 2081}, {2290, 2353},
      {2355, 2356}, {3626, 3628},
  };
  std::vector<ULONG> ids;
  for (auto [a, b] : ranges)
    for (ULONG id = a; id <= b; ++id) ids.push_back(id);
  return ids;
}

// The buffer each text is fetched into (bytes, terminator included); the
// rest go through the 256-byte message buffer. A text must stay below
// buffer - 1 bytes.
ULONG BufferFor(ULONG id) {
  static const std::map<ULONG, ULONG> sizes = {
      {530, 6},   {531, 6},   {532, 6},   {533, 6},   {534, 6},  // units: spin text limit 4
      {999, 6},                                                  // the menu probe's buffer
      {1004, 15},                                                // stop label
      {1011, 10}, {1012, 10}, {1013, 10}, {1018, 10},            // elapsed-time words
      {1019, 3},                                                 // decimal separator
      {1020, 50}, {1021, 50}, {1022, 50}, {1023, 50}, {1024, 50},
      {1025, 50}, {1026, 50}, {1027, 50}, {1028, 50},  // search dialog labels
      {1043, 40}, {1126, 80},                          // missing-text report
      {1079, 41},                                      // save-as title
      {1123, 51},                                      // directory browser
      {1145, 30}, {1146, 30}, {1147, 30}, {1148, 30},  // notebook fields
  };
  auto it = sizes.find(id);
  return it == sizes.end() ? 256 : it->second;
}

// The printf conversions of a text, in order ("%s", "%c", ...).
std::string Conversions(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    size_t j = i + 1;
    while (j < text.size() && std::strchr("-+ #0123456789.l", text[j]) != nullptr) ++j;
    if (j < text.size()) out += std::string("%") + text[j];
    i = j;
  }
  return out;
}

class LanguageModules : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    UseDrives(std::string("C={root}/c,boot;D={root}/d;F=") + DELVIX_DIST_DIR);
    MakeFile("c/CONFIG.SYS", "LIBPATH=F:\\;\r\n");
    std::string name = "DvxfndEN";
    ASSERT_EQ(DosLoadModule(nullptr, 0, name.c_str(), &english), NO_ERROR);
  }
  void TearDown() override {
    if (english != 0) DosFreeModule(english);
    LayerFixture::TearDown();
  }
  static std::string Text(HMODULE hmod, ULONG id) {
    CHAR buffer[1024] = "";
    LONG n = WinLoadString(0, hmod, id, sizeof buffer, buffer);
    return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  }
  HMODULE english = 0;
};

TEST_F(LanguageModules, EveryTextFitsItsBufferAndKeepsThePlaceholders) {
  std::vector<ULONG> ids = ProgramIds();
  ASSERT_EQ(ids.size(), 280u);
  for (const std::string& code : Codes()) {
    HMODULE hmod = 0;
    ASSERT_EQ(DosLoadModule(nullptr, 0, ("Dvxfnd" + code).c_str(), &hmod), NO_ERROR) << code;
    for (ULONG id : ids) {
      std::string text = Text(hmod, id);
      EXPECT_FALSE(text.empty()) << code << " " << id;
      EXPECT_LT(text.size() + 1, BufferFor(id)) << code << " " << id << " '" << text << "'";
      EXPECT_EQ(Conversions(text), Conversions(Text(english, id))) << code << " " << id;
    }
    EXPECT_EQ(Text(hmod, 999), code == "ES" ? "906" : "110") << code;
    EXPECT_FALSE(Text(hmod, 1129).empty()) << code << " the EA label";
    // ConvertSize goes by the first letter of each unit.
    const char* letters[] = {"Bo", "Kk", "M", "G", "T"};
    for (ULONG i = 0; i < 5; ++i)
      EXPECT_NE(std::strchr(letters[i], Text(hmod, 530 + i)[0]), nullptr) << code << " " << i;
    DosFreeModule(hmod);
  }
}

TEST_F(LanguageModules, LayoutResourcesArePresent) {
  for (const std::string& code : Codes()) {
    HMODULE hmod = 0;
    ASSERT_EQ(DosLoadModule(nullptr, 0, ("Dvxfnd" + code).c_str(), &hmod), NO_ERROR) << code;
    ULONG size = 0;
    for (ULONG dlg :
         {DLG_MSGBOX, DLG_MSGBOX_CHECK, DLG_NOTICE, DLG_ABOUT, DLG_CLOSING, DLG_EXPORTEXISTS})
      EXPECT_EQ(DosQueryResourceSize(hmod, RT_DIALOG, dlg, &size), NO_ERROR) << code << " " << dlg;
    for (ULONG menu :
         {MENU_MAIN, MENU_RESULTS, MENU_COLUMNS, MENU_TEXTHISTORY, MENU_NAMEBOX, MENU_TEXTBOX})
      EXPECT_EQ(DosQueryResourceSize(hmod, RT_MENU, menu, &size), NO_ERROR) << code << " " << menu;
    EXPECT_EQ(DosQueryResourceSize(hmod, RT_ACCELTABLE, ACCEL_MAIN, &size), NO_ERROR) << code;
    EXPECT_EQ(DosQueryResourceSize(hmod, RT_POINTER, 1, &size), NO_ERROR) << code;  // frame icon
    DosFreeModule(hmod);
  }
}

// Mnemonic letters of one menu level, each used once.
void ExpectDistinctMnemonics(const std::vector<os2res::MenuItem>& items, const std::string& where) {
  std::map<std::string, std::string> seen;
  for (const os2res::MenuItem& item : items) {
    size_t at = item.text.find('~');
    if (at != std::string::npos && at + 1 < item.text.size()) {
      // A letter may be a multi-byte character: compare its whole UTF-8 sequence.
      size_t len = 1;
      unsigned char lead = static_cast<unsigned char>(item.text[at + 1]);
      if (lead >= 0xC0) len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      std::string key = item.text.substr(at + 1, len);
      if (len == 1) key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
      EXPECT_TRUE(seen.emplace(key, item.text).second)
          << where << ": '" << item.text << "' and '" << seen[key] << "' share ~" << key;
    }
    if (!item.submenu.empty()) ExpectDistinctMnemonics(item.submenu, where + " > " + item.text);
  }
}

TEST_F(LanguageModules, MenuMnemonicsAreDistinctWithinEachMenu) {
  for (const std::string& code : Codes()) {
    HMODULE hmod = 0;
    ASSERT_EQ(DosLoadModule(nullptr, 0, ("Dvxfnd" + code).c_str(), &hmod), NO_ERROR) << code;
    for (ULONG menu :
         {MENU_MAIN, MENU_RESULTS, MENU_COLUMNS, MENU_TEXTHISTORY, MENU_NAMEBOX, MENU_TEXTBOX}) {
      std::vector<os2res::MenuItem> items;
      ASSERT_TRUE(os2res::LoadMenuTemplate(hmod, menu, items)) << code << " " << menu;
      ExpectDistinctMnemonics(items, code + " menu " + std::to_string(menu));
    }
    DosFreeModule(hmod);
  }
}

}  // namespace
