// Delvix's entry point. Until the main window exists, the program reports
// the system it runs on: its own path, the kernel version and the drives.
#include <os2.h>

#include <cstdio>

int main(int argc, char** argv) {
  (void)argc;
  ULONG version[2] = {0, 0};
  DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MINOR, version, sizeof version);
  std::printf("Delvix at %s, kernel %lu.%lu\n", argv[0], static_cast<unsigned long>(version[0]),
              static_cast<unsigned long>(version[1]));

  ULONG current = 0, map = 0;
  DosQueryCurrentDisk(&current, &map);
  for (int i = 0; i < 26; ++i) {
    if (!(map & (1u << i))) continue;
    char drive[3] = {static_cast<char>('A' + i), ':', 0};
    BYTE buffer[792];
    ULONG length = sizeof buffer;
    const char* fsd = "?";
    if (DosQueryFSAttach(drive, 0, FSAIL_QUERYNAME, reinterpret_cast<PFSQBUFFER2>(buffer),
                         &length) == NO_ERROR) {
      auto* info = reinterpret_cast<PFSQBUFFER2>(buffer);
      fsd = reinterpret_cast<const char*>(buffer) + 8 + info->cbName + 1;
    }
    std::printf("  %s %-4s%s\n", drive, fsd,
                static_cast<ULONG>(i + 1) == current ? " (current)" : "");
  }
  std::printf("The main window is not part of this build yet.\n");
  return 0;
}
