// Choosing and loading the language module at start-up: LANG or the user's
// choice, the supported codes, the version rules and the English fallback.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>

#include "lang_fixture.h"
#include "settings/lang_choice.h"
#include "settings/lang_state.h"
#include "settings/settings_store.h"

namespace {

// Each test begins with the automatic choice on and "en" as the user's own choice. LANG belongs to
// the whole process, so TearDown removes it.
class LangStartup : public LangFixture {
 protected:
  void SetUp() override {
    // Forked: the layer gives the program its OS/2 path in argv[0], which a
    // re-executed death test could not start.
    GTEST_FLAG_SET(death_test_style, "fast");
    LangFixture::SetUp();
    autolangflg = 1;
    std::strcpy(SelectLang, "en");
  }
  void TearDown() override {
    unsetenv("LANG");
    LangFixture::TearDown();
  }
  // Runs the two start-up steps in their order: the choice of language, then the load of its
  // module. A null lang leaves LANG unset, which is a different case from an empty value.
  void StartWith(const char* lang) {
    if (lang != nullptr)
      setenv("LANG", lang, 1);
    else
      unsetenv("LANG");
    ChooseStartupLanguage();
    LoadLanguageModule();
  }
};

// Acceptance and required version are separate answers: RU and Z1 need 906 but are not accepted,
// while TW has no version at all and gives 0. Upper and lower case count the same.
TEST(LangCodes, AcceptedCodesAndRequiredVersions) {
  struct Case {
    const char* code;
    BOOL accepted;
    ULONG version;
  } cases[] = {
      {"EN", TRUE, 110},  {"en", TRUE, 110}, {"NL", TRUE, 110},  {"fr", TRUE, 110},
      {"De", TRUE, 110},  {"IT", TRUE, 110}, {"ES", TRUE, 906},  {"sv", TRUE, 110},
      {"RU", FALSE, 906}, {"TW", FALSE, 0},  {"Z1", FALSE, 906}, {"ja", FALSE, 0},
      {"EO", FALSE, 0},   {"", FALSE, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckLanguage(c.code), c.accepted) << c.code;
    EXPECT_EQ(GetReqDLLVer(c.code), c.version) << c.code;
  }
}

TEST_F(LangStartup, StaleGermanModuleEndsTheProgramWithItsVersion) {
  WriteConfigSys(true);
  // The start runs in a forked child, so the abort ends only that child. RecordBox writes the box
  // text to stderr, where the pattern is matched.
  EXPECT_DEATH(StartWith("de_DE"),
               "Incorrect version \\(1\\.5\\) of Dvxfndde\\.DLL\r\n Program will abort");
}

TEST_F(LangStartup, UnsupportedLanguageFallsBackToEnglish) {
  StartWith("ja_JP");
  ASSERT_EQ(RecordedBoxes().size(), 1u);
  EXPECT_EQ(RecordedBoxes()[0], "Language 'ja' Not currently supported!\r\nDefault is English");
  EXPECT_STREQ(CurrentLang, "en");
  EXPECT_STREQ(LangFileName, "Dvxfnden");
  EXPECT_NE(langhmod, 0u);
}

TEST_F(LangStartup, NeutralLocalesMeanEnglishWithoutABox) {
  for (const char* lang : {static_cast<const char*>(nullptr), "", "C", "C.UTF-8", "POSIX"}) {
    RecordedBoxes().clear();
    // Every pass loads a module again, so the one from the pass before is freed first. TearDown
    // frees the last one.
    if (langhmod != 0) DosFreeModule(langhmod);
    langhmod = 0;
    StartWith(lang);
    const char* shown = lang ? lang : "(unset)";
    EXPECT_TRUE(RecordedBoxes().empty()) << shown;
    EXPECT_STREQ(CurrentLang, "en") << shown;
    EXPECT_STREQ(LangFileName, "Dvxfnden") << shown;
    EXPECT_NE(langhmod, 0u) << shown;
  }
}

TEST_F(LangStartup, LocaleWithCodeSetPicksItsLanguage) {
  StartWith("de_DE.UTF-8");
  EXPECT_TRUE(RecordedBoxes().empty());
  EXPECT_STREQ(CurrentLang, "de");
  EXPECT_STREQ(LangFileName, "Dvxfndde");
}

TEST_F(LangStartup, ChosenLanguageWinsWhileAutomaticLanguageIsOff) {
  autolangflg = 0;
  std::strcpy(SelectLang, "de");
  // French is supported too, so a German result can only come from SelectLang.
  StartWith("fr_FR");
  EXPECT_TRUE(RecordedBoxes().empty());
  EXPECT_STREQ(CurrentLang, "de");
  EXPECT_STREQ(LangFileName, "Dvxfndde");
  EXPECT_NE(langhmod, 0u);
}

TEST_F(LangStartup, SupportedButMissingModuleTriesEnglish) {
  // Only the stale directory is on LIBPATH: neither Italian nor English loads.
  MakeFile("c/CONFIG.SYS", "LIBPATH=E:\\;\r\n");
  // Two boxes must appear in this order, one for the Italian module and one for the English. The
  // .* bridges what RecordBox prints between the two texts.
  EXPECT_DEATH(StartWith("it_IT"),
               "Error Loading Language DLL, will try English\n.*"
               "Error Loading English Language DLL, will now abort");
}

}  // namespace
