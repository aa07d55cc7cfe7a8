// Name patterns, the date, size and attribute tests, the watchdog countdown
// and the display shortening of paths: rules without file system access.
#include <gtest/gtest.h>

#include <string>

#include "search/eatest.h"
#include "search/match.h"
#include "search/predicates.h"
#include "search/search_state.h"
#include "search/watchdog.h"

namespace {

// Runs the search's matching, filtering, countdown and path-shortening functions on values built
// in memory, mostly from tables of input and expected result. The attribute tests go through the
// global Tri switches, which they set before each group of calls. The watchdog test works on the
// global Timeout slots, and there the order of calls matters, since each step starts from the
// countdowns the step before it left.
struct PatternCase {
  const char* pattern;
  const char* name;
  LONG expected;
};

TEST(SearchPatterns, MatchAsTheStarsAllow) {
  // Semicolons separate patterns and nothing is trimmed: in "*.c; *.h" the second pattern begins
  // with a space, so it takes " f.h" but not "f.h". An empty pattern between or after semicolons
  // matches nothing. A star may stand for no characters and must be able to grow past an early
  // fit: in "a*b" against "axbxb" the first b leaves "xb" over, so the star has to take "xbx".
  const PatternCase cases[] = {
      {"*", "noextension", 1},
      {"*.*", "noextension", 0},
      {"*.TXT", "readme.txt", 1},
      {"x*", "X", 1},
      {"*.c", "a.c.c", 1},
      {"a*b", "axbxb", 1},
      {"*.zip", "a.zip.zip", 1},
      {"a*b", "axxb", 1},
      {"a*b", "ab", 1},
      {"a*b", "abx", 0},
      {"?.c", "x.c", 1},
      {"?.c", "xy.c", 0},
      {"ab?", "ab", 0},
      {"AB?*", "abc", 1},
      {"AB?*", "abcd", 1},
      {"AB?*", "ab", 0},
      {"*.", "abc.", 1},
      {"*.", "abc", 0},
      {"*.c;*.h", "f.h", 1},
      {"*.c; *.h", "f.h", 0},
      {"*.c; *.h", " f.h", 1},
      {"*.c;;", "f.h", 0},
      {";", "f", 0},
      {"a^b*", "a^bc", 1},
      {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaa", 0},
      {"*ab*ab", "xabyabab", 1},
      {"\xC3\xA4rger*", "\xC3\x84rger.txt", 1},  // national letters fold as path names do
      {"\xC3\xA9"
       "cole*",
       "\xC3\x89"
       "COLE.md",
       1},
      {"?.txt", "\xC3\xA4.txt", 1},  // '?' is one character, not one byte
      {"??.txt", "\xC3\xA4.txt", 0},
      {"*?", "\xE2\x82\xAC", 1},
      {"a?c",
       "a\xFF"
       "c",
       1},  // a byte that is not UTF-8 is a character
      {"a\xFE"
       "c",
       "a\xFF"
       "c",
       0},  // and compares exactly
      {"\xC3\xA4", "\xC3", 0},
      {"*?", "", 0},
      {"*", "", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchMultiFilter(c.pattern, c.name), c.expected)
        << "pattern '" << c.pattern << "' name '" << c.name << "'";
}

TEST(SearchPatterns, OverlongPatternMatchesNothingAndIsNamed) {
  // 259 characters is the longest pattern accepted. At 260 MatchFilter answers -1 rather than 0,
  // and MatchMultiFilter counts that as no match and goes on to the next pattern.
  std::string p259(259, 'q'), p260(260, 'q');
  EXPECT_EQ(MatchFilter(p259.c_str(), 259, "name"), 0);
  EXPECT_EQ(MatchFilter(p260.c_str(), 260, "name"), -1);
  EXPECT_EQ(MatchMultiFilter(p260.c_str(), "name"), 0);
  EXPECT_EQ(MatchMultiFilter((p260 + ";na*").c_str(), "name"), 1)
      << "the other patterns still count";
  EXPECT_EQ(PatternTooLong(p259.c_str()), 0);
  EXPECT_EQ(PatternTooLong(("*.c;" + p260).c_str()), 1);
  // The limit holds for each pattern, not for the list: this one has 519 characters in all.
  EXPECT_EQ(PatternTooLong((p259 + ";" + p259).c_str()), 0);
}

TEST(SearchPatterns, MystrcspnTakesLeftmostOccurrence) {
  // pos is both the start of the search and, on success, the byte offset just past the match. "Ab"
  // fills bytes 1 and 2, giving 3; the next search starts there and finds "ab" at 4 and 5, giving
  // 6.
  ULONG pos = 0;
  EXPECT_EQ(mystrcspn("xAbyab", "ab", 2, &pos), 1);
  EXPECT_EQ(pos, 3u);
  EXPECT_EQ(mystrcspn("xAbyab", "a?", 2, &pos), 1);
  EXPECT_EQ(pos, 6u);
  EXPECT_EQ(mystrcspn("xAbyab", "a?", 2, &pos), 0);
  EXPECT_EQ(pos, 6u);  // unchanged when not found
  pos = 0;
  EXPECT_EQ(mystrcspn("x\xC3\xA4yb", "?y", 2, &pos), 1) << "'?' takes a whole character";
  // An offset in bytes: x is one, the two-byte letter ends at 3 and y at 4. Counted in characters
  // it would be 3.
  EXPECT_EQ(pos, 4u);
}

TEST(SearchPatterns, StristrIsCaseBlindAndNeverFindsEmpty) {
  const char* path = "C:\\DATA\\ARCHIVE.ZIP\\member.txt";
  EXPECT_EQ(stristr(path, ".zip\\"), path + 15);
  EXPECT_EQ(stristr(path, ""), nullptr);
  EXPECT_EQ(stristr(path, "zipx"), nullptr);
  // The attempt at offset 0 fails on its second letter, so the search has to resume at offset 1
  // and not after the letters already compared.
  const char* aab = "aab";
  EXPECT_EQ(stristr(aab, "ab"), aab + 1) << "every start is tried";
}

// Packs a time the way OS/2 directory entries hold it: years count from 1980, so 2024 is stored as
// 44, and seconds in steps of two, so 58 becomes 29 and an odd second is rounded down.
HitRecord Written(int year, int month, int day, int hour, int minute, int second) {
  HitRecord r{};
  r.fdateLastWrite.year = static_cast<USHORT>(year - 1980);
  r.fdateLastWrite.month = static_cast<USHORT>(month);
  r.fdateLastWrite.day = static_cast<USHORT>(day);
  r.ftimeLastWrite.hours = static_cast<USHORT>(hour);
  r.ftimeLastWrite.minutes = static_cast<USHORT>(minute);
  r.ftimeLastWrite.twosecs = static_cast<USHORT>(second / 2);
  return r;
}

TEST(SearchPredicates, DateRangeIsInclusiveToTheMinute) {
  // Range 2024-03-10 14:30 .. 2024-03-12 09:15 (end time earlier than begin time).
  auto in = [](const HitRecord& r) {
    // The dates go in as day, month, year since 1980, begin before end; the two times follow as
    // hour and minute.
    return withindate(&r, 0, 10, 3, 44, 12, 3, 44, 14, 30, 9, 15);
  };
  // Date and time must be compared as one value. 03:00 on the 11th is earlier in the day than the
  // begin time 14:30, yet lies inside the range.
  struct {
    HitRecord rec;
    LONG expected;
    const char* what;
  } cases[] = {
      {Written(2024, 3, 10, 14, 29, 58), 0, "a minute before the begin time"},
      {Written(2024, 3, 10, 14, 30, 0), 1, "at the begin time"},
      {Written(2024, 3, 11, 3, 0, 0), 1, "a day between, early"},
      {Written(2024, 3, 11, 23, 59, 58), 1, "a day between, late"},
      {Written(2024, 3, 12, 9, 15, 58), 1, "end minute, seconds ignored"},
      {Written(2024, 3, 12, 9, 16, 0), 0, "a minute after the end"},
      {Written(2023, 12, 31, 23, 59, 0), 0, "the year before"},
      {Written(2025, 1, 1, 0, 0, 0), 0, "the year after"},
  };
  for (const auto& c : cases) EXPECT_EQ(in(c.rec), c.expected) << c.what;

  HitRecord late = Written(2024, 6, 1, 23, 59, 58);
  EXPECT_EQ(withindate(&late, 0, 1, 6, 44, 1, 6, 44, 0, 0, 23, 59), 1) << "23:59:58 on end 23:59";
  // A range whose begin lies after its end is empty; the two are not swapped.
  EXPECT_EQ(withindate(&late, 0, 2, 6, 44, 1, 6, 44, 0, 0, 23, 59), 0) << "begin after end";
}

TEST(SearchPredicates, SizeBounds) {
  // A bound of 0 is a real bound, distinct from SIZE_NO_BOUND: with 0 as the maximum, a file of
  // one byte fails.
  struct {
    LONGLONG size, min, max;
    LONG expected;
  } cases[] = {
      {0, SIZE_NO_BOUND, SIZE_NO_BOUND, 1},
      {LONGLONG{5} << 32, SIZE_NO_BOUND, SIZE_NO_BOUND, 1},
      {0, 0, 0, 1},
      {1, 0, 0, 0},
      {100, 100, 200, 1},
      {200, 100, 200, 1},
      {99, 100, 200, 0},
      {201, 100, 200, 0},
      {SIZE_NO_BOUND, SIZE_NO_BOUND, 10, 1},  // unknown size: no lower bound passes it
      {SIZE_NO_BOUND, 0, SIZE_NO_BOUND, 0},   // ... a lower bound of 0 rejects it
  };
  for (const auto& c : cases) {
    HitRecord r{};
    r.cbFile = c.size;
    EXPECT_EQ(withinsize(&r, 0, c.min, c.max), c.expected)
        << c.size << " in [" << c.min << ", " << c.max << "]";
  }
}

TEST(SearchPredicates, AttributeMasks) {
  // In the four switches 0 ignores the attribute, 1 requires it and 2 requires it to be absent.
  // All four must agree: {1,0,0,2} takes a read-only file, but not one that also has the archive
  // bit.
  struct {
    BYTE ro, hidden, system, archive;
    ULONG attributes;
    LONG expected;
  } cases[] = {
      {0, 0, 0, 0, FILE_HIDDEN | FILE_SYSTEM, 1},
      {0, 1, 0, 0, FILE_HIDDEN, 1},
      {0, 1, 0, 0, FILE_ARCHIVED, 0},
      {0, 2, 0, 0, FILE_HIDDEN | FILE_ARCHIVED, 0},
      {0, 2, 0, 0, FILE_ARCHIVED, 1},
      {1, 0, 0, 2, FILE_READONLY, 1},
      {1, 0, 0, 2, FILE_READONLY | FILE_ARCHIVED, 0},
      {0, 0, 1, 1, FILE_SYSTEM | FILE_ARCHIVED | FILE_HIDDEN, 1},
      {0, 0, 1, 1, FILE_SYSTEM, 0},
  };
  for (const auto& c : cases) {
    TriReadOnly = c.ro, TriHidden = c.hidden, TriSystem = c.system, TriArchive = c.archive;
    EXPECT_EQ(AttributesPass(c.attributes), c.expected)
        << int(c.ro) << int(c.hidden) << int(c.system) << int(c.archive) << " attrs "
        << c.attributes;
  }
}

TEST(SearchPredicates, MeetsCriteriaTestsEveryMember) {
  SearchCriteria crit{};
  crit.flags = SCF_SIZE;
  crit.MinSize = 10;
  crit.MaxSize = SIZE_NO_BOUND;
  TriReadOnly = TriSystem = TriArchive = TRI_ANY;
  TriHidden = TRI_CLEAR;
  HitRecord hidden{};
  hidden.attrFile = FILE_HIDDEN;
  hidden.cbFile = 50;
  HitRecord plain{};
  plain.cbFile = 50;
  // Hidden and plain members alternate, so a mask carried over from one call to the next would
  // change a later answer.
  for (int i = 0; i < 3; ++i) {  // the masks are built afresh for each member
    EXPECT_EQ(MeetsCriteria("m.txt", &crit, "*.txt", 0, &hidden), 0);
    EXPECT_EQ(MeetsCriteria("m.txt", &crit, "*.txt", 0, &plain), 1);
  }
  EXPECT_EQ(MeetsCriteria("m.doc", &crit, "*.txt", 0, &plain), 0);
  // One byte under MinSize, with name and attributes still passing, so only the size test can
  // reject it.
  plain.cbFile = 9;
  EXPECT_EQ(MeetsCriteria("m.txt", &crit, "*.txt", 0, &plain), 0);
  TriHidden = TRI_ANY;
}

TEST(SearchWatchdog, CountdownRules) {
  // A countdown of 0 means never set. With no slot running, DecrementTimers returns -1; otherwise
  // it returns the index of an expired slot.
  for (ULONG i = 0; i < 4; ++i) Timeout[i].countdown = 0;
  EXPECT_EQ(DecrementTimers(), -1);
  for (ULONG i = 0; i < 4; ++i) EXPECT_EQ(Timeout[i].countdown, -1) << "never set becomes -1";

  // A slot at 1 counts as expired: the pass returns its index without lowering it and stops there,
  // so slot 1 is not lowered either.
  Timeout[0].countdown = 1;
  Timeout[1].countdown = 3;
  EXPECT_EQ(DecrementTimers(), 0);
  EXPECT_EQ(Timeout[0].countdown, 1) << "the expired slot keeps 1";
  EXPECT_EQ(Timeout[1].countdown, 3) << "slots after it wait for the next pass";

  EXPECT_EQ(PutAccessInfo("D:\\DIR\\*.*", 2), 0);
  EXPECT_STREQ(GetAccessInfo(2), "D:\\DIR\\*.*");
  // Slot 0 is still expired and would end every pass before slot 2 is reached.
  DisableTimeoutTimer(0);
  DisableTimeoutTimer(1);
  LONG expiredAfter = 0;
  for (int tick = 1; tick <= 10 && expiredAfter == 0; ++tick)
    if (DecrementTimers() == 2) expiredAfter = tick;
  // PutAccessInfo starts the slot at 5; four passes bring it to 1 and the fifth reports it.
  EXPECT_EQ(expiredAfter, 5) << "five ticks after PutAccessInfo";

  PutAccessInfo("x", 3);
  DecrementTimers();  // slot 2 expires, slot 3 stays at 5
  DisableTimeoutTimer(2);
  DecrementTimers();  // 4
  // Pausing shows -1 in the countdown, as for an idle slot, but the 4 that was left is kept for
  // ResumeTimeoutTimer.
  PauseTimeoutTimer(3);
  EXPECT_EQ(Timeout[3].countdown, -1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(DecrementTimers(), -1) << "a paused slot is not counted";
  ResumeTimeoutTimer(3);
  EXPECT_EQ(Timeout[3].countdown, 4);

  // The slots are 0 to 3. Index 4 is refused with -1, and GetAccessInfo gives an empty string
  // there, not a null pointer.
  EXPECT_EQ(PutAccessInfo("x", 4), -1);
  EXPECT_STREQ(GetAccessInfo(4), "");
  EXPECT_EQ(DisableTimeoutTimer(4), -1);
  EXPECT_EQ(PauseTimeoutTimer(4), -1);
  EXPECT_EQ(ResumeTimeoutTimer(4), -1);
}

TEST(SearchDisplay, ShortnameKeepsDriveAndLastComponent) {
  char out[64];
  shortname(out, "C:\\ONE\\TWO\\THREE\\FOUR\\FIVE\\SIX\\SEVEN\\name.txt", 38);
  EXPECT_STREQ(out, "C:\\...\\name.txt");
  // A last component too long by itself is cut as well: "C:\...\" takes 7 characters, 28 of the
  // name follow and the closing dots take 3, which makes exactly 38.
  std::string last(40, 'n');
  shortname(out, ("C:\\ONE\\TWO\\THREE\\" + last).c_str(), 38);
  EXPECT_EQ(std::string(out), "C:\\...\\" + std::string(28, 'n') + "...");
  EXPECT_LE(std::string(out).size(), 38u);
  shortname(out, "C:\\short.txt", 38);
  EXPECT_STREQ(out, "C:\\short.txt");
  getfilename(out, "C:\\DIR\\file.ext");
  EXPECT_STREQ(out, "file.ext");
  // Without a backslash the whole text is the file name.
  getfilename(out, "plain");
  EXPECT_STREQ(out, "plain");
}

}  // namespace
