// Decisions of the start-up from the system: the program directory, the
// trash can and the frame's minimum size.
#include <filesystem>
#include <string>

#include "delvix_fixture.h"
#include "mainwin/mainwin.h"

namespace {

TEST(ProgramLocation, DirectoryOfTheProgramWithItsBackslash) {
  const struct {
    const char* program;
    ULONG size;
    const char* location;
  } cases[] = {
      {"C:\\TOOLS\\DELVIX.EXE", CCHMAXPATH, "C:\\TOOLS\\"},
      {"C:\\DELVIX.EXE", CCHMAXPATH, "C:\\"},
      {"DELVIX.EXE", CCHMAXPATH, ""},
      {"C:\\TOOLS\\DELVIX.EXE", 6, "C:\\TO"},  // cut to the buffer, never past it
  };
  for (const auto& c : cases) {
    CHAR location[CCHMAXPATH] = "junk";
    SetProgramLocationPath(c.program, location, c.size);
    EXPECT_STREQ(location, c.location) << c.program;
  }
}

TEST(FrameSize, MinimumByScreenSize) {
  const struct {
    LONG cx, cy, minX, minY;
  } cases[] = {{800, 599, 425, 390},   {919, 600, 425, 400},   {920, 719, 570, 400},
               {1279, 720, 570, 470},  {1280, 1023, 710, 470}, {1399, 1024, 710, 500},
               {1400, 1049, 720, 500}, {1679, 1050, 720, 520}, {1680, 1358, 500, 520},
               {2560, 1359, 500, 500}};
  for (const auto& c : cases) {
    ChooseMinimumFrameSize(c.cx, c.cy);
    EXPECT_EQ(MinX, c.minX) << c.cx;
    EXPECT_EQ(MinY, c.minY) << c.cy;
  }
}

class TrashCanTest : public DelvixFixture {
 protected:
  // A SYSLEVEL.ECS whose level record carries major version digit.
  void WriteSyslevel(int major) {
    std::string file = std::string("\xFF\xFFSYSLEVEL", 10) + std::string(23, '\0');
    file += std::string("\x25\0\0\0", 4);  // the record follows the header
    std::string record(119, '\0');
    record[3] = static_cast<char>(major << 4);
    MakeFile("c/OS2/install/SYSLEVEL.ECS", file + record);
  }
};

TEST_F(TrashCanTest, DecisionTable) {
  const struct {
    bool trashUsable;
    int level;  // 0: no SYSLEVEL.ECS
    ULONG present;
  } cases[] = {{true, 1, 1}, {true, 2, 0}, {false, 1, 0}, {false, 2, 0}, {true, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.trashUsable) + " level " + std::to_string(c.level));
    std::filesystem::remove_all(Host("xdg/Trash"));
    std::filesystem::remove_all(Host("c/OS2"));
    // A file where the trash directory belongs makes the trash unusable.
    if (!c.trashUsable) MakeFile("xdg/Trash", "not a directory");
    if (c.level) WriteSyslevel(c.level);
    EXPECT_EQ(QueryTrashCanPresent(), c.present);
  }
}

}  // namespace
