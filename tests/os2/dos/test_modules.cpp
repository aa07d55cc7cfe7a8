// Modules: search order (program directory, then LIBPATH of CONFIG.SYS),
// handles and their counts, entry points by name, module names.
#include <os2.h>
#include <os2layer.h>

#include <cstring>
#include <filesystem>

#include "os2/fixture.h"

namespace fs = std::filesystem;

namespace {

// The fixture's system drive is the prefix's own, so the CONFIG.SYS that the
// prefix gets (LIBPATH=.;C:\OS2\DLL;) is the one DosLoadModule reads. The
// LIBPATH directory holds another TESTMOD.dll and LibOnly.dll; the program
// directory (beside this test) holds the TESTMOD.dll that must win.
class ModuleTest : public LayerFixture {
 protected:
  // The order matters: the base class sets up what Host and UseDrives work on, and the drives must
  // be in place before LIBPATH is read from the boot drive.
  void SetUp() override {
    LayerFixture::SetUp();
    UseDrives("C={root}/prefix/drive_c,boot;D={root}/d");
    fs::create_directories(Host("prefix/drive_c/OS2/DLL"));
    for (const char* name : {"TESTMOD.dll", "LibOnly.dll"})
      fs::copy_file(std::string(DELVIX_TEST_MODULES) + "/" + name,
                    Host("prefix/drive_c/OS2/DLL/") + name, fs::copy_options::overwrite_existing);
    // Stops here with a clear message. Without a LIBPATH the tests would fail later with a
    // puzzling "file not found".
    ASSERT_FALSE(os2layer::ConfigLibPath().empty()) << "no LIBPATH in the prefix's CONFIG.SYS";
  }

  // Tells which copy was loaded: the program directory's TESTMOD.dll answers 1, LibOnly.dll
  // answers 3. -1 means that the entry point was not found. The cast restores the function's real
  // type before the call.
  static int ValueOf(HMODULE hmod) {
    PFN fn = nullptr;
    if (DosQueryProcAddr(hmod, 0, "TestModValue", &fn) != NO_ERROR) return -1;
    return reinterpret_cast<int (*)()>(fn)();
  }
};

TEST_F(ModuleTest, ProgramDirectoryComesBeforeLibpath) {
  HMODULE hmod = 0;
  char failed[260] = "";
  // Asked for in lower case and without an extension, and still found as TESTMOD.dll.
  ASSERT_EQ(DosLoadModule(failed, sizeof failed, "testmod", &hmod), NO_ERROR) << failed;
  EXPECT_EQ(ValueOf(hmod), 1);
  char name[CCHMAXPATH];
  ASSERT_EQ(DosQueryModuleName(hmod, sizeof name, name), NO_ERROR);
  // Worked out from the host path, since the directory of the test program differs from machine to
  // machine.
  std::string expected;
  ASSERT_EQ(os2layer::Os2PathFromHost(std::string(DELVIX_TEST_BIN) + "/TESTMOD.dll", expected),
            NO_ERROR);
  EXPECT_STREQ(name, expected.c_str());
  EXPECT_EQ(DosFreeModule(hmod), NO_ERROR);
}

TEST_F(ModuleTest, LibpathFindsModulesWithoutRegardToCase) {
  for (const char* modname : {"LIBONLY", "libonly.DLL"}) {
    HMODULE hmod = 0;
    char failed[260] = "";
    ASSERT_EQ(DosLoadModule(failed, sizeof failed, modname, &hmod), NO_ERROR) << modname;
    EXPECT_EQ(ValueOf(hmod), 3) << modname;
    char name[CCHMAXPATH];
    ASSERT_EQ(DosQueryModuleName(hmod, sizeof name, name), NO_ERROR);
    EXPECT_TRUE(os2layer::EqualCaseBlind(name, "C:\\OS2\\DLL\\LIBONLY.DLL")) << name;
    EXPECT_EQ(DosFreeModule(hmod), NO_ERROR);
  }
}

TEST_F(ModuleTest, SameFileKeepsOneCountedHandle) {
  HMODULE first = 0, second = 0, byName = 0;
  ASSERT_EQ(DosLoadModule(nullptr, 0, "LibOnly", &first), NO_ERROR);
  // The first load goes through the search, this one names the file in full. Both must come to the
  // same handle and raise its count to two.
  ASSERT_EQ(DosLoadModule(nullptr, 0, "C:\\OS2\\DLL\\LIBONLY.DLL", &second), NO_ERROR);
  EXPECT_EQ(first, second);
  // Handles are small positive numbers; 0 stands for the program itself.
  EXPECT_GT(first, 0u);
  EXPECT_LT(first, 1000u);
  EXPECT_EQ(DosQueryModuleHandle("LIBONLY", &byName), NO_ERROR);
  EXPECT_EQ(byName, first);
  EXPECT_NE(os2layer::ModuleNativeHandle(first), nullptr);

  // Two loads need two frees. After the first the module still answers, after the second the
  // handle is dead, and a third free is refused.
  EXPECT_EQ(DosFreeModule(first), NO_ERROR);
  EXPECT_EQ(ValueOf(first), 3) << "one load is left";
  EXPECT_EQ(DosFreeModule(first), NO_ERROR);
  EXPECT_EQ(DosFreeModule(first), ERROR_INVALID_HANDLE);
  EXPECT_EQ(os2layer::ModuleNativeHandle(first), nullptr);
  EXPECT_EQ(DosQueryModuleHandle("LIBONLY", &byName), ERROR_MOD_NOT_FOUND);
}

TEST_F(ModuleTest, LoadFailuresNameTheModuleInTheCallersBuffer) {
  // The file exists but cannot be loaded, which must give a different error from a module that is
  // not found.
  MakeFile("prefix/drive_c/OS2/DLL/BROKEN.DLL", "this is not a shared object");
  struct Case {
    const char* modname;
    ULONG bufferSize;
    APIRET rc;
    const char* reported;
  } cases[] = {
      {"NOSUCH", 260, ERROR_FILE_NOT_FOUND, "NOSUCH"},
      {"NOSUCHMODULE", 5, ERROR_FILE_NOT_FOUND, "NOSU"},  // cut to the buffer
      {"C:\\NODIR\\X.DLL", 260, ERROR_PATH_NOT_FOUND, "C:\\NODIR\\X.DLL"},
      {"broken", 260, ERROR_BAD_FORMAT, "broken"},
  };
  for (const Case& c : cases) {
    char failed[300];  // room behind the announced size to see overruns
    std::memset(failed, '#', sizeof failed);
    HMODULE hmod = 77;
    EXPECT_EQ(DosLoadModule(failed, c.bufferSize, c.modname, &hmod), c.rc) << c.modname;
    EXPECT_STREQ(failed, c.reported) << c.modname;
    // With size 5 the buffer gets "NOSU" and its terminating zero in bytes 0 to 4, so byte 5 must
    // still hold the filler.
    EXPECT_EQ(failed[c.bufferSize], '#') << c.modname << ": wrote past the buffer";
  }
}

TEST_F(ModuleTest, EntryPointsByNameOnly) {
  HMODULE hmod = 0;
  ASSERT_EQ(DosLoadModule(nullptr, 0, "LIBONLY", &hmod), NO_ERROR);
  PFN fn = nullptr;
  EXPECT_EQ(DosQueryProcAddr(hmod, 0, "NoSuchEntry", &fn), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(DosQueryProcAddr(hmod, 0, "testmodvalue", &fn), ERROR_PROC_NOT_FOUND)
      << "names are exact";
  // The C library's own symbol lookup also searches the libraries a module depends on and would
  // find malloc, so the layer has to reject such a hit.
  EXPECT_EQ(DosQueryProcAddr(hmod, 0, "malloc", &fn), ERROR_PROC_NOT_FOUND)
      << "a symbol of another library is no entry point of this module";
  // The name is null here, so the ordinal alone decides the result.
  EXPECT_EQ(DosQueryProcAddr(hmod, 1, nullptr, &fn), ERROR_INVALID_ORDINAL);
  EXPECT_EQ(DosQueryProcAddr(4711, 0, "TestModValue", &fn), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosFreeModule(hmod), NO_ERROR);
}

TEST_F(ModuleTest, ModuleNameIsRefusedWhenTheBufferIsTooSmall) {
  HMODULE hmod = 0;
  ASSERT_EQ(DosLoadModule(nullptr, 0, "LIBONLY", &hmod), NO_ERROR);
  // sizeof counts the terminating zero: 22 characters make 23. A buffer of 22 is therefore refused
  // and one of 23 is just enough.
  const ULONG exact = sizeof "C:\\OS2\\DLL\\LibOnly.dll";
  char name[64];
  EXPECT_EQ(DosQueryModuleName(hmod, exact - 1, name), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(DosQueryModuleName(hmod, exact, name), NO_ERROR);
  EXPECT_EQ(DosQueryModuleName(4711, sizeof name, name), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosFreeModule(hmod), NO_ERROR);

  // Module handle 0 is the program itself.
  char program[CCHMAXPATH];
  ASSERT_EQ(DosQueryModuleName(0, sizeof program, program), NO_ERROR);
  EXPECT_EQ(std::string(program), os2layer::ProgramOs2Path());
}

}  // namespace
