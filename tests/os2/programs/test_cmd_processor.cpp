// cmd.exe as the program uses it: batch files, built-ins, result codes,
// pipes and names that must stay one argument all the way to a program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "cmd_syntax.h"
#include "layer_run.h"
#include "os2/fixture.h"

namespace {

using cmdsyntax::QuoteArgument;
using layertest::Cmd;

class CmdProcessor : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    ASSERT_TRUE(layertest::StandOnC());
  }

  // The OS/2 path of a host program (the host root is always a drive).
  std::string HostProgram(const std::string& host) {
    std::string os2;
    EXPECT_EQ(os2layer::Os2PathFromHost(host, os2), NO_ERROR);
    return os2;
  }
};

TEST_F(CmdProcessor, BatchFileTakesArgumentsAndChangesDrive) {
  MakeDir("d/My Dir");
  MakeFile(
      "c/T/TEST.CMD",
      "@echo off\r\n%1\r\ncd %2\r\ncd >C:\\where.txt\r\necho [%1] [%2] [%3]>>C:\\where.txt\r\n");
  EXPECT_EQ(Cmd("C:\\T\\TEST.CMD D: \"\\My Dir\" >C:\\stdout.txt"), 0);
  EXPECT_EQ(ReadFile("c/where.txt"), "D:\\My Dir\r\n[D:] [\"\\My Dir\"] []\r\n");
  EXPECT_EQ(ReadFile("c/stdout.txt"), "") << "echo off hides the lines";

  // With echo on each line is shown with the prompt before it runs.
  MakeFile("c/T/SHOW.CMD", "echo one\r\n:label\r\nrem two\r\n");
  EXPECT_EQ(Cmd("C:\\T\\SHOW.CMD >C:\\stdout.txt"), 0);
  EXPECT_EQ(ReadFile("c/stdout.txt"), "[C:\\]echo one\r\none\r\n[C:\\]rem two\r\n");

  // The shell command: the script's directory change stays for the prompt.
  MakeFile("c/T/SPCHDIR.CMD", "@echo off\r\n%1\r\ncd %2\r\n");
  MakeFile("c/input.txt", "cd >C:\\prompt.txt\nexit 4\n");
  EXPECT_EQ(
      layertest::Run("cmd.exe", "/K C:\\T\\SPCHDIR.CMD D: \"\\My Dir\" >NUL", Host("c/input.txt")),
      4);
  EXPECT_EQ(ReadFile("c/prompt.txt"), "D:\\My Dir\r\n");
}

TEST_F(CmdProcessor, OperatorsAndResultCodes) {
  std::string tr = HostProgram("/usr/bin/tr");
  std::string sort = HostProgram("/usr/bin/sort");
  MakeFile("c/in.txt", "b\r\na\r\n");
  struct Case {
    std::string line;
    int code;
    std::string output;  // of C:\o.txt, when the line writes it
  } cases[] = {
      {"exit 3", 3, ""},
      {"echo a>C:\\o.txt && echo b>>C:\\o.txt", 0, "a\r\nb\r\n"},
      {"unzip.exe -Z -l \"C:\\missing.zip\" >NUL 2>NUL", 9, ""},
      {"unzip.exe -Z -l \"C:\\missing.zip\" >NUL 2>&1 || echo failed>C:\\o.txt", 0, "failed\r\n"},
      {"echo a>C:\\o.txt || echo b>C:\\o.txt", 0, "a\r\n"},
      {"nosuchprogram 2>NUL", 127, ""},
      {"nosuchprogram 2>NUL & echo next>C:\\o.txt", 0, "next\r\n"},
      {"echo x | " + tr + " x y >C:\\o.txt", 0, "y\r\n"},
      {"type C:\\in.txt | " + tr + " -d \"\\r\" | " + sort + " >C:\\o.txt", 0, "a\nb\n"},
      {HostProgram("/usr/bin/false"), 1, ""},
      {"echo x >", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    MakeFile("c/o.txt", "");
    EXPECT_EQ(Cmd(c.line), c.code);
    EXPECT_EQ(ReadFile("c/o.txt"), c.output);
  }
}

// Names that carry the command processor's own syntax reach a host program
// and the built-ins as one argument each.
TEST_F(CmdProcessor, HostileNamesStayOneArgument) {
  const std::set<std::string> names = {"a\"b",       "q\"\"", "a&b|c",  "<in>out", "x^y", "$HOME",
                                       "`id`",       "$(id)", "%PATH%", "50%",     "a b", "-rf",
                                       "semi;colon", "(p)",   "ümlaut", "2>&1",    "@at"};
  std::string touch = HostProgram("/usr/bin/touch");
  MakeDir("c/h");
  for (const auto& name : names)
    EXPECT_EQ(Cmd(touch + " " + QuoteArgument("C:\\h\\" + name)), 0) << name;
  std::set<std::string> made;
  for (const auto& e : std::filesystem::directory_iterator(Host("c/h")))
    made.insert(e.path().filename().string());
  EXPECT_EQ(made, names);

  // The same names through copy, type, ren and del.
  MakeFile("c/src.txt", "content");
  for (const std::string name : {"a\"b", "a&b|c", "%PATH%", "a b", "(p)"}) {
    SCOPED_TRACE(name);
    std::string target = QuoteArgument("C:\\k\\" + name);
    ASSERT_EQ(
        Cmd("md C:\\k & copy C:\\src.txt " + target + " >NUL & type " + target + " >C:\\o.txt"), 0);
    EXPECT_EQ(ReadFile("c/o.txt"), "content");
    EXPECT_EQ(Cmd("ren " + target + " " + QuoteArgument(name + "2")), 0);
    EXPECT_TRUE(Exists("c/k/" + name + "2"));
    EXPECT_EQ(Cmd("del " + QuoteArgument("C:\\k\\" + name + "2") + " & rd C:\\k"), 0);
    EXPECT_FALSE(Exists("c/k"));
  }
}

TEST_F(CmdProcessor, FileBuiltinsWithWildcardsAndDrives) {
  MakeFile("c/w/one.txt", "1");
  MakeFile("c/w/two.txt", "2");
  MakeFile("c/w/keep.dat", "3");
  MakeDir("d/sub dir");
  EXPECT_EQ(Cmd("md C:\\x & copy C:\\w\\*.txt C:\\x >NUL & ren C:\\x\\*.txt *.bak & "
                "dir /B C:\\x >C:\\o.txt"),
            0);
  std::string listing = ReadFile("c/o.txt");
  EXPECT_NE(listing.find("one.bak\r\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("two.bak\r\n"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("keep"), std::string::npos) << listing;

  EXPECT_EQ(Cmd("del C:\\w\\*.txt"), 0);
  EXPECT_FALSE(Exists("c/w/one.txt"));
  EXPECT_TRUE(Exists("c/w/keep.dat"));
  EXPECT_NE(Cmd("del C:\\w\\*.txt 2>NUL"), 0) << "nothing left to delete";
  EXPECT_NE(Cmd("rd C:\\w 2>NUL"), 0) << "not empty";

  // cd on another drive changes that drive's directory only.
  EXPECT_EQ(Cmd("cd D:\\sub dir & cd >C:\\o.txt & cd D: >>C:\\o.txt & D: & cd >>C:\\o.txt"), 0);
  EXPECT_EQ(ReadFile("c/o.txt"), "C:\\\r\nD:\\sub dir\r\nD:\\sub dir\r\n");
}

// True while some process has the text among its arguments.
bool ProcessWithArgument(const std::string& text) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    try {
      std::ifstream in(e.path() / "cmdline", std::ios::binary);
      std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (cmdline.find(text) != std::string::npos) return true;
    } catch (const std::exception&) {
      // The process ended while it was read.
    }
  }
  return false;
}

// Cancelling a search ends cmd.exe's process tree; the layer program it
// started in a process group of its own, and that program's host child, end
// with it.
TEST_F(CmdProcessor, EndingTheTreeEndsTheProgramsItStarted) {
  MakeFile("c/wait here.txt");
  std::string marker = Host("c/wait here.txt");
  setenv("VISUAL", "/usr/bin/tail -f", 1);  // runs until it is ended
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  std::string block = std::string("cmd.exe") + '\0' + " /C e.exe \"C:\\wait here.txt\"" + '\0';
  RESULTCODES res{};
  char failed[CCHMAXPATH];
  ASSERT_EQ(
      DosExecPgm(failed, sizeof failed, EXEC_ASYNCRESULT, block.c_str(), nullptr, &res, "cmd.exe"),
      NO_ERROR);
  PID pid = res.codeTerminate;
  for (int i = 0; i < 200 && !ProcessWithArgument(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_TRUE(ProcessWithArgument(marker)) << "the editor never started";

  ASSERT_EQ(DosKillProcess(DKP_PROCESSTREE, pid), NO_ERROR);
  PID ended = 0;
  EXPECT_EQ(DosWaitChild(DCWA_PROCESSTREE, DCWW_WAIT, &res, &ended, pid), NO_ERROR);
  for (int i = 0; i < 200 && ProcessWithArgument(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_FALSE(ProcessWithArgument(marker)) << "the editor outlived the processor";
  unsetenv("VISUAL");
}

// /C with one program and only redirections runs it in place of the
// processor: the program has the processor's process id. A line of more
// than one command keeps the processor, which waits for each.
TEST_F(CmdProcessor, OneProgramRunsInPlaceOfTheProcessor) {
  const std::string sh = HostProgram("/bin/sh");
  struct Case {
    std::string line;
    bool inPlace;
  } cases[] = {
      {sh + " -c \"echo $$\" >C:\\pid.txt", true},
      {"unzip.exe -Z -l C:\\none.zip >NUL && " + sh + " -c \"echo $$\" >C:\\pid.txt", false},
      {"echo x >NUL & " + sh + " -c \"echo $$\" >C:\\pid.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::filesystem::remove(Host("c/pid.txt"));
    std::string block = std::string("cmd.exe") + '\0' + " /C " + c.line + '\0';
    RESULTCODES res{};
    char failed[CCHMAXPATH];
    ASSERT_EQ(DosExecPgm(failed, sizeof failed, EXEC_ASYNCRESULT, block.c_str(), nullptr, &res,
                         "cmd.exe"),
              NO_ERROR);
    const PID pid = res.codeTerminate;
    PID ended = 0;
    ASSERT_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &ended, pid), NO_ERROR);
    std::string shown = ReadFile("c/pid.txt");
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
    if (c.inPlace)
      EXPECT_EQ(shown, std::to_string(pid));
    else
      EXPECT_NE(shown, std::to_string(pid));
  }
}

}  // namespace
