// The system prefix: a directory that holds the emulated system, created on
// first use with its drive table, system drive, CONFIG.SYS and SYSLEVEL.ECS.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "config.h"

namespace fs = std::filesystem;

namespace os2dos {
namespace {

void WriteIfMissing(const fs::path& path, const std::string& content) {
  std::error_code ec;
  if (fs::exists(path, ec)) return;
  fs::create_directories(path.parent_path(), ec);
  fs::path temp = path;
  temp += ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) return;
  }
  fs::rename(temp, path, ec);
}

// The system level file of the installed system: header and one level record
// with major version 1, as the system's own tools write it.
std::string SyslevelImage() {
  std::string image(37 + 119, '\0');
  image[0] = '\xFF';
  image[1] = '\xFF';
  std::memcpy(&image[2], "SYSLEVEL", 8);
  image[33] = 37;  // little-endian offset of the level record
  char* record = &image[37];
  record[2] = 0x0F;  // kind
  record[3] = 0x10;  // version 1.0
  record[4] = 0;     // modification level
  std::memcpy(record + 7, "XR_1000", 7);
  record[14] = '_';
  std::memcpy(record + 15, "XR_1000", 7);
  record[22] = '_';
  const char title[] = "Delvix emulated system";
  std::memcpy(record + 23, title, sizeof title - 1);
  std::memcpy(record + 103, "5639A6100", 9);
  record[112] = 0;
  std::memcpy(record + 113, "ECS", 3);
  return image;
}

}  // namespace

std::string SystemDriveDir(const std::string& prefix) { return prefix + "/drive_c"; }

void EnsurePrefix(const std::string& prefix) {
  std::error_code ec;
  fs::path c = SystemDriveDir(prefix);
  for (const char* dir : {"OS2/DLL", "OS2/HELP", "OS2/SYSTEM", "OS2/install", "DESKTOP"})
    fs::create_directories(c / dir, ec);
  fs::create_directories(fs::path(prefix) / "profile", ec);
  // OS/2 text files end their lines with CR LF.
  WriteIfMissing(c / "CONFIG.SYS",
                 "LIBPATH=.;C:\\OS2\\DLL;\r\n"
                 "SET PATH=C:\\OS2;C:\\OS2\\SYSTEM;\r\n"
                 "SET DPATH=C:\\OS2;C:\\OS2\\SYSTEM;\r\n"
                 "SET HELP=C:\\OS2\\HELP;\r\n");
  WriteIfMissing(c / "OS2/install/SYSLEVEL.ECS", SyslevelImage());
  WriteIfMissing(fs::path(prefix) / "drives",
                 "# Drive table: one entry per line, L=HOSTDIR[,type=KIND][,media=0|1][,label=TEXT]"
                 "[,boot]\n"
                 "# {prefix} stands for this directory. Further mounted file systems follow as\n"
                 "# the next free letters.\n"
                 "C={prefix}/drive_c,boot,label=SYSTEM\n"
                 "D=/\n");
}

}  // namespace os2dos
