// The archive listing, read column by column as the program reads it, on
// archives that the host's zip builds in the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_spawn.h"
#include "layer_run.h"
#include "zip_fixture.h"

namespace {

// Builds archives with the host's zip, lists them through cmd.exe into a file and cuts each entry
// line at fixed columns. The fixture's List returns the lines without their CR LF, and ReadRow
// turns one of them into a Row whose fields are compared as text, so padding and leading zeros
// count. PatchCentral changes a finished archive and must therefore run between Zip and List.
// Columns in the comments count from 1, offsets in the code from 0.
struct Row {
  char type;
  char writable, archived, hidden, system;  // columns 3, 5, 6, 7
  std::string size;                         // columns 20..28, blanks kept
  std::string day, month, year, hour, minute;
  std::string name;  // column 63 to the end
};

// Column 63 is offset 62, and columns 20 to 28 are substr(19, 9). A line that is too short records
// a failure and gives a zeroed Row, because substr throws when its start lies past the end.
Row ReadRow(const std::string& line) {
  EXPECT_GE(line.size(), 63u) << line;
  Row r{};
  if (line.size() < 63) return r;
  r.type = line[0];
  r.writable = line[2];
  r.archived = line[4];
  r.hidden = line[5];
  r.system = line[6];
  r.size = line.substr(19, 9);
  r.day = line.substr(46, 2);
  r.month = line.substr(49, 3);
  r.year = line.substr(53, 2);
  r.hour = line.substr(56, 2);
  r.minute = line.substr(59, 2);
  r.name = line.substr(62);
  return r;
}

class UnzipListing : public ZipFixture {
 protected:
  // Lists through cmd.exe with the command line the program builds; returns
  // the listing split into lines, each checked to end in CR LF.
  std::vector<std::string> List(const std::string& os2archive, int expectedCode) {
    int code = layertest::Cmd("unzip.exe -Z -l \"" + os2archive + "\">C:\\TTmpLIST");
    EXPECT_EQ(code, expectedCode);
    std::string text = ReadFile("c/TTmpLIST");
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find("\r\n", start);
      EXPECT_NE(end, std::string::npos) << "last line lacks CR LF";
      // The expectation above only records the failure. Without this break, npos + 2 would wrap
      // around to 1 and the loop would start over near the front of the text.
      if (end == std::string::npos) break;
      lines.push_back(text.substr(start, end - start));
      EXPECT_EQ(lines.back().find('\n'), std::string::npos) << "a lone line feed";
      start = end + 2;
    }
    return lines;
  }

  // Rewrites fields of the central directory entry of one member.
  void PatchCentral(const std::string& rel, const std::string& member, int host, uint32_t external,
                    uint32_t size) {
    // Opening for both input and output keeps the content; output alone would empty the file
    // before it is read.
    std::fstream f(Host(rel), std::ios::in | std::ios::out | std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string data = ss.str();
    const std::string sig("PK\x01\x02", 4);
    // In a central directory entry the name length stands at offset 28 and the name at 46. Moving
    // on by 4 steps past the signature just found, so the search cannot stop on it again.
    for (size_t at = data.find(sig); at != std::string::npos; at = data.find(sig, at + 4)) {
      // The length is little-endian. The casts keep a byte of 0x80 or more from turning negative
      // where char is signed.
      uint16_t len = static_cast<uint16_t>(static_cast<unsigned char>(data[at + 28]) |
                                           (static_cast<unsigned char>(data[at + 29]) << 8));
      if (data.compare(at + 46, len, member) != 0) continue;
      // A host of -1 and a value of UINT32_MAX mean that the field stays as zip wrote it.
      if (host >= 0) data[at + 5] = static_cast<char>(host);
      // The DOS attributes are the low bits of this field: 0x27 is 0x01 read-only, 0x02 hidden,
      // 0x04 system and 0x20 archive. The copy relies on a little-endian host, since the archive
      // stores its numbers that way.
      if (external != UINT32_MAX) std::memcpy(&data[at + 38], &external, 4);
      if (size != UINT32_MAX) std::memcpy(&data[at + 24], &size, 4);
      // Reading left the position at the end of the file; the data has kept its length, so writing
      // from 0 replaces it exactly.
      f.seekp(0);
      f.write(data.data(), static_cast<std::streamsize>(data.size()));
      return;
    }
    FAIL() << member << " not in " << rel;
  }
};

TEST_F(UnzipListing, ColumnsCarryEveryField) {
  MakeFile("c/src/docs/read me.txt", "hello world");
  // The time is set after the content, since writing the file would move it on.
  SetLocalMtime("c/src/docs/read me.txt", 1999, 12, 31, 23, 58, 0);
  MakeFile("c/src/y2k.txt", "2000");
  SetLocalMtime("c/src/y2k.txt", 2000, 1, 1, 0, 0, 0);
  MakeFile("c/src/old.txt", "seventies");
  // The DOS date field of an archive starts at 1980, so this year can only come from the Unix time
  // that zip stores beside it.
  SetLocalMtime("c/src/old.txt", 1975, 6, 1, 12, 34, 0);
  MakeFile("c/src/locked.txt", "ro");
  SetLocalMtime("c/src/locked.txt", 2026, 3, 9, 7, 5, 0);
  SetModeBits("c/src/locked.txt", 0444);
  // Nine digits fill the size column completely, which puts the check for a blank in front of it
  // to the test.
  MakeSparseFile("c/src/big.bin", 100000123);
  SetLocalMtime("c/src/big.bin", 2010, 8, 15, 10, 20, 0);
  MakeFile("c/src/huge.bin", "x");
  MakeFile("c/src/fat.txt", "dos");
  Zip(Host("c/A B/t.zip"), {"docs/", "docs/read me.txt", "y2k.txt", "old.txt", "locked.txt",
                            "big.bin", "huge.bin", "fat.txt"});
  // An entry written on a DOS file system (read-only, hidden, system,
  // archived) and one whose size does not fit the column.
  PatchCentral("c/A B/t.zip", "fat.txt", 0, 0x27, UINT32_MAX);
  // Ten digits do not fit the nine columns, and the listing must show 999999999 instead. The value
  // stays below UINT32_MAX, which would mean no change.
  PatchCentral("c/A B/t.zip", "huge.bin", -1, UINT32_MAX, 4000000000u);

  std::vector<std::string> lines = List("C:\\A B\\t.zip", 0);
  ASSERT_EQ(lines.size(), 10u);  // header, eight entries, summary
  EXPECT_NE(lines[0].find("t.zip"), std::string::npos);
  // Entry lines start with '-' or 'd', so the header and the summary must not, or they would pass
  // for entries.
  EXPECT_NE(lines[0][0], '-');
  EXPECT_NE(lines[0][0], 'd');
  char last = lines.back()[0];
  EXPECT_TRUE(last != '-' && last != 'd') << lines.back();

  // A null day skips the date and time checks; these entries were given no fixed time.
  struct Expected {
    char type, writable, archived, hidden, system;
    const char* size;
    const char *day, *month, *year, *hour, *minute;
    const char* name;
  } expected[] = {
      {'d', 'w', '-', '-', '-', "        0", nullptr, nullptr, nullptr, nullptr, nullptr, "docs/"},
      {'-', 'w', '-', '-', '-', "       11", "31", "Dec", "99", "23", "58", "docs/read me.txt"},
      {'-', 'w', '-', '-', '-', "        4", "01", "Jan", "00", "00", "00", "y2k.txt"},
      {'-', 'w', '-', '-', '-', "        9", "01", "Jun", "75", "12", "34", "old.txt"},
      {'-', '-', '-', '-', '-', "        2", "09", "Mar", "26", "07", "05", "locked.txt"},
      {'-', 'w', '-', '-', '-', "100000123", "15", "Aug", "10", "10", "20", "big.bin"},
      {'-', 'w', '-', '-', '-', "999999999", nullptr, nullptr, nullptr, nullptr, nullptr,
       "huge.bin"},
      {'-', '-', 'a', 'h', 's', "        3", nullptr, nullptr, nullptr, nullptr, nullptr,
       "fat.txt"},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& e = expected[i];
    SCOPED_TRACE(lines[i + 1]);
    // Entries start at index 1, after the header, and keep the order in which the names were given
    // to zip.
    Row r = ReadRow(lines[i + 1]);
    EXPECT_EQ(r.type, e.type);
    EXPECT_EQ(r.writable, e.writable);
    EXPECT_EQ(r.archived, e.archived);
    EXPECT_EQ(r.hidden, e.hidden);
    EXPECT_EQ(r.system, e.system);
    EXPECT_EQ(r.size, e.size);
    EXPECT_EQ(r.name, e.name);
    EXPECT_EQ(lines[i + 1][18], ' ');  // the size never runs into the column before
    if (!e.day) continue;
    EXPECT_EQ(r.day, e.day);
    EXPECT_EQ(r.month, e.month);
    EXPECT_EQ(r.year, e.year);
    EXPECT_EQ(r.hour, e.hour);
    EXPECT_EQ(r.minute, e.minute);
  }
}

TEST_F(UnzipListing, WarningFollowsTheEntriesAndCodesPassThrough) {
  MakeFile("c/src/a.txt", "a");
  MakeFile("c/src/b.txt", "b");
  Zip(Host("c/clean.zip"), {"a.txt", "b.txt"});
  // Bytes in front of the archive: unzip warns and ends with 1.
  std::string archive = ReadFile("c/clean.zip");
  MakeFile("c/junk.zip", "JUNKJUNK" + archive);

  std::vector<std::string> lines = List("C:\\junk.zip", 1);
  // Header, two entries, the warning and at least one more line; the indexes below rely on this.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(ReadRow(lines[1]).name, "a.txt");
  EXPECT_EQ(ReadRow(lines[2]).name, "b.txt");
  // The first line after the entries is the warning, and more text follows.
  EXPECT_NE(lines[3].find("extra bytes"), std::string::npos) << lines[3];
  EXPECT_NE(lines[3].find("C:\\junk.zip"), std::string::npos) << "names the OS/2 path";
  EXPECT_NE(lines.back().find("2 files"), std::string::npos);

  MakeFile("c/not.zip", "this is no archive at all, only text that is long enough");
  // Runs the command directly because only the exit code matters here, while List would also check
  // the line ends of the output.
  EXPECT_EQ(layertest::Cmd("unzip.exe -Z -l \"C:\\not.zip\">C:\\TTmpLIST"), 9);
  EXPECT_EQ(layertest::Cmd("unzip.exe -Z -l \"C:\\missing.zip\">C:\\TTmpLIST"), 9);
}

}  // namespace
