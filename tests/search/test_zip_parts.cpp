// The pieces of the archive search that need no archive: the digest, the
// listing reader, the archive name test, quoting and the extraction path.
#include <gtest/gtest.h>
#include <os2.h>

#include <cstring>
#include <string>
#include <vector>

#include "search/md5.h"
#include "search/zipcommand.h"
#include "search/zipextract.h"
#include "search/ziplisting.h"
#include "search/zipsearch.h"
#include "settings/settings_store.h"

namespace {

std::string Hex(const UCHAR* d) {
  std::string out;
  char two[3];
  for (int i = 0; i < MD5_DIGEST_SIZE; ++i) {
    std::snprintf(two, sizeof two, "%02x", d[i]);
    out += two;
  }
  return out;
}

std::string Md5(const std::string& text, size_t piece) {
  MD5CONTEXT c;
  MD5Init(&c);
  for (size_t at = 0; at < text.size(); at += piece)
    MD5Update(&c, reinterpret_cast<const UCHAR*>(text.data()) + at,
              static_cast<ULONG>(std::min(piece, text.size() - at)));
  UCHAR d[MD5_DIGEST_SIZE];
  MD5Final(d, &c);
  return Hex(d);
}

// The test suite of RFC 1321, fed whole and in pieces that straddle blocks.
TEST(ZipDigest, Rfc1321TestSuite) {
  const struct {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases)
    for (size_t piece : {size_t{1000}, size_t{1}, size_t{7}, size_t{64}})
      EXPECT_EQ(Md5(c.text, piece), c.digest) << "'" << c.text << "' in pieces of " << piece;
}

// Lengths around the padding boundary (55, 56, 64 bytes) against digests
// computed elsewhere.
TEST(ZipDigest, PaddingBoundaries) {
  EXPECT_EQ(Md5(std::string(55, 'a'), 1000), "ef1772b6dff9a122358552954ad0df65");
  EXPECT_EQ(Md5(std::string(56, 'a'), 1000), "3b0c8ac703f828b04c6c197006d17218");
  EXPECT_EQ(Md5(std::string(64, 'a'), 1000), "014842d480b571495a4a0363793f7367");
}

TEST(ZipNames, ArchiveNameTestAndDirectoryName) {
  const struct {
    const char* name;
    LONG archive;
  } names[] = {{"x.zip", 1}, {"x.Zip", 1}, {"X.ZIP", 1}, {".zip", 1},   {"x.zipx", 0},
               {"xzip", 0},  {"zip", 0},   {"x.zi", 0},  {"x.zip.", 0}, {"", 0}};
  for (const auto& n : names) EXPECT_EQ(isarchieve(n.name), n.archive) << n.name;

  CHAR text[TMPDIRNAME_SIZE] = "";  // the empty path has the digest of no bytes
  CreateTmpDirName(text);
  EXPECT_STREQ(text, "TmpD41D8CD98F00B204E9800998ECF8427E");

  CHAR path[] = "C:\\a/b/c";
  strchrrep(path, '/', '\\');
  EXPECT_STREQ(path, "C:\\a\\b\\c");
}

// Whatever a name holds, quoting gives one argument: only the quote itself
// changes (doubled).
TEST(ZipCommand, QuotingDoublesQuotesOnly) {
  EXPECT_EQ(CmdQuote("C:\\A B\\x.zip"), "\"C:\\A B\\x.zip\"");
  EXPECT_EQ(CmdQuote("say \"hi\".txt"), "\"say \"\"hi\"\".txt\"");
  EXPECT_EQ(CmdQuote("C:\\dir\\"), "\"C:\\dir\\\"");
  EXPECT_EQ(CmdQuote("a&b>c|d%PATH%^e\r\nf"), "\"a&b>c|d%PATH%^e\r\nf\"");
  EXPECT_EQ(CmdQuote("\""), "\"\"\"\"");
}

// Where a member lands below its extraction directory: parts that could lead
// elsewhere are dropped, as unzip.exe drops them when it writes the file.
TEST(ZipCommand, ExtractedPathStaysBelowItsDirectory) {
  std::strcpy(NameTempDir, "C:\\P\\DvxfndTmp");
  const std::string tooLong(300, 'n');
  const struct {
    const char* member;
    const char* path;  // nullptr: nothing to open
  } cases[] = {
      {"docs\\read me.txt", "C:\\P\\DvxfndTmp\\TmpX\\docs\\read me.txt"},
      {"docs/read me.txt", "C:\\P\\DvxfndTmp\\TmpX\\docs\\read me.txt"},
      {"..\\..\\evil.txt", "C:\\P\\DvxfndTmp\\TmpX\\evil.txt"},
      {"a\\..\\..\\b\\.\\c.txt", "C:\\P\\DvxfndTmp\\TmpX\\a\\b\\c.txt"},
      {"\\abs.txt", "C:\\P\\DvxfndTmp\\TmpX\\abs.txt"},
      {"C:\\WINDOWS\\x.txt", "C:\\P\\DvxfndTmp\\TmpX\\WINDOWS\\x.txt"},
      {"..", nullptr},
      {"", nullptr},
      {tooLong.c_str(), nullptr},  // beyond the platform limit
  };
  for (const auto& c : cases) {
    CHAR out[CCHMAXPATH] = "unchanged";
    BOOL ok = ExtractedMemberPath("TmpX", c.member, out);
    EXPECT_EQ(ok, c.path != nullptr) << c.member;
    if (c.path) {
      EXPECT_STREQ(out, c.path) << c.member;
    }
  }
  std::strcpy(NameTempDir, "C:\\P\\DvxfndTmp\\");  // a trailing backslash does not double
  CHAR out[CCHMAXPATH];
  ASSERT_TRUE(ExtractedMemberPath("TmpX", "m.txt", out));
  EXPECT_STREQ(out, "C:\\P\\DvxfndTmp\\TmpX\\m.txt");
  NameTempDir[0] = '\0';
}

// A listing line in the layout of unzip.exe: attributes, size, date, name.
std::string Line(const std::string& attrs, ULONG size, const std::string& date,
                 const std::string& name) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%s  3.0 unx %11u tx %8u defN %s %s\r\n", attrs.c_str(),
                static_cast<unsigned>(size), 13u, date.c_str(), name.c_str());
  return buf;
}

struct Fed {
  std::vector<ZIPENTRY> entries;
  std::vector<std::string> trailers;
};

Fed Feed(const std::string& listing) {
  ZIPLISTING l;
  ZipListingInit(&l);
  Fed fed;
  for (char c : listing) {
    ULONG event = ZipListingFeed(&l, c);
    if (event == ZLE_ENTRY) fed.entries.push_back(l.entry);
    if (event == ZLE_TRAILER) fed.trailers.push_back(l.trailer);
  }
  return fed;
}

const std::string kHeader = "Archive:  C:\\A\\B.ZIP   481 bytes   3 files\r\n";
const std::string kSummary = "3 files, 19 bytes uncompressed, 19 bytes compressed:  0.0%\r\n";

TEST(ZipListing, ColumnsOfAnEntry) {
  // The layout unzip.exe documents, character for character.
  ASSERT_EQ(Line("-rw-a--", 100000123, "31-Dec-99 23:58", "docs/read me.txt"),
            "-rw-a--  3.0 unx   100000123 tx       13 defN 31-Dec-99 23:58 docs/read me.txt\r\n");
  Fed fed = Feed(kHeader + Line("drw----", 0, "22-Dec-26 03:28", "docs/") +
                 Line("-rw-ahs", 100000123, "31-Dec-99 23:58", "docs/read me.txt") +
                 Line("-r-----", 7, "01-Jan-80 00:00", "  lead and trail  ") + kSummary);
  ASSERT_EQ(fed.entries.size(), 3u);
  EXPECT_TRUE(fed.entries[0].directory);
  EXPECT_STREQ(fed.entries[0].path, "docs/");
  const ZIPENTRY& e = fed.entries[1];
  EXPECT_FALSE(e.directory);
  EXPECT_EQ(e.attributes, static_cast<ULONG>(FILE_ARCHIVED | FILE_HIDDEN | FILE_SYSTEM));
  EXPECT_EQ(e.size, 100000123u);
  EXPECT_EQ(e.day, 31u);
  EXPECT_EQ(e.month, 12u);
  EXPECT_EQ(e.year, 1999u);
  EXPECT_EQ(e.hours, 23u);
  EXPECT_EQ(e.minutes, 58u);
  EXPECT_STREQ(e.path, "docs/read me.txt");
  EXPECT_EQ(fed.entries[2].attributes, static_cast<ULONG>(FILE_READONLY));
  EXPECT_STREQ(fed.entries[2].path, "  lead and trail  ") << "blanks belong to the name";
  EXPECT_TRUE(fed.trailers.empty()) << "the summary is the last line: nothing to warn about";

  HitRecord rec;
  ZipEntryToRecord(&e, &rec);
  EXPECT_EQ(rec.fdateLastWrite.year, 19u);
  EXPECT_EQ(rec.fdateLastWrite.month, 12u);
  EXPECT_EQ(rec.fdateLastWrite.day, 31u);
  EXPECT_EQ(rec.ftimeLastWrite.hours, 23u);
  EXPECT_EQ(rec.ftimeLastWrite.minutes, 58u);
  EXPECT_EQ(rec.ftimeLastWrite.twosecs, 0u);
  EXPECT_EQ(rec.cbFile, 100000123);
  EXPECT_EQ(rec.attrFile, e.attributes);
  EXPECT_EQ(rec.fdateCreation.year + rec.fdateCreation.month + rec.fdateLastAccess.day, 0u);
}

// Month letters in any case; an unknown month keeps the previous line's;
// two-digit years: above 70 in the 1900s, 70 and below in the 2000s.
TEST(ZipListing, MonthsAndYears) {
  const char* months[] = {"Jan", "feb", "MAR", "Apr", "may", "JUN",
                          "Jul", "aUg", "Sep", "OCT", "nov", "Dec"};
  std::string text = kHeader;
  for (int i = 0; i < 12; ++i)
    text += Line("-rw-a--", 1, std::string("01-") + months[i] + "-26 10:00", "m");
  for (const char* m : {"Mar", "MAR", "mar"})
    text += Line("-rw-a--", 1, std::string("15-") + m + "-71 10:00", "m");
  text += Line("-rw-a--", 1, "15-Xyz-70 10:00", "keeps March");
  text += Line("-rw-a--", 1, "15-Jun-00 10:00", "y2k");
  Fed fed = Feed(text);
  ASSERT_EQ(fed.entries.size(), 17u);
  for (ULONG i = 0; i < 12; ++i) EXPECT_EQ(fed.entries[i].month, i + 1) << months[i];
  for (int i = 12; i < 15; ++i) {
    EXPECT_EQ(fed.entries[i].month, 3u);
    EXPECT_EQ(fed.entries[i].year, 1971u);
  }
  EXPECT_EQ(fed.entries[15].month, 3u);
  EXPECT_EQ(fed.entries[15].year, 2070u);
  EXPECT_EQ(fed.entries[16].year, 2000u);

  // 1971 cannot be packed: the record gets the earliest date it can hold.
  HitRecord rec;
  ZipEntryToRecord(&fed.entries[12], &rec);
  EXPECT_EQ(rec.fdateLastWrite.year, 0u);
  EXPECT_EQ(rec.fdateLastWrite.month, 1u);
  EXPECT_EQ(rec.fdateLastWrite.day, 1u);
  ZipEntryToRecord(&fed.entries[15], &rec);
  EXPECT_EQ(rec.fdateLastWrite.year, 90u);
}

// The first line after the entries ends them; it is reported as a warning
// only when more text follows, and nothing after it is read.
TEST(ZipListing, FirstLineAfterTheEntriesEndsTheListing) {
  const std::string entry = Line("-rw-a--", 5, "22-Dec-26 03:28", "a.txt");
  const std::string later = Line("-rw-a--", 5, "22-Dec-26 03:28", "after.txt");
  const std::string warning =
      "warning [C:\\B.ZIP]:  8 extra bytes at beginning or within zipfile\r\n";
  const struct {
    std::string listing;
    size_t entries;
    std::vector<std::string> trailers;
  } cases[] = {
      {kHeader + entry + warning + later + kSummary,
       1,
       {"warning [C:\\B.ZIP]:  8 extra bytes at beginning or within zipfile"}},
      {kHeader + entry + kSummary, 1, {}},
      {kHeader + entry + warning, 1, {}},                    // nothing follows it
      {entry + entry + kSummary, 1, {}},                     // the first line is always the header
      {kHeader + entry + "\r\n" + later + kSummary, 1, {}},  // an empty line ends the entries
      {kHeader + "-rw-a--  3.0 unx           5 tx        5 defN 22-Dec-26 03:28 unix.txt\n" + entry,
       2,
       {}},  // a bare line feed ends a line too
      {kHeader, 0, {}},
      {"", 0, {}},
  };
  for (const auto& c : cases) {
    Fed fed = Feed(c.listing);
    EXPECT_EQ(fed.entries.size(), c.entries) << c.listing;
    EXPECT_EQ(fed.trailers, c.trailers) << c.listing;
    for (const ZIPENTRY& e : fed.entries) EXPECT_STRNE(e.path, "after.txt") << c.listing;
  }
}

// A member path longer than the buffer is marked, never overruns; a warning
// line longer than its buffer is cut.
TEST(ZipListing, LongTextsAreCutOnPurpose) {
  std::string longName(CCHMAXPATH + 40, 'n');
  std::string longWarning(ZIPLISTING_LINE_SIZE + 50, 'w');
  Fed fed = Feed(kHeader + Line("-rw-a--", 1, "22-Dec-26 03:28", longName) + longWarning + "\r\n" +
                 kSummary);
  ASSERT_EQ(fed.entries.size(), 1u);
  EXPECT_TRUE(fed.entries[0].pathTooLong);
  EXPECT_EQ(std::strlen(fed.entries[0].path), static_cast<size_t>(CCHMAXPATH - 1));
  ASSERT_EQ(fed.trailers.size(), 1u);
  EXPECT_EQ(fed.trailers[0], longWarning.substr(0, ZIPLISTING_LINE_SIZE - 1));
}

}  // namespace
