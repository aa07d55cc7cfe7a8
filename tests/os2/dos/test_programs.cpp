// Programs: name resolution, DosExecPgm in its three modes, exit codes,
// DosWaitChild without waiting, killing a process tree, what a host program
// receives (split arguments, translated paths, environment), and the command
// tail convention of the layer's programs.
#include <os2.h>
#include <os2layer.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "os2/fixture.h"

namespace {

// Drive P: holds the test programs, among them childprog.exe.
class ProgramTest : public LayerFixture {
 protected:
  // The base set-up has to come first, because the table it leaves is then replaced as a whole.
  // That is why C: and D: are listed again beside P:.
  void SetUp() override {
    LayerFixture::SetUp();
    UseDrives(std::string("C={root}/c,boot;D={root}/d;P=") + DELVIX_TEST_BIN);
  }

  // Argument block "prog\0tail\0\0".
  static std::string Block(const std::string& tail) {
    // The zeros are added as single characters, since a literal with zeros inside would be cut at
    // the first one when it becomes a std::string. For "exit 3" the block holds the program name,
    // a zero, the tail and two more zeros.
    return std::string("childprog.exe") + '\0' + tail + '\0' + '\0';
  }

  // Starts the program by a name in capitals and without extension, so each run also passes
  // through program resolution. What res holds afterwards depends on the mode: after EXEC_SYNC how
  // the program ended, after the asynchronous modes the process id in codeTerminate. The failure
  // buffer is local, so a caller learns of a failed start only from the return code.
  static APIRET Run(ULONG mode, const std::string& tail, RESULTCODES& res,
                    const char* env = nullptr) {
    char failed[260] = "";
    std::string block = Block(tail);
    return DosExecPgm(failed, sizeof failed, mode, block.c_str(), env, &res, "P:\\CHILDPROG");
  }
};

TEST_F(ProgramTest, ResolvesByPathOrAlongPathWithOptionalExe) {
  std::string host;
  // Starts as true, so that the first call must really write false for a program that is not one
  // of the layer's own.
  bool layer = true;
  for (const char* name : {"P:\\childprog.exe", "p:\\CHILDPROG"}) {
    ASSERT_EQ(os2layer::ResolveProgram(name, host, layer), NO_ERROR) << name;
    EXPECT_EQ(host, std::string(DELVIX_TEST_BIN) + "/childprog.exe");
    EXPECT_FALSE(layer);
  }
  MakeFile("c/CONFIG.SYS", "SET PATH=C:\\NOTHERE;P:\\;\r\n");
  ASSERT_EQ(os2layer::ResolveProgram("ChildProg", host, layer), NO_ERROR);
  EXPECT_EQ(host, std::string(DELVIX_TEST_BIN) + "/childprog.exe");
  EXPECT_EQ(os2layer::ResolveProgram("nosuchprogram", host, layer), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(os2layer::ResolveProgram("P:\\nosuch.exe", host, layer), ERROR_FILE_NOT_FOUND);
}

TEST_F(ProgramTest, SynchronousRunReportsHowTheProgramEnded) {
  struct Case {
    std::string tail;
    ULONG codeTerminate;
    ULONG codeResult;
  } cases[] = {
      {"exit 0", TC_EXIT, 0},
      {"exit 3", TC_EXIT, 3},
      {"exit 255", TC_EXIT, 255},
      {"segv", TC_TRAP, SIGSEGV},
  };
  for (const Case& c : cases) {
    // Both fields start at a value that no case expects. Starting from zero would let "exit 0"
    // pass even if the call filled in nothing, since TC_EXIT is zero as well.
    RESULTCODES res{99, 99};
    ASSERT_EQ(Run(EXEC_SYNC, c.tail, res), NO_ERROR) << c.tail;
    EXPECT_EQ(res.codeTerminate, c.codeTerminate) << c.tail;
    EXPECT_EQ(res.codeResult, c.codeResult) << c.tail;
  }
}

TEST_F(ProgramTest, AsynchronousChildIsCollectedWithoutWaiting) {
  RESULTCODES res{};
  // The child stays alive long enough for both queries without waiting to find it running, and
  // then ends with code 7.
  ASSERT_EQ(Run(EXEC_ASYNCRESULT, "sleep 300 7", res), NO_ERROR);
  PID child = res.codeTerminate;
  ASSERT_GT(child, 0u);
  RESULTCODES done{};
  PID ended = 0;
  EXPECT_EQ(DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &done, &ended, child),
            ERROR_CHILD_NOT_COMPLETE);
  // Process id 0 stands for any child, here with the same answer as the query by id.
  EXPECT_EQ(DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &done, &ended, 0), ERROR_CHILD_NOT_COMPLETE);
  ASSERT_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &done, &ended, child), NO_ERROR);
  EXPECT_EQ(ended, child);
  EXPECT_EQ(done.codeTerminate, static_cast<ULONG>(TC_EXIT));
  EXPECT_EQ(done.codeResult, 7u);
  EXPECT_EQ(DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &done, &ended, child), ERROR_INVALID_PROCID)
      << "collected once";

  // EXEC_ASYNC gives the process id too; an ended child is collected at once.
  ASSERT_EQ(Run(EXEC_ASYNC, "exit 4", res), NO_ERROR);
  ASSERT_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &done, &ended, 0), NO_ERROR);
  EXPECT_EQ(ended, res.codeTerminate);
  EXPECT_EQ(done.codeResult, 4u);
  // With no child left, a wait for any child gives ERROR_WAIT_NO_CHILDREN, whereas the wait for a
  // given id that was already collected gave ERROR_INVALID_PROCID.
  EXPECT_EQ(DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &done, &ended, 0), ERROR_WAIT_NO_CHILDREN);
}

TEST_F(ProgramTest, KillingAProcessTreeEndsTheGrandchildrenToo) {
  RESULTCODES res{};
  std::string os2pidFile = "C:\\grandchild.pid";
  ASSERT_EQ(Run(EXEC_ASYNCRESULT, "tree " + os2pidFile, res), NO_ERROR);
  PID child = res.codeTerminate;
  pid_t grandchild = 0;
  // The grandchild's id arrives through a file that may not exist yet. A failed read leaves 0, so
  // the loop tries again, up to 500 times 10 ms or about five seconds.
  for (int i = 0; i < 500 && grandchild == 0; ++i) {
    DosSleep(10);
    std::ifstream(Host("c/grandchild.pid")) >> grandchild;
  }
  ASSERT_GT(grandchild, 0);
  RESULTCODES done{};
  PID ended = 0;
  EXPECT_EQ(DosWaitChild(DCWA_PROCESSTREE, DCWW_NOWAIT, &done, &ended, child),
            ERROR_CHILD_NOT_COMPLETE);
  ASSERT_EQ(DosKillProcess(DKP_PROCESSTREE, child), NO_ERROR);
  ASSERT_EQ(DosWaitChild(DCWA_PROCESSTREE, DCWW_WAIT, &done, &ended, child), NO_ERROR);
  EXPECT_EQ(done.codeTerminate, static_cast<ULONG>(TC_KILLPROCESS));
  // The grandchild may be reaped while its status is read: then it is gone,
  // which is as good as ended (the C stream reports that quietly).
  std::string statPath = "/proc/" + std::to_string(grandchild) + "/stat";
  if (FILE* stat = std::fopen(statPath.c_str(), "r")) {
    char line[512];
    if (std::fgets(line, sizeof line, stat)) {
      // In the stat line the state letter follows the command name in parentheses. Z is a zombie:
      // it has ended and only waits to be reaped, so it passes, while another state means that the
      // kill missed it.
      EXPECT_NE(std::string(line).find(") Z"), std::string::npos)
          << "grandchild still runs: " << line;
    }
    std::fclose(stat);
  }
  // The wait above collected the child, so its id is no longer known.
  EXPECT_EQ(DosKillProcess(DKP_PROCESS, child), ERROR_INVALID_PROCID);
}

TEST_F(ProgramTest, HostProgramGetsSplitArgumentsWithHostPaths) {
  MakeDir("c/DIR");
  RESULTCODES res{};
  // The first path is where the program writes the arguments that follow, one a line, so it is
  // missing from the expected text. C:\DIR\new.txt and d:\a\b\c.txt become host paths though
  // neither file exists. Q: is not a drive and its argument stays as it is. The quotes around two
  // words go, and \"q arrives as a quote and a q.
  std::string tail = R"(args C:\out.txt "two words" C:\DIR\new.txt d:\a\b\c.txt Q:\x plain \"q)";
  ASSERT_EQ(Run(EXEC_SYNC, tail, res), NO_ERROR);
  ASSERT_EQ(res.codeResult, 0u);
  std::ifstream in(Host("c/out.txt"));
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "two words\n" + Host("c/DIR/new.txt") + "\n" + Host("d/a/b/c.txt") +
                           "\nQ:\\x\nplain\n\"q\n");
}

TEST_F(ProgramTest, EnvironmentBlockAddsToTheHostEnvironment) {
  setenv("DVX_INHERITED", "yes", 1);
  setenv("DVX_REPLACED", "old", 1);
  // The literal's own closing zero follows the written one and forms the empty string that ends
  // the block.
  const char env[] = "DVX_REPLACED=new\0DVX_ADDED=42\0";
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {{"DVX_INHERITED", "yes"}, {"DVX_REPLACED", "new"}, {"DVX_ADDED", "42"}};
  for (const Case& c : cases) {
    RESULTCODES res{};
    ASSERT_EQ(Run(EXEC_SYNC, std::string("env ") + c.name + " C:\\env.txt", res, env), NO_ERROR);
    EXPECT_EQ(ReadFile("c/env.txt"), c.value) << c.name;
  }
}

TEST_F(ProgramTest, MissingProgramIsNamedInTheFailureBuffer) {
  char failed[8];
  std::memset(failed, '#', sizeof failed);
  RESULTCODES res{};
  // The length passed is 5 and not the 8 of the array, so four letters and a zero fit: "nosu". The
  // # behind them shows that nothing was written past the given length.
  EXPECT_EQ(DosExecPgm(failed, 5, EXEC_SYNC, nullptr, nullptr, &res, "nosuchprogram"),
            ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(failed, "nosu");
  EXPECT_EQ(failed[5], '#');
  EXPECT_EQ(DosExecPgm(nullptr, 0, EXEC_TRACE, nullptr, nullptr, &res, "P:\\CHILDPROG"),
            ERROR_INVALID_FUNCTION);
}

TEST_F(ProgramTest, CommandTailSplitsByTheRuntimeRules) {
  struct Case {
    const char* tail;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"  a \t b  ", {"a", "b"}},
      {R"("a b" c)", {"a b", "c"}},
      {R"(x"y z"w)", {"xy zw"}},
      {R"("")", {""}},
      {R"(a\"b)", {"a\"b"}},
      {R"(a\\"b c")", {"a\\b c"}},
      {R"(a\\\"b)", {"a\\\"b"}},
      {R"(C:\DIR\ end\\)", {"C:\\DIR\\", "end\\\\"}},
      {R"( /C "C:\My Dir\x.cmd" "arg")", {"/C", "C:\\My Dir\\x.cmd", "arg"}},
  };
  for (const Case& c : cases) EXPECT_EQ(os2layer::SplitCommandTail(c.tail), c.args) << c.tail;
}

TEST_F(ProgramTest, LayerProgramTakesTheRawTailOnlyWhenMarked) {
  std::string raw = R"( /C copy "a b" c)";
  char prog[] = "cmd.exe";
  std::vector<char> tail(raw.begin(), raw.end());
  tail.push_back('\0');
  // Laid out as main would receive it: writable strings and a closing null pointer, which the
  // count of 2 leaves out.
  char* argv[] = {prog, tail.data(), nullptr};

  setenv("DELVIX_COMMAND_TAIL", raw.c_str(), 1);
  // The marker equals argv[1], so that argument is taken as the unsplit tail, with its leading
  // blank, and is then split behind the program name.
  EXPECT_EQ(os2layer::CommandTail(2, argv), raw);
  EXPECT_EQ(os2layer::ProgramArguments(2, argv),
            (std::vector<std::string>{"cmd.exe", "/C", "copy", "a b", "c"}));

  // Started from a host shell: no marker (or one that does not match), argv
  // as given, and a tail that splits back into the same arguments.
  unsetenv("DELVIX_COMMAND_TAIL");
  std::vector<std::string> asGiven{"cmd.exe", raw};
  EXPECT_EQ(os2layer::ProgramArguments(2, argv), asGiven);
  // Here the argument has blanks and quotes of its own, so the tail must be quoted in a way that
  // splitting undoes; otherwise one argument would come back as several.
  EXPECT_EQ(os2layer::SplitCommandTail(os2layer::CommandTail(2, argv)),
            std::vector<std::string>{raw});
  setenv("DELVIX_COMMAND_TAIL", "something else", 1);
  EXPECT_EQ(os2layer::ProgramArguments(2, argv), asGiven);
  unsetenv("DELVIX_COMMAND_TAIL");
}

}  // namespace
