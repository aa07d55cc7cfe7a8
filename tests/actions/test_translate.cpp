// The command template language: each sequence for typical, root and
// extension-less paths, the "%" edge cases, the batch line break, and a
// command too long for its area refused rather than cut; the folder of a
// row's path.
#include <gtest/gtest.h>

#include <string>

#include "actions/folder_views.h"
#include "actions/launch.h"

namespace {

struct Case {
  const char* path;
  const char* second;
  const char* templ;
  BOOL batch;
  const char* expected;
};

TEST(Translate, ExpandsEachSequence) {
  const Case cases[] = {
      {"C:\\DATA\\REPORT.TXT", "", "copy %Q %D:\\BACKUP\\%F.bak", FALSE,
       "copy C:\\DATA\\REPORT.TXT C:\\BACKUP\\REPORT.bak"},
      {"C:\\DATA\\SUB\\A.TXT", "", "%P|%F|%X", FALSE, "\\DATA\\SUB|A|TXT"},
      {"C:\\A.TXT", "", "[%P]", FALSE, "[]"},
      {"C:\\DATA\\README", "", "[%X]", FALSE, "[]"},
      {"D:\\DATA\\A.TXT", "", "%D", FALSE, "D"},
      {"C:\\X.Y\\A.B.C", "", "%F %X", FALSE, "A.B C"},  // the last dot of the name only
      {"C:\\ARC.ZIP\\m.txt", "C:\\TMP\\m.txt", "type %T", FALSE, "type C:\\TMP\\m.txt"},
      {"C:\\A.TXT", "", "50%% done", FALSE, "50% done"},
      {"C:\\A.TXT", "", "%a", FALSE, "a"},
      {"C:\\A.TXT", "", "abc%", FALSE, "abc"},
      {"C:\\X\\A.TXT", "", "echo %F%;del %Q", TRUE, "echo A\ndel C:\\X\\A.TXT"},
      {"C:\\X\\A.TXT", "", "echo %F%;del %Q", FALSE, "echo A;del C:\\X\\A.TXT"},
      {"C:\\My Docs\\a\".txt", "", "%Q", FALSE, "C:\\My Docs\\a\".txt"},  // %Q unquoted
  };
  for (const Case& c : cases) {
    CHAR out[262];
    EXPECT_TRUE(Translate(c.path, c.second, c.templ, out, sizeof out, c.batch)) << c.templ;
    EXPECT_STREQ(out, c.expected) << c.path << " / " << c.templ;
  }
}

TEST(Translate, RefusesACommandLongerThanItsArea) {
  CHAR out[262];
  std::string exact(261, 'x');
  EXPECT_TRUE(Translate("C:\\A", "", exact.c_str(), out, sizeof out, FALSE));
  EXPECT_EQ(std::string(out), exact);
  std::string longer = std::string(258, 'x') + " %Q";  // 259 + 4 characters
  EXPECT_FALSE(Translate("C:\\A", "", longer.c_str(), out, sizeof out, FALSE));
  EXPECT_STREQ(out, "");
}

TEST(RowFolder, CutsAtTheLastBackslashOrTheArchive) {
  const char* cases[][2] = {
      {"C:\\A.TXT", "C:\\"},
      {"C:\\DATA\\A.TXT", "C:\\DATA"},
      {"C:\\My Docs\\SUB\\A.TXT", "C:\\My Docs\\SUB"},
      {"C:\\DATA\\ARC.Zip\\x\\y.txt", "C:\\DATA"},
      {"A.TXT", ""},
  };
  for (const auto& c : cases) {
    CHAR out[CCHMAXPATH];
    RowFolder(c[0], out);
    EXPECT_STREQ(out, c[1]) << c[0];
  }
}

}  // namespace
