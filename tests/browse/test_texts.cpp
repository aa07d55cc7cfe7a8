// The directory browser's texts: its dialogs, menu and texts in every
// language module of Delvix, and its texts in the six string tables of the
// install program, each language with every text and the same line breaks.
#include <gtest/gtest.h>
#include <os2.h>

#include <sstream>
#include <string>
#include <vector>

#include "browse/browse_ids.h"
#include "os2/fixture.h"

namespace {

// Splits the comma-separated list from the build: "EN,DE" would give two codes.
std::vector<std::string> Codes() {
  std::vector<std::string> codes;
  std::stringstream in(DELVIX_LANGUAGE_CODES);
  for (std::string c; std::getline(in, c, ',');) codes.push_back(c);
  return codes;
}

// A missing text comes back as an empty string, since WinLoadString then returns 0. The tests use
// empty() to ask whether an id exists.
std::string Text(HMODULE hmod, ULONG id) {
  CHAR buffer[1024] = "";
  LONG n = WinLoadString(0, hmod, id, sizeof buffer, buffer);
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

// Counts a break in both spellings, the two characters backslash and r as well as a real carriage
// return, so texts that differ only in spelling compare equal.
int LineBreaks(const std::string& s) {
  int n = 0;
  for (size_t at = s.find("\\r"); at != std::string::npos; at = s.find("\\r", at + 1)) ++n;
  for (char c : s) n += c == '\r';
  return n;
}

class BrowseTexts : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    UseDrives(std::string("C={root}/c,boot;F=") + DELVIX_DIST_DIR + ";G=" + BROWSE_TEXTS_DIR);
    // DosLoadModule gets bare names in these tests; the LIBPATH of the boot drive leads it to F:
    // and G:, where the modules are.
    MakeFile("c/CONFIG.SYS", "LIBPATH=F:\\;G:\\;\r\n");
  }
};

TEST_F(BrowseTexts, EveryLanguageModuleHoldsTheBrowser) {
  for (const std::string& code : Codes()) {
    HMODULE hmod = 0;
    // Stops the test at the first module that does not load, as the checks below need its handle.
    ASSERT_EQ(DosLoadModule(nullptr, 0, ("Dvxfnd" + code).c_str(), &hmod), NO_ERROR) << code;
    ULONG size = 0;
    for (ULONG dlg : {DLG_BROWSE, DLG_DIRREQUEST, DLG_DELCONFIRM})
      EXPECT_EQ(DosQueryResourceSize(hmod, RT_DIALOG, dlg, &size), NO_ERROR) << code << " " << dlg;
    EXPECT_EQ(DosQueryResourceSize(hmod, RT_MENU, MENU_BROWSE, &size), NO_ERROR) << code;
    for (ULONG id : {1001u, 1086u, 1123u, 1124u, 1125u, 1128u})
      EXPECT_FALSE(Text(hmod, id).empty()) << code << " " << id;
    // Walks the whole range, so each id between the two constants must have a text in every
    // language.
    for (ULONG id = STR_BROWSE_CREATEERROR; id <= STR_BROWSE_TOOLONG; ++id) {
      std::string text = Text(hmod, id);
      EXPECT_FALSE(text.empty()) << code << " " << id;
      EXPECT_EQ(text.find('%'), std::string::npos) << code << " " << id;  // shown as they are
    }
    DosFreeModule(hmod);
  }
}

TEST_F(BrowseTexts, InstallTablesHoldEveryTextInSixLanguages) {
  HMODULE hmod = 0;
  ASSERT_EQ(DosLoadModule(nullptr, 0, "BrowseInstallTexts", &hmod), NO_ERROR);
  // The ids of the English table. They span less than 100, so the tables, which lie 100 apart, do
  // not overlap.
  const ULONG ids[] = {1001, 1004, 1005, 1007, 1050, 1086, 1087, 1088,
                       1089, 1090, 1091, 1092, 1093, 1094, 1095};
  for (ULONG id : ids) {
    std::string english = Text(hmod, id);
    // English is the measure for the other five; without its text the comparisons below would mean
    // nothing.
    ASSERT_FALSE(english.empty()) << id;
    for (ULONG language = 1; language < 6; ++language) {
      // Text 1004 in language 3, for example, is looked up as 1304.
      std::string text = Text(hmod, id + 100 * language);
      EXPECT_FALSE(text.empty()) << id << " in language " << language;
      EXPECT_EQ(LineBreaks(text), LineBreaks(english)) << id << " in language " << language;
      EXPECT_EQ(text.find('~') != std::string::npos, english.find('~') != std::string::npos)
          << id << " in language " << language << ": a mnemonic in one and not the other";
    }
  }
  // Nothing beyond the six tables.
  for (ULONG id : ids) EXPECT_TRUE(Text(hmod, id + 600).empty()) << id;
  DosFreeModule(hmod);
}

}  // namespace
