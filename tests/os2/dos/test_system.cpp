// System values, the environment as the program sees it, the prefix's
// system files and case-blind text.
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "os2/fixture.h"

// Checks what the layer tells a program about its surroundings: system values, the files and
// drives of a new prefix, environment variables in OS/2 form, searches along path lists, and
// comparison of text without regard to case. The tests prepare host state such as environment
// variables, a CONFIG.SYS or the processor mask, and then ask through the Dos calls or the
// os2layer functions. Host paths go in and OS/2 paths are expected back, so the results depend on
// the drive table in force.
class System : public LayerFixture {};

TEST_F(System, ProcessorCountIsWhatTheThreadMayUse) {
  cpu_set_t saved, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  ULONG n = 0;
  ASSERT_EQ(DosQuerySysInfo(QSV_NUMPROCESSORS, QSV_NUMPROCESSORS, &n, sizeof n), NO_ERROR);
  EXPECT_EQ(n, static_cast<ULONG>(CPU_COUNT(&saved)));
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  ASSERT_EQ(DosQuerySysInfo(QSV_NUMPROCESSORS, QSV_NUMPROCESSORS, &n, sizeof n), NO_ERROR);
  // The mask belongs to the thread and would otherwise stay in force for the tests that follow.
  // The pinned count is already in n.
  EXPECT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(n, 1u) << "pinned to one core";
}

TEST_F(System, SysInfoValues) {
  ULONG v[3] = {};
  ASSERT_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, v, sizeof(ULONG)), NO_ERROR);
  EXPECT_EQ(v[0], 3u);
  UseDrives("E={root}/c,boot");
  ASSERT_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, v, sizeof(ULONG)), NO_ERROR);
  // Drives are numbered from A: as 1, so the boot drive changes from 3 for C: to 5 for E: with the
  // new table.
  EXPECT_EQ(v[0], 5u);

  ULONG all[21] = {};
  // The range starts at the major version, index 11, and runs to 31. That makes 31 - 11 + 1 = 21
  // values, exactly the size of the array, with the minor version second.
  ASSERT_EQ(DosQuerySysInfo(QSV_VERSION_MAJOR, 31, all, sizeof all), NO_ERROR);
  EXPECT_EQ(all[0], 20u);
  EXPECT_EQ(all[1], 45u);  // the kernel with the large-file open, by default
  setenv("DELVIX_VERSION_MINOR", "40", 1);
  // The variable takes effect at the next query, without loading the configuration again.
  ASSERT_EQ(DosQuerySysInfo(QSV_VERSION_MINOR, QSV_VERSION_MINOR, v, sizeof(ULONG)), NO_ERROR);
  EXPECT_EQ(v[0], 40u);
  unsetenv("DELVIX_VERSION_MINOR");

  // Indexes start at 1 and 31 is the last one accepted, and a range may not run backwards. The
  // last check uses a valid range, but its five values do not fit into the three of v.
  EXPECT_EQ(DosQuerySysInfo(0, 5, v, sizeof v), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQuerySysInfo(5, 32, v, sizeof v), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQuerySysInfo(6, 5, v, sizeof v), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQuerySysInfo(1, 5, v, sizeof v), ERROR_BUFFER_OVERFLOW);

  DATETIME dt;
  ASSERT_EQ(DosGetDateTime(&dt), NO_ERROR);
  EXPECT_GE(dt.year, 2024);
  EXPECT_LE(dt.month, 12);
}

TEST_F(System, PrefixIsCreatedWithItsSystemFiles) {
  UseDrives("");  // the default table: C: is the prefix's system drive
  unsetenv("DELVIX_DRIVES");
  // Loaded again only after the variable is gone, so that the default drives apply and not those
  // of the fixture.
  os2layer::ReloadConfiguration();
  std::string prefix = os2layer::PrefixDir();
  EXPECT_EQ(prefix, root + "/prefix");
  std::ifstream config(prefix + "/drive_c/CONFIG.SYS", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(config)), {});
  EXPECT_NE(text.find("LIBPATH=.;C:\\OS2\\DLL;\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("SET PATH=C:\\OS2;"), std::string::npos) << text;

  std::ifstream level(prefix + "/drive_c/OS2/install/SYSLEVEL.ECS", std::ios::binary);
  std::string image((std::istreambuf_iterator<char>(level)), {});
  ASSERT_EQ(image.size(), 156u);
  // The length is given explicitly: two bytes of 0xFF and the eight letters of the name.
  EXPECT_EQ(image.substr(0, 10), std::string("\xFF\xFFSYSLEVEL", 10));
  EXPECT_EQ(static_cast<unsigned char>(image[33]), 37);
  // The 37 found at byte 33 is the base used here. Three bytes further on, at 40, the upper four
  // bits hold the major version.
  EXPECT_EQ(static_cast<unsigned char>(image[37 + 3]) >> 4, 1);  // major version 1

  const os2layer::DriveInfo* c = os2layer::FindDrive('C');
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->hostRoot, prefix + "/drive_c");
  EXPECT_TRUE(c->boot);
  const os2layer::DriveInfo* d = os2layer::FindDrive('D');
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->hostRoot, "/");
  std::vector<std::string> libpath = os2layer::ConfigLibPath();
  // The line ends in a semicolon, but that adds no empty third entry.
  ASSERT_EQ(libpath.size(), 2u);
  EXPECT_EQ(libpath[1], "C:\\OS2\\DLL");
}

TEST_F(System, EnvironmentShowsOs2Paths) {
  MakeFile("c/CONFIG.SYS", "LIBPATH=.;C:\\LIB;\r\nSET PATH=C:\\OS2;\r\nset Greeting=hello\r\n");
  setenv("PATH", (Host("d") + ":/usr/bin").c_str(), 1);
  setenv("DVX_HOME", Host("c").c_str(), 1);
  setenv("DVX_PLAIN", "a:b", 1);
  PCSZ value = nullptr;
  ASSERT_EQ(DosScanEnv("PATH", &value), NO_ERROR);
  // The entry from CONFIG.SYS comes first, followed by the host's PATH in translated form: the
  // directory d is the root of D:, and /usr/bin lies under Z:. The colons between host entries
  // become semicolons, and the semicolon that ends the CONFIG.SYS line is not doubled.
  EXPECT_STREQ(value, "C:\\OS2;D:\\;Z:\\usr\\bin");
  ASSERT_EQ(DosScanEnv("DVX_HOME", &value), NO_ERROR);
  EXPECT_STREQ(value, "C:\\");
  ASSERT_EQ(DosScanEnv("DVX_PLAIN", &value), NO_ERROR);
  // The value is not made of absolute host paths, so its colon is left alone.
  EXPECT_STREQ(value, "a:b");
  // CONFIG.SYS sets this name as Greeting with a small "set"; neither spelling matters for the
  // lookup.
  ASSERT_EQ(DosScanEnv("GREETING", &value), NO_ERROR);
  EXPECT_STREQ(value, "hello");
  EXPECT_EQ(DosScanEnv("DVX_NOT_SET", &value), ERROR_ENVVAR_NOT_FOUND);
  EXPECT_EQ(os2layer::ConfigLibPath(), (std::vector<std::string>{".", "C:\\LIB"}));

  // The process block's environment is the same view, one string a variable.
  PTIB tib = nullptr;
  PPIB pib = nullptr;
  ASSERT_EQ(DosGetInfoBlocks(&tib, &pib), NO_ERROR);
  EXPECT_NE(tib->tib_ptib2->tib2_ultid, 0u);
  EXPECT_EQ(pib->pib_ulpid, static_cast<ULONG>(getpid()));
  std::map<std::string, std::string> env;
  // The strings lie one behind the other, each closed by a zero, and an empty string ends the
  // block. The step of length plus one moves past that zero.
  for (PCSZ s = pib->pib_pchenv; *s; s += std::strlen(s) + 1) {
    std::string entry(s);
    size_t eq = entry.find('=');
    ASSERT_NE(eq, std::string::npos) << entry;
    // emplace reports false for a name that is already in the map, so a PATH listed once from the
    // host and once from CONFIG.SYS would fail here.
    EXPECT_TRUE(env.emplace(entry.substr(0, eq), entry.substr(eq + 1)).second) << entry;
  }
  EXPECT_EQ(env["PATH"], "C:\\OS2;D:\\;Z:\\usr\\bin");
  EXPECT_EQ(env["DVX_HOME"], "C:\\");
  EXPECT_EQ(env["DVX_PLAIN"], "a:b");
  EXPECT_EQ(env["GREETING"], "hello") << "a CONFIG.SYS variable the host does not have";
  EXPECT_EQ(env.count("DVX_NOT_SET"), 0u);
}

TEST_F(System, SearchPathFindsTheFirstHit) {
  MakeFile("c/bin2/tool.exe", "2");
  MakeFile("d/bin1/TOOL.EXE", "1");
  BYTE found[CCHMAXPATH];
  ASSERT_EQ(
      DosSearchPath(SEARCH_PATH, "C:\\nowhere;D:\\bin1;C:\\bin2", "tool.exe", found, sizeof found),
      NO_ERROR);
  // The missing first directory is skipped, and D:\bin1 is listed before C:\bin2. The name comes
  // back as spelt on disk, in capitals, although small letters were asked for.
  EXPECT_STREQ(reinterpret_cast<char*>(found), "D:\\bin1\\TOOL.EXE");
  // This list holds host paths in the opposite order. They are translated before the search, so
  // now the copy in C:\bin2 is found first.
  setenv("DVX_LIST", (Host("c/bin2") + ":" + Host("d/bin1")).c_str(), 1);
  ASSERT_EQ(DosSearchPath(SEARCH_ENVIRONMENT, "DVX_LIST", "tool.exe", found, sizeof found),
            NO_ERROR);
  EXPECT_STREQ(reinterpret_cast<char*>(found), "C:\\bin2\\tool.exe");
  EXPECT_EQ(DosSearchPath(SEARCH_PATH, "C:\\bin2", "none.exe", found, sizeof found),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosSearchPath(SEARCH_PATH, "C:\\bin2", "tool.exe", found, 5), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(DosSearchPath(SEARCH_ENVIRONMENT, "DVX_NOT_SET", "x", found, sizeof found),
            ERROR_ENVVAR_NOT_FOUND);
}

// Along PATH the layer's own programs are found wherever the current
// directory is, as a program started by name is; a copy in the current
// directory still wins when the search includes it.
TEST_F(System, SearchAlongPathFindsTheLayersPrograms) {
  setenv("PATH", Host("c/bin2").c_str(), 1);
  BYTE found[CCHMAXPATH];
  for (PCSZ name : {"zip.exe", "UNZIP.EXE", "e.exe"}) {
    ASSERT_EQ(DosSearchPath(SEARCH_IGNORENETERRS | SEARCH_ENVIRONMENT | SEARCH_CUR_DIRECTORY,
                            "PATH", name, found, sizeof found),
              NO_ERROR)
        << name;
    // Only the end of the result is compared, since the directory of the layer's programs is not
    // fixed by this test. For "e.exe" these are the last five characters.
    EXPECT_TRUE(os2layer::EqualCaseBlind(
        std::string_view(reinterpret_cast<char*>(found))
            .substr(std::strlen(reinterpret_cast<char*>(found)) - std::strlen(name)),
        name))
        << found;
  }
  MakeFile("c/here/zip.exe", "own");
  ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
  // The drive was made current just before, because a directory given without a drive applies to
  // the current one. The search then starts in C:\here, ahead of PATH.
  ASSERT_EQ(DosSetCurrentDir("\\here"), NO_ERROR);
  ASSERT_EQ(DosSearchPath(SEARCH_ENVIRONMENT | SEARCH_CUR_DIRECTORY, "PATH", "zip.exe", found,
                          sizeof found),
            NO_ERROR);
  EXPECT_STREQ(reinterpret_cast<char*>(found), "C:\\here\\zip.exe");
  // Other variables and names with a directory are searched as given.
  setenv("DVX_LIST", Host("c/bin2").c_str(), 1);
  EXPECT_EQ(DosSearchPath(SEARCH_ENVIRONMENT, "DVX_LIST", "e.exe", found, sizeof found),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosSearchPath(SEARCH_ENVIRONMENT, "PATH", "x\\e.exe", found, sizeof found),
            ERROR_FILE_NOT_FOUND);
}

TEST(Text, CaseBlindComparisonFoldsUtf8) {
  EXPECT_TRUE(os2layer::EqualCaseBlind("Ärger.TXT", "ärger.txt"));
  EXPECT_TRUE(os2layer::EqualCaseBlind("ΣΟΦΙΑ", "σοφια"));
  EXPECT_FALSE(os2layer::EqualCaseBlind("a", "b"));
  // A text that is only the beginning of the other is not equal to it.
  EXPECT_FALSE(os2layer::EqualCaseBlind("ab", "a"));
  // Bytes that are not UTF-8 compare exactly and never equal a character.
  EXPECT_TRUE(os2layer::EqualCaseBlind("x\xC4y", "X\xC4Y"));
  EXPECT_FALSE(os2layer::EqualCaseBlind("x\xC4y", "x\xE4y"));
  // The single byte is the first half of the two that encode Ä, so it must not match the whole
  // character.
  EXPECT_FALSE(os2layer::EqualCaseBlind("\xC3", "\xC3\x84"));
  // The order follows the folded letters. By plain byte values the capital B would come before the
  // small a.
  EXPECT_LT(os2layer::CompareCaseBlind("apple", "Banana"), 0);
  EXPECT_EQ(os2layer::UpperCase("straße äöü \xFF"),
            "STRAßE ÄÖÜ \xFF");  // ß has no one-letter capital
}
