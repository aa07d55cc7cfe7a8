// Wildcard renaming and the remove and insert masks, as tables of cases.
#include <gtest/gtest.h>

#include <string>

#include "actions/rename_masks.h"

namespace {

struct WildCase {
  const char* name;
  const char* pattern;  // after the directory part
  const char* expected;
};

TEST(RenameMasks, WildCardsApplyThePatternToTheOldName) {
  const WildCase cases[] = {
      {"a.txt", "*.bak", "a.bak"},
      {"abc.txt", "x?y*", "xby.txt"},  // every character but "*" uses one of the old name
      {"abc.txt", "new*", "new.txt"},
      {"abc.txt", "*", "abc.txt"},
      {"abc.txt", "*?*.doc", "abc.doc"},  // a run of wildcards acts as one "*"
      {"report.txt",
       "?"
       "?-*",
       "re-ort.txt"},
      {"a.txt", "b.txt", "b.txt"},
      {"ab", "????", "ab"},  // past the end of the old name nothing is copied
  };
  const std::string dir = "C:\\DATA\\";
  for (const WildCase& c : cases) {
    CHAR out[CCHMAXPATH];
    ASSERT_TRUE(DoWildCards(out, sizeof out, dir.c_str(), c.name, (dir + c.pattern).c_str()));
    EXPECT_EQ(std::string(out), dir + c.expected) << c.name << " with " << c.pattern;
  }
}

TEST(RenameMasks, AResultThatDoesNotFitIsRefusedNotCut) {
  CHAR out[12];
  EXPECT_FALSE(DoWildCards(out, sizeof out, "C:\\", "a.txt", "C:\\verylongname*"));
  EXPECT_STREQ(out, "");
}

struct MaskCase {
  const char* name;
  const char* removeMask;  // columns after the fixed part
  const char* insertMask;
  const char* expected;
};

TEST(RenameMasks, RemoveThenInsertByColumns) {
  const std::string dir = "C:\\D\\";
  const MaskCase cases[] = {
      {"abcdef.txt", "--", "", "C:\\D\\cdef.txt"},       // the first two name characters go
      {"abcdef.txt", "", "N", "C:\\D\\Nabcdef.txt"},     // N before the name
      {"abcdef.txt", "  -", " _", "C:\\D\\a_bdef.txt"},  // c goes, _ comes after a
      {"abcdef.txt", "", "   ", "C:\\D\\abcdef.txt"},    // blanks take the text as it is
      {"abcdEF.txt", "- - ", "X", "C:\\D\\XbdEF.txt"},   // the fixed part never moves
  };
  for (const MaskCase& c : cases) {
    CHAR removeMask[kMaskLength + 1], insertMask[kMaskLength + 1];
    FillMask(removeMask, sizeof removeMask, dir.size());
    FillMask(insertMask, sizeof insertMask, dir.size());
    for (size_t i = 0; c.removeMask[i]; ++i) removeMask[dir.size() + i] = c.removeMask[i];
    for (size_t i = 0; c.insertMask[i]; ++i) insertMask[dir.size() + i] = c.insertMask[i];
    CHAR text[CCHMAXPATH];
    std::snprintf(text, sizeof text, "%s%s", dir.c_str(), c.name);
    DoRemoveColumns(text, removeMask);
    ASSERT_TRUE(DoInsertColumns(text, sizeof text, insertMask));
    EXPECT_STREQ(text, c.expected)
        << "remove '" << c.removeMask << "' insert '" << c.insertMask << "'";
  }
}

}  // namespace
