// Texts by number: buffer limits, mnemonic removal, return-code texts, the
// report of a missing text, and the HELP list parser.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lang_fixture.h"
#include "settings/help.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"

namespace {

class LangText : public LangFixture {
 protected:
  void SetUp() override {
    // Forked: the layer gives the program its OS/2 path in argv[0], which a
    // re-executed death test could not start.
    GTEST_FLAG_SET(death_test_style, "fast");
    LangFixture::SetUp();
  }
  void Use(const char* module) {
    if (langhmod != 0) DosFreeModule(langhmod);
    ASSERT_EQ(DosLoadModule(nullptr, 0, module, &langhmod), NO_ERROR) << module;
    std::snprintf(LangFileName, sizeof LangFileName, "%s", module);
  }
};

TEST_F(LangText, NoTildeKeepsTheSecondOfTwoMarks) {
  WriteConfigSys(true);
  Use("E:\\DvxfndDE");
  EXPECT_STREQ(GetMsgStringNoTilde(5000), "~Ab");
  EXPECT_STREQ(GetMsgString(5000), "~~A~b");  // the first buffer is left as loaded
}

TEST_F(LangText, TextThatFillsTheBufferIsFatal) {
  Use("E:\\DvxfndDE");
  CHAR buffer[50];
  GetString(5001, sizeof buffer, buffer);  // 48 characters fit
  EXPECT_EQ(std::strlen(buffer), 48u);
  EXPECT_DEATH(GetString(5002, sizeof buffer, buffer), "Language text 5002 is missing");
}

TEST_F(LangText, MissingTextIsReportedWithoutTheModulesOwnTexts) {
  // The stale module has neither the report's texts nor the message box:
  // the fixed English box names the text instead of recursing.
  Use("E:\\DvxfndDE");
  EXPECT_DEATH(GetMsgString(1020), "Language text 1020 is missing from E:.DvxfndDE");
}

TEST_F(LangText, ReturnCodesMapToTheirTexts) {
  Use("DvxfndEN");
  struct Case {
    APIRET rc;
    const char* text;
  } cases[] = {
      {1, "Function number invalid"},
      {2, "File Not Found"},
      {13, "Data invalid"},
      {14, "Unknown error code 14"},
      {15, "Invalid drive"},
      {18, "Unknown error code 18"},
      {36, "Sharing Buffer Exceeded"},
      {50, "Network request not supported"},
      {72, "Network print/disk redirection paused"},
      {80, "File exists"},
      {112, "Disk Full"},
      {231, "Pipe Busy"},
      {300, "Write Error, probably disk full"},
      {301, "Cannot write EA's"},
      {0, "Unknown error code 0"},
  };
  for (const Case& c : cases) {
    CHAR text[kMsgStringSize];
    ErrorCodeAsText(text, c.rc);
    EXPECT_STREQ(text, c.text) << c.rc;
  }
}

std::vector<std::string> Elements(const char* list) {
  std::vector<std::string> out;
  for (PSZ e = parsefirst(list); e != nullptr; e = parsenext()) out.push_back(e);
  return out;
}

TEST(HelpPathList, ElementsUpToEachSemicolon) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Elements("C:\\OS2\\HELP;D:\\DOCS"), (V{"C:\\OS2\\HELP", "D:\\DOCS"}));
  EXPECT_EQ(Elements("C:\\OS2\\HELP;D:\\DOCS;"), (V{"C:\\OS2\\HELP", "D:\\DOCS"}));
  EXPECT_EQ(Elements("A;;B"), (V{"A", "", "B"}));
  EXPECT_EQ(Elements(""), V{});
  EXPECT_EQ(Elements(nullptr), V{});
  std::string longOne(400, 'x');
  V cut = Elements(longOne.c_str());
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].size(), kEnvStringSize - 1);
}

TEST(HelpFileName, CodeAndChineseVariants) {
  struct Case {
    const char* code;
    BOOL startup;
    const char* name;
  } cases[] = {
      {"DE", TRUE, "dvxfndDE.HLP"}, {"sv", FALSE, "dvxfndsv.HLP"}, {"Z1", TRUE, "dvxfndZH.HLP"},
      {"z2", TRUE, "dvxfndz2.HLP"}, {"Z2", FALSE, "dvxfndZH.HLP"},
  };
  for (const Case& c : cases) {
    CHAR name[kHelpFileNameSize];
    MakeHelpFileName(name, c.code, c.startup);
    EXPECT_STREQ(name, c.name) << c.code;
  }
}

}  // namespace
