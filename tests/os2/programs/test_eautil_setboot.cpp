// EAUTIL carries extended attributes byte for byte; SETBOOT records a restart
// of the emulated system and leaves the host alone.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <map>
#include <string>

#include "ea_file.h"
#include "layer_run.h"
#include "os2/fixture.h"

namespace {

using layertest::Cmd;

// Runs EAUTIL and SETBOOT through the command processor on drive C: and checks what they leave
// behind: attributes read back from the host files, and the restart log in the prefix. Attributes
// are compared as maps, so the order in which they are listed does not matter. The steps of the
// split and join test build on each other, since a split writes the file that a later join reads
// and may remove.
class EautilSetboot : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    ASSERT_TRUE(layertest::StandOnC());
  }

  std::map<std::string, std::string> Attributes(const std::string& rel) {
    std::vector<eafile::Attribute> list;
    std::string error;
    EXPECT_TRUE(eafile::ReadAttributes(Host(rel), list, error)) << error;
    return {list.begin(), list.end()};
  }
};

TEST_F(EautilSetboot, SplitAndJoinKeepEveryByte) {
  // Values with embedded zero bytes need an explicit length, or the string would end at the first
  // zero: 4 bytes plus "Notes" make 9, and 10 bytes plus "Text" make 14.
  const std::map<std::string, std::string> values = {
      {".LONGNAME", std::string("\xFD\xFF\x05\x00"
                                "Notes",
                                9)},
      {".TYPE", std::string("\xDF\xFF\x00\x00\x01\x00\xFD\xFF\x04\x00Text", 14)},
      {"empty", ""},
      {"binary", std::string("\x00\x01\r\n\x7F\x80\xFE\xFF", 8)},
      {"large", std::string(3000, '\xA5') + "end"},
  };
  MakeFile("c/src/a \"q\" & b.txt", "data");
  for (const auto& [name, value] : values) SetXattr("c/src/a \"q\" & b.txt", name, value);
  MakeFile("c/dst/target.txt", "copy");
  // One name that the source also has and one that it lacks: the join with /O must replace the
  // first and leave the second.
  SetXattr("c/dst/target.txt", "binary", "old value");
  SetXattr("c/dst/target.txt", "other", "stays");
  MakeDir("c/tmp");

  // The command lines of the copy engine.
  EXPECT_EQ(Cmd("EAUTIL \"C:\\src\\a \"\"q\"\" & b.txt\"  C:\\tmp\\ATTRIB.EA /P /S"), 0);
  EXPECT_EQ(Attributes("c/src/a \"q\" & b.txt"), values) << "/P keeps the source's attributes";
  EXPECT_EQ(Cmd("EAUTIL \"C:\\dst\\target.txt\"  C:\\tmp\\ATTRIB.EA /J /O"), 0);
  auto joined = values;
  joined["other"] = "stays";
  EXPECT_EQ(Attributes("c/dst/target.txt"), joined);
  EXPECT_FALSE(Exists("c/tmp/ATTRIB.EA")) << "joined without /P: the file is used up";

  // Without /O an attribute already present is refused and nothing changes.
  EXPECT_EQ(Cmd("EAUTIL \"C:\\src\\a \"\"q\"\" & b.txt\" C:\\tmp\\ATTRIB.EA /P /S"), 0);
  // Only "binary" clashes with the split file, yet the other four attributes must not be added
  // either, so the refusal has to come before anything is written or be undone.
  MakeFile("c/dst/second.txt");
  SetXattr("c/dst/second.txt", "binary", "mine");
  EXPECT_NE(Cmd("EAUTIL \"C:\\dst\\second.txt\" C:\\tmp\\ATTRIB.EA /J 2>NUL"), 0);
  EXPECT_EQ(Attributes("c/dst/second.txt"),
            (std::map<std::string, std::string>{{"binary", "mine"}}));

  // Split without /P takes the attributes off the file.
  EXPECT_EQ(Cmd("EAUTIL \"C:\\src\\a \"\"q\"\" & b.txt\" C:\\tmp\\MOVED.EA /S"), 0);
  EXPECT_TRUE(Attributes("c/src/a \"q\" & b.txt").empty());

  // Failures end non-zero with a message.
  EXPECT_NE(Cmd("EAUTIL \"C:\\dst\\target.txt\" C:\\tmp\\NONE.EA /J /O 2>NUL"), 0);
  MakeFile("c/tmp/BROKEN.EA", "DVXEA\x1a\x01");
  EXPECT_NE(Cmd("EAUTIL \"C:\\dst\\target.txt\" C:\\tmp\\BROKEN.EA /J /O 2>NUL"), 0);
  EXPECT_NE(Cmd("EAUTIL \"C:\\missing.txt\" C:\\tmp\\X.EA /P /S 2>NUL"), 0);
}

TEST_F(EautilSetboot, SetbootRecordsTheRestartInThePrefix) {
  // The installer's restart command, stray quote included.
  EXPECT_EQ(Cmd("SETBOOT /IBD:C\" >NUL"), 0);
  // Read before the bad requests, so that comparing again at the end shows that neither of them
  // added a line.
  std::string log = ReadFile("prefix/restart.log");
  EXPECT_NE(log.find("/IBD:C restart from drive C:"), std::string::npos) << log;
  EXPECT_NE(Cmd("SETBOOT /IBD:Q >NUL 2>NUL"), 0) << "no such drive";
  EXPECT_NE(Cmd("SETBOOT /REBOOTHOST >NUL 2>NUL"), 0);
  EXPECT_EQ(ReadFile("prefix/restart.log"), log) << "only the valid request is recorded";
}

}  // namespace
