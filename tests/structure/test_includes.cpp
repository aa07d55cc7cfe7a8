// Program code is written against the platform's interfaces alone: no file of
// a program directory includes a layer-internal header, Qt or a POSIX header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kProgramDirs[] = {"search",  "drives", "mainwin", "results", "settings",
                                    "syslevel", "dll",    "tools",   "actions", "browse",
                                    "Install"};

// Headers that belong to the layer or to the host.
const std::regex kForbidden(
    R"(^\s*#\s*include\s*[<"](os2layer\.h|os2pm\.h|Q[A-Za-z]+(\.h)?|Qt[A-Za-z]+/.*|unistd\.h|)"
    R"(fcntl\.h|dirent\.h|pthread\.h|spawn\.h|termios\.h|dlfcn\.h|poll\.h|pwd\.h|grp\.h|glob\.h|)"
    R"(fnmatch\.h|sys/[a-z_]+\.h|linux/.*|arpa/.*|netinet/.*)[>"])");

TEST(SourceTree, ProgramCodeIncludesNoLayerInternalQtOrPosixHeader) {
  std::vector<std::string> offences;
  size_t files = 0;
  for (const char* dir : kProgramDirs) {
    fs::path root = fs::path(DELVIX_SOURCE_DIR) / dir;
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".c") continue;
      ++files;
      std::ifstream in(entry.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n)
        if (std::regex_search(line, kForbidden))
          offences.push_back(fs::relative(entry.path(), DELVIX_SOURCE_DIR).string() + ":" +
                             std::to_string(n) + ": " + line);
    }
  }
  EXPECT_GT(files, 50u) << "the program directories were not found";
  EXPECT_TRUE(offences.empty()) << ::testing::PrintToString(offences);
}

// The rule itself: what it must catch and what it must let through.
TEST(SourceTree, IncludeRuleTellsHostHeadersFromOwnOnes) {
  for (const char* bad : {"#include <os2layer.h>", "#include <QWidget>", "#include <unistd.h>",
                          "  #  include <sys/stat.h>", "#include <QtCore/QString>"})
    EXPECT_TRUE(std::regex_search(std::string(bad), kForbidden)) << bad;
  for (const char* good : {"#include <os2.h>", "#include <string>", "#include \"search/match.h\"",
                           "#include <cstdio>", "// #include <unistd.h> in a comment"})
    EXPECT_FALSE(std::regex_search(std::string(good), kForbidden)) << good;
}

}  // namespace
