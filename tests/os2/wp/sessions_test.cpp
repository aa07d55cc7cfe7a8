// DosStartSession: the terminal that would open, and what it is asked to run.
#include <os2layer.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "wp_fixture.h"

namespace {

// Starts sessions with the recorder in place of the terminal and compares the logged command line
// with the one expected. Record fills in a STARTDATA that asks for a maximized window, and the
// tests change single fields or the environment before DosStartSession. Nothing runs the named
// program itself, as the recorder only notes its arguments.
class SessionTest : public DesktopFixture {
 protected:
  STARTDATA Record(PSZ name, const char* inputs, const char* title) {
    STARTDATA sd{};
    sd.Length = 60;
    sd.PgmTitle = const_cast<PSZ>(title);
    sd.PgmName = name;
    sd.PgmInputs = reinterpret_cast<PBYTE>(const_cast<char*>(inputs));
    sd.SessionType = SSF_TYPE_WINDOWABLEVIO;
    sd.PgmControl = SSF_CONTROL_MAXIMIZE;
    sd.InitXPos = 30;
    sd.InitYPos = 40;
    sd.InitXSize = 200;
    sd.InitYSize = 140;
    // The structure holds only pointers to this buffer and to the caller's strings, so those must
    // outlive the copy that is returned.
    sd.ObjectBuffer = objectBuffer;
    sd.ObjectBuffLen = sizeof objectBuffer;
    return sd;
  }
  char objectBuffer[256] = {};
};

}  // namespace

TEST_F(SessionTest, TerminalRunsTheProgramWithTitleAndSize) {
  MakeFile("c/BIN/TOOL.EXE", "#!/bin/false\n");
  SetModeBits("c/BIN/TOOL.EXE", 0755);
  STARTDATA sd = Record(const_cast<PSZ>("C:\\BIN\\TOOL.EXE"), "/x \"a b\"", "Delvix Shell");
  ULONG session = 0;
  PID pid = 0;
  ASSERT_EQ(DosStartSession(&sd, &session, &pid), 0u);
  EXPECT_NE(session, 0u);
  EXPECT_NE(pid, 0u);

  // With a position of its own the size is kept (in character cells).
  sd.PgmControl = SSF_CONTROL_SETPOS;
  sd.InitXSize = 640;
  sd.InitYSize = 480;
  ASSERT_EQ(DosStartSession(&sd, &session, &pid), 0u);
  std::string tool = Host("c/BIN/TOOL.EXE");
  // The quoted input "a b" arrives as one argument without its quotes.
  EXPECT_EQ(
      RecorderLines(),
      (std::vector<std::string>{
          "argv:", "-T",           "Delvix Shell", "-maximized", "-e",  tool,           "/x",
          "a b",   "tail:(unset)", "end",          "argv:",      "-T",  "Delvix Shell", "-geometry",
          "80x30", "-e",           tool,           "/x",         "a b", "tail:(unset)", "end"}));
}

TEST_F(SessionTest, CommandProcessorGetsItsRawTail) {
  std::string cmd, host;
  bool layer = false;
  if (os2layer::ResolveProgram("CMD.EXE", host, layer) != NO_ERROR || !layer)
    GTEST_SKIP() << "the command processor is not built";
  const char* inputs = "/K C:\\DVX\\SPCHDIR.CMD C: \\DATA";
  STARTDATA sd = Record(const_cast<PSZ>("CMD.EXE"), inputs, "Delvix command");
  ASSERT_EQ(DosStartSession(&sd, nullptr, nullptr), 0u);
  // The tail stays a single argument with its blanks untouched, and is also passed in the
  // environment variable that the recorder logs as "tail:".
  EXPECT_EQ(RecorderLines(),
            (std::vector<std::string>{"argv:", "-T", "Delvix command", "-maximized", "-e", host,
                                      inputs, std::string("tail:") + inputs, "end"}));
}

TEST_F(SessionTest, FailuresGiveNonZeroCodes) {
  MakeFile("c/BIN/TOOL.EXE", "#!/bin/false\n");
  SetModeBits("c/BIN/TOOL.EXE", 0755);
  STARTDATA sd = Record(const_cast<PSZ>("C:\\BIN\\TOOL.EXE"), "", "t");
  setenv("RECORDER_EXIT", "1", 1);  // a terminal that cannot open its window
  EXPECT_EQ(DosStartSession(&sd, nullptr, nullptr), static_cast<APIRET>(ERROR_SMG_START_FAILED));
  unsetenv("RECORDER_EXIT");

  setenv("DELVIX_TERMINAL", Host("no-such-terminal").c_str(), 1);
  EXPECT_NE(DosStartSession(&sd, nullptr, nullptr), 0u);
  // Brings back the working terminal, so that the failures below come from the program name and
  // the null pointer.
  setenv("DELVIX_TERMINAL", RECORDER_PATH, 1);

  STARTDATA missing = Record(const_cast<PSZ>("C:\\BIN\\NOTHERE.EXE"), "", "t");
  EXPECT_EQ(DosStartSession(&missing, nullptr, nullptr), static_cast<APIRET>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(DosStartSession(nullptr, nullptr, nullptr),
            static_cast<APIRET>(ERROR_INVALID_PARAMETER));
  auto lines = RecorderLines();
  // The absent terminal could log nothing, and the last two calls must fail before any terminal is
  // started.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "argv:"), 1);  // only the failing terminal ran
}
