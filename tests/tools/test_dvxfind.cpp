// dvxfind end to end: the program from the dist directory on a fixture tree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "os2/fixture.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct ToolRun {
  int rc = -1;
  std::string out, err;
  std::vector<std::string> lines;  // stdout split at line ends, sorted
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Dvxfind : public LayerFixture {
 protected:
  pid_t Spawn(const std::vector<std::string>& args) { return SpawnTo(args, root); }

  // Starts the tool with its output in dir/out and dir/err.
  pid_t SpawnTo(const std::vector<std::string>& args, const std::string& dir) {
    std::string program = std::string(DELVIX_DIST_DIR) + "/dvxfind";
    std::vector<char*> argv{program.data()};
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(
        &fa, 1, stdoutPath.empty() ? (dir + "/out").c_str() : stdoutPath.c_str(),
        O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    posix_spawn_file_actions_addopen(&fa, 2, (dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    return pid;
  }

  ToolRun Collect(pid_t pid) {
    ToolRun r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = Slurp(root + "/out");
    r.err = Slurp(root + "/err");
    std::istringstream s(r.out);
    for (std::string l; std::getline(s, l);) r.lines.push_back(l);
    std::sort(r.lines.begin(), r.lines.end());
    return r;
  }

  ToolRun Run(const std::vector<std::string>& args) { return Collect(Spawn(args)); }

  // Zips files below src/ (names relative to it) into the archive rel with
  // the host's zip.
  void Zip(const std::string& rel, const std::vector<std::string>& names) {
    MakeDir(rel.substr(0, rel.rfind('/')));
    std::vector<std::string> args{"/usr/bin/zip", "-q", Host(rel)};
    args.insert(args.end(), names.begin(), names.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, Host("src").c_str());
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "zip " << rel;
  }

  void MakeTree() {
    MakeFile("c/DATA/a.txt", "hello world");
    MakeFile("c/DATA/b.TXT", "HELLO");
    MakeFile("c/DATA/sub/c.txt", "other");
    MakeFile("c/DATA/big.log", std::string(5000, 'z'));
    MakeFile("c/DATA/ro.txt", "r");
    MakeFile("c/DATA/README", "no dot");
    MakeFile("c/DATA/" + kHostile, "hostile");
    MakeFile("c/DATA/.hidden.txt", "h");
    MakeFile("src/inner.dat", "stored data");
    Zip("c/DATA/pack.zip", {"inner.dat"});
    MakeFile("d/other.txt", "d");
    SetXattr("c/DATA/sub/c.txt", "MARK", "1");
    SetModeBits("c/DATA/ro.txt", 0444);
    SetLocalMtime("c/DATA/a.txt", 2024, 5, 1, 12, 0, 0);
    SetLocalMtime("c/DATA/b.TXT", 2024, 5, 2, 8, 30, 0);
  }

  const std::string kHostile = "-n 'q' \"d\" $x;%y% *? \xC3\xBC.txt";
  std::string cwd;         // the tool's current directory; empty: the test's
  std::string stdoutPath;  // where its output goes; empty: root/out
};

using Lines = std::vector<std::string>;

TEST_F(Dvxfind, EveryOptionSelectsTheRightFiles) {
  MakeTree();
  const std::string H = "C:\\DATA\\" + kHostile;
  struct {
    std::vector<std::string> args;
    Lines expected;
  } cases[] = {
      {{"C:\\DATA\\*.txt"},
       {"C:\\DATA\\.hidden.txt", H, "C:\\DATA\\a.txt", "C:\\DATA\\b.TXT", "C:\\DATA\\ro.txt",
        "C:\\DATA\\sub\\c.txt"}},
      {{"--no-subdirs", "C:\\DATA\\*.txt;*.log"},
       {"C:\\DATA\\.hidden.txt", H, "C:\\DATA\\a.txt", "C:\\DATA\\b.TXT", "C:\\DATA\\big.log",
        "C:\\DATA\\ro.txt"}},
      {{"C:\\DATA\\*.*"},  // exactly *.* means every name, also one without a dot
       {"C:\\DATA\\.hidden.txt", H, "C:\\DATA\\README", "C:\\DATA\\a.txt", "C:\\DATA\\b.TXT",
        "C:\\DATA\\big.log", "C:\\DATA\\pack.zip", "C:\\DATA\\ro.txt", "C:\\DATA\\sub\\c.txt"}},
      {{"C:\\DATA\\*.*;x"},  // ... but inside a list it needs a dot
       {"C:\\DATA\\.hidden.txt", H, "C:\\DATA\\a.txt", "C:\\DATA\\b.TXT", "C:\\DATA\\big.log",
        "C:\\DATA\\pack.zip", "C:\\DATA\\ro.txt", "C:\\DATA\\sub\\c.txt"}},
      {{"-t", "hello", "C:\\DATA\\*"}, {"C:\\DATA\\a.txt", "C:\\DATA\\b.TXT"}},
      {{"-s", "--text", "hello", "C:\\DATA\\*"}, {"C:\\DATA\\a.txt"}},
      {{"-s", "-i", "-t", "HELLO", "C:\\DATA\\*"}, {"C:\\DATA\\a.txt", "C:\\DATA\\b.TXT"}},
      {{"--ea", "MARK", "C:\\DATA\\*"}, {"C:\\DATA\\sub\\c.txt"}},
      {{"--no-ea", "MARK", "C:\\DATA\\*.txt"},
       {"C:\\DATA\\.hidden.txt", H, "C:\\DATA\\a.txt", "C:\\DATA\\b.TXT", "C:\\DATA\\ro.txt"}},
      {{"--ea", "", "C:\\DATA\\*"}, {"C:\\DATA\\sub\\c.txt"}},
      {{"--attr", "r+", "C:\\DATA\\*"}, {"C:\\DATA\\ro.txt"}},
      {{"--attr", "h+r-", "C:\\DATA\\*"}, {"C:\\DATA\\.hidden.txt"}},
      {{"--after", "2024-05-01 12:00", "--before", "2024-05-02 08:30", "C:\\DATA\\*"},
       {"C:\\DATA\\a.txt", "C:\\DATA\\b.TXT"}},
      {{"--after", "2024-05-01 12:01", "--before", "2024-05-02", "C:\\DATA\\*"},
       {"C:\\DATA\\b.TXT"}},
      {{"--before", "2024-05-01", "C:\\DATA\\*"}, {"C:\\DATA\\a.txt"}},
      {{"--min", "4K", "C:\\DATA\\*"}, {"C:\\DATA\\big.log"}},
      {{"--min", "5000", "--max", "5000", "C:\\DATA\\*"}, {"C:\\DATA\\big.log"}},
      {{"--max", "1B", "C:\\DATA\\*"}, {"C:\\DATA\\.hidden.txt", "C:\\DATA\\ro.txt"}},
      {{"--zip", "C:\\DATA\\*.zip"}, {"C:\\DATA\\pack.zip"}},
      {{"--only-zip", "C:\\DATA\\*"}, {"C:\\DATA\\pack.zip\\inner.dat"}},
      {{"cd:*.txt", "--no-subdirs"}, {"D:\\other.txt"}},
      {{"*cz:*.txt"}, {"D:\\other.txt"}},  // every drive but C: and the host root Z:
      {{"c:\\DATA\\sub\\*.txt"}, {"C:\\DATA\\sub\\c.txt"}},
  };
  // With and without the large-file library (minor version 45 binds it).
  for (const char* minor : {"45", "44"}) {
    setenv("DELVIX_VERSION_MINOR", minor, 1);
    for (const auto& c : cases) {
      ToolRun r = Run(c.args);
      Lines expected = c.expected;
      std::sort(expected.begin(), expected.end());
      std::string shown = ::testing::PrintToString(c.args) + " minor " + minor;
      EXPECT_EQ(r.lines, expected) << shown << "\nstderr: " << r.err;
      EXPECT_EQ(r.rc, expected.empty() ? 1 : 0) << shown;
      EXPECT_EQ(r.err, "") << shown;
    }
  }
  unsetenv("DELVIX_VERSION_MINOR");
}

TEST_F(Dvxfind, OutputFormats) {
  MakeTree();
  ToolRun r = Run({"--host", "C:\\DATA\\*hostile*;-n*"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.lines, Lines{Host("c/DATA/" + kHostile)}) << "a hostile name printed intact";

  r = Run({"--long", "C:\\DATA\\a.txt"});
  EXPECT_EQ(r.out, "01/05/2024\t12:00\t              11\tC:\\DATA\\a.txt\n");
  r = Run({"--long", "C:\\DATA\\big.log"});
  EXPECT_NE(r.out.find("\t           5,000\tC:\\DATA\\big.log\n"), std::string::npos) << r.out;
  r = Run({"--long", "C:\\DATA\\.hidden.txt"});
  EXPECT_NE(r.out.find("\tC:\\DATA\\.hidden.txt\th \n"), std::string::npos)
      << "the long listing keeps the marker: " << r.out;
}

// Archive members in every output form: the OS/2 path through the archive,
// the archive's host path with the member's path after "/", and the long form
// with the member marker.
TEST_F(Dvxfind, ArchiveMembers) {
  MakeFile("src/docs/read me.txt", "hello from inside");
  MakeFile("src/docs/x.doc", "hello doc");
  SetLocalMtime("src/docs/read me.txt", 2001, 2, 3, 4, 5, 0);
  Zip("c/A/B.ZIP", {"docs/read me.txt", "docs/x.doc"});
  MakeFile("c/A/loose.txt", "hello loose");
  const std::string member = "C:\\A\\B.ZIP\\docs\\read me.txt";
  struct {
    std::vector<std::string> args;
    Lines expected;
  } cases[] = {
      {{"--zip", "C:\\A\\*.txt"}, {member, "C:\\A\\loose.txt"}},
      {{"--only-zip", "C:\\*.txt"}, {member}},
      {{"--only-zip", "-t", "FROM INSIDE", "C:\\*"}, {member}},
      {{"--only-zip", "-t", "nowhere", "C:\\*"}, {}},
      {{"--zip", "--no-subdirs", "C:\\*.txt"}, {}},  // the archive lies below the root
      {{"--host", "--only-zip", "C:\\*.txt"}, {Host("c/A/B.ZIP") + "//docs/read me.txt"}},
      {{"--long", "--only-zip", "C:\\*.txt"},
       {"03/02/2001\t04:05\t              17\t" + member + "\tz "}},
  };
  for (const auto& c : cases) {
    ToolRun r = Run(c.args);
    Lines expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(r.lines, expected) << ::testing::PrintToString(c.args) << "\nstderr: " << r.err;
    EXPECT_EQ(r.rc, expected.empty() ? 1 : 0) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.err, "") << ::testing::PrintToString(c.args);
  }
}

TEST_F(Dvxfind, UsageAndStartErrors) {
  MakeTree();
  UseDrives("C={root}/c,boot;D={root}/d;E={root}/e,type=cdrom,media=0;F={root}/gone");
  MakeDir("e");
  struct {
    std::vector<std::string> args;
    std::string stderrPart;
  } cases[] = {
      {{}, "PATTERN"},
      {{"--bogus", "*"}, "unknown option"},
      {{"--after", "2024-13-01", "*"}, "--after"},
      {{"--before", "1979-12-31", "*"}, "--before"},
      {{"--min", "12Q", "*"}, "--min"},
      {{"--attr", "x+", "*"}, "--attr"},
      {{"-t"}, "needs a value"},
      {{"-t", std::string(60, 'x'), "*"}, "59"},
      {{"a:b:*.txt"}, "drive separator"},
      {{"C:\\A;B\\*.txt"}, "separated by ';'"},
      {{"c:"}, "empty"},
      {{"q:*.txt"}, "drive Q: does not exist"},
      {{"e:*.txt"}, "drive E: has no medium"},
      {{"f:*.txt"}, "drive F: has no directory on the host"},
      {{"one", "two", "three"}, "only one"},
      {{"*.txt", root + "/c/nowhere"}, "'" + root + "/c/nowhere' does not exist"},
      {{root + "/c/DATA/a.txt/*.txt"}, "is not a directory"},
      {{"C:\\NOWHERE\\*.txt"}, "C:\\NOWHERE' does not exist"},
      {{"*.txt", "Q:\\"}, "drive Q: does not exist"},
      {{"C:*.txt", root}, "DIRECTORY does not go"},
      {{"--min", "2K", "--max", "1K", "*"}, "--min is above --max"},
      {{"--after", "2024-05-02", "--before", "2024-05-01", "*"}, "--after is later"},
      {{";;"}, "only ';'"},
      {{"C:\\" + std::string(260, 'q')}, "at most 259"},
      {{"C:" + std::string(140, 'q') + ";" + std::string(140, 'r')}, "at most 262"},
      {{"--text=" + std::string(60, 'x'), "*"}, "59"},
      {{"--zip=yes", "*"}, "takes no value"},
      {{"-x", "*"}, "unknown option -x"},
  };
  for (const auto& c : cases) {
    ToolRun r = Run(c.args);
    EXPECT_EQ(r.rc, 2) << ::testing::PrintToString(c.args);
    EXPECT_NE(r.err.find(c.stderrPart), std::string::npos)
        << ::testing::PrintToString(c.args) << " stderr: " << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  ToolRun help = Run({"--help"});
  EXPECT_EQ(help.rc, 0);
  EXPECT_NE(help.out.find("--only-zip"), std::string::npos);
  EXPECT_NE(help.out.find("not entered unless -H"), std::string::npos);
  ToolRun version = Run({"--version"});
  EXPECT_EQ(version.rc, 0);
  EXPECT_EQ(version.out.rfind("dvxfind (Delvix) ", 0), 0u) << version.out;
}

// Where a pattern starts and how its hits print: drive patterns in OS/2
// form, host patterns as host paths, relative ones below the current
// directory and relative to it; --host and --os2 force a form.
TEST_F(Dvxfind, StartsAndOutputForms) {
  MakeTree();
  MakeFile("c/DATA/.dot/in.txt", "d");
  MakeFile("c/DATA/sub/deeper/d.txt", "d");
  MakeFile("c/DATA/marked/in.txt", "m");
  SetXattr("c/DATA/marked", "DOSATTRIB", std::string("0x2") + '\0');  // hidden by attribute
  cwd = Host("c/DATA");
  const std::string data = Host("c/DATA");
  struct {
    std::vector<std::string> args;
    Lines expected;
  } cases[] = {
      {{"--no-subdirs", "*.TXT"}, {".hidden.txt", "a.txt", "b.TXT", "ro.txt", kHostile}},
      {{"sub/*.txt"}, {"sub/c.txt", "sub/deeper/d.txt"}},
      {{"sub\\*.txt"}, {"sub/c.txt", "sub/deeper/d.txt"}},
      {{"*.txt", "sub"}, {"sub/c.txt", "sub/deeper/d.txt"}},
      {{"*.txt", "./sub/deeper/.."}, {"sub/c.txt", "sub/deeper/d.txt"}},
      {{"d.txt", data}, {data + "/sub/deeper/d.txt"}},
      {{data + "/sub/*.txt"}, {data + "/sub/c.txt", data + "/sub/deeper/d.txt"}},
      {{"--os2", "sub/*.txt"}, {"C:\\DATA\\sub\\c.txt", "C:\\DATA\\sub\\deeper\\d.txt"}},
      {{"C:/DATA/sub/deeper/*.txt"}, {"C:\\DATA\\sub\\deeper\\d.txt"}},
      {{"--host", "C:\\DATA\\sub\\deeper\\*"}, {data + "/sub/deeper/d.txt"}},
      {{"*.txt", "C:\\DATA\\sub\\deeper"}, {"C:\\DATA\\sub\\deeper\\d.txt"}},
      {{"in.txt"}, {}},  // dot and hidden directories are not entered ...
      {{"-H", "in.txt"}, {".dot/in.txt", "marked/in.txt"}},  // ... unless asked for
      {{"--only-zip", "*.dat"}, {"pack.zip//inner.dat"}},
      {{"--host", "--only-zip", "C:\\*.dat"}, {data + "/pack.zip//inner.dat"}},
  };
  for (const auto& c : cases) {
    ToolRun r = Run(c.args);
    Lines expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(r.lines, expected) << ::testing::PrintToString(c.args) << "\nstderr: " << r.err;
    EXPECT_EQ(r.rc, expected.empty() ? 1 : 0) << ::testing::PrintToString(c.args);
  }
}

// Option forms as getopt takes them, NUL-ended output and a failing output.
TEST_F(Dvxfind, OptionFormsPrint0AndWriteErrors) {
  MakeTree();
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-st", "hello", "C:\\DATA\\*"},
           {"-s", "--text=hello", "C:\\DATA\\*"},
           {"-sthello", "C:\\DATA\\*"},
           {"--case-sensitive", "--text", "hello", "--", "C:\\DATA\\*"}}) {
    ToolRun r = Run(args);
    EXPECT_EQ(r.lines, Lines{"C:\\DATA\\a.txt"}) << ::testing::PrintToString(args) << r.err;
  }
  ToolRun r = Run({"-0", "--no-subdirs", "C:\\DATA\\?.t*"});
  std::vector<std::string> paths;
  for (size_t at = 0, end; (end = r.out.find('\0', at)) != std::string::npos; at = end + 1)
    paths.push_back(r.out.substr(at, end - at));
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (Lines{"C:\\DATA\\a.txt", "C:\\DATA\\b.TXT"})) << r.out;
  EXPECT_EQ(r.out.find('\n'), std::string::npos);

  stdoutPath = "/dev/full";
  r = Run({"C:\\DATA\\*"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("could not be written"), std::string::npos) << r.err;
}

TEST_F(Dvxfind, EnvironmentPathListSearchesEachDirectory) {
  MakeTree();
  MakeFile("d/LIB/x.txt");
  setenv("DVXLIST", "C:\\DATA\\sub;.\\skip;D:\\LIB", 1);
  ToolRun r = Run({"%DVXLIST%\\*.txt"});
  EXPECT_EQ(r.lines, (Lines{"C:\\DATA\\sub\\c.txt", "D:\\LIB\\x.txt"})) << r.err;
  EXPECT_EQ(r.rc, 0);
  setenv("DVXLIST", "", 1);
  r = Run({"%DVXLIST%\\*.txt"});
  EXPECT_EQ(r.rc, 2);
  unsetenv("DVXLIST");
}

TEST_F(Dvxfind, CtrlCStopsTheSearch) {
  for (int d = 0; d < 60; ++d)
    for (int f = 0; f < 250; ++f)
      MakeFile("c/D" + std::to_string(d) + "/file" + std::to_string(f) + ".txt");
  // The output goes into a pipe that is read only in part until the
  // interrupt: the tool is held mid-walk however fast it walks.
  stdoutPath = root + "/pipe";
  ASSERT_EQ(mkfifo(stdoutPath.c_str(), 0600), 0);
  // Opened for reading first, so that the tool's open for writing does not
  // wait (the spawn waits for it).
  int fd = open(stdoutPath.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  pid_t pid = Spawn({"C:\\*"});
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string out(4096, '\0');
  ssize_t first = read(fd, out.data(), out.size());
  ASSERT_GT(first, 0);
  out.resize(static_cast<size_t>(first));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the pipe fills up
  kill(pid, SIGINT);
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fd);
  ToolRun r = Collect(pid);
  EXPECT_EQ(r.rc, 130) << r.err;
  const auto lines = std::count(out.begin(), out.end(), '\n');
  EXPECT_LT(lines, 15000) << "stopped before the walk ended";
  EXPECT_GT(lines, 0);
}

// Each run has a temporary directory of its own, DvxfndTmp\I<pid> beside
// the tool, and removes it when it ends, also after SIGTERM. Two runs over
// the same archives at once find the same members; a directory left by a
// killed run is removed by the next one, a running one's is left alone.
TEST_F(Dvxfind, EachRunOwnsItsTemporaryDirectory) {
  for (int a = 0; a < 12; ++a) {
    for (int m = 0; m < 5; ++m)
      MakeFile("src/m" + std::to_string(m) + ".txt", m % 2 ? "a needle inside" : "plain");
    Zip("c/Z/a" + std::to_string(a) + ".zip", {"m0.txt", "m1.txt", "m2.txt", "m3.txt", "m4.txt"});
  }
  const std::string tmp = std::string(DELVIX_DIST_DIR) + "/DvxfndTmp/";
  auto own = [&](pid_t pid) { return tmp + "I" + std::to_string(pid); };
  std::vector<std::string> args{"--only-zip", "-t", "needle", "C:\\Z\\*.txt"};
  for (int round = 0; round < 3; ++round) {
    std::vector<std::pair<pid_t, std::string>> runs;
    for (int i = 0; i < 2; ++i) {
      std::string dir = root + "/run" + std::to_string(i);
      MakeDir("run" + std::to_string(i));
      runs.emplace_back(SpawnTo(args, dir), dir);
    }
    std::vector<Lines> found;
    for (auto& [pid, dir] : runs) {
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Slurp(dir + "/err");
      EXPECT_EQ(Slurp(dir + "/err"), "");
      std::istringstream s(Slurp(dir + "/out"));
      Lines lines;
      for (std::string l; std::getline(s, l);) lines.push_back(l);
      std::sort(lines.begin(), lines.end());
      EXPECT_EQ(lines.size(), 24u) << "two needles in each of twelve archives";
      found.push_back(lines);
      EXPECT_FALSE(fs::exists(own(pid)));
      EXPECT_FALSE(fs::exists(own(pid) + ".LCK"));
    }
    EXPECT_EQ(found[0], found[1]) << "both runs find the same members";
  }

  // A slow run: its directory stays while another run starts and ends.
  for (int d = 0; d < 60; ++d)
    for (int f = 0; f < 250; ++f)
      MakeFile("c/D" + std::to_string(d) + "/file" + std::to_string(f) + ".txt");
  for (int sig : {SIGTERM, SIGKILL}) {
    pid_t slow = Spawn({"--zip", "C:\\*"});
    auto start = std::chrono::steady_clock::now();
    struct stat st {};
    while ((stat((root + "/out").c_str(), &st) != 0 || st.st_size == 0) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Held while the other run starts and ends: a fast walk could
    // otherwise end on its own meanwhile.
    kill(slow, SIGSTOP);
    ASSERT_TRUE(fs::is_directory(own(slow)));
    // Held still, so that it is surely running while the other run starts
    // and ends, however busy the machine is.
    kill(slow, SIGSTOP);
    MakeDir("run0");
    pid_t other = SpawnTo({"C:\\Z\\*.zip"}, root + "/run0");
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_TRUE(fs::is_directory(own(slow))) << "a running tool's directory is left alone";
    kill(slow, sig);
    kill(slow, SIGCONT);
    ToolRun r = Collect(slow);
    if (sig == SIGTERM) {
      EXPECT_EQ(r.rc, 128 + SIGTERM) << r.err;
      EXPECT_FALSE(fs::exists(own(slow))) << "removed after SIGTERM";
    } else {
      // A killed run cannot remove its directory; any run that starts now
      // does, also one of the other tests sharing this program directory.
      other = SpawnTo({"C:\\Z\\*.zip"}, root + "/run0");
      waitpid(other, &status, 0);
      EXPECT_FALSE(fs::exists(own(slow))) << "the next run removes a killed run's directory";
    }
  }
}

}  // namespace
