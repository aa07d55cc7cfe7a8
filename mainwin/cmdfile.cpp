// The directory-change script: "cmd /K SPCHDIR.CMD C: \DIR" opens a command
// window in a result's folder.
#include <cstdio>
#include <cstring>

#include "mainwin/tempdir.h"
#include "settings/settings_store.h"

namespace {
CHAR CmdFileName[CCHMAXPATH];
constexpr char kScript[] = "@echo off\r\n%1\r\ncd %2\r\n";
}  // namespace

PSZ GetCmdFileName() {
  // A program directory too long for the script's path gives no path at
  // all rather than a cut one that names another file.
  PCSZ own = InstanceTempDir();
  int length = std::snprintf(CmdFileName, sizeof CmdFileName, "%s\\SPCHDIR.CMD", own);
  if (own[0] == '\0' || length < 0 || static_cast<size_t>(length) >= sizeof CmdFileName)
    CmdFileName[0] = '\0';
  return CmdFileName;
}

void CreateCdirCmdFile() {
  HFILE hf = 0;
  ULONG action = 0;
  if (DosOpen(GetCmdFileName(), &hf, &action, 0, FILE_NORMAL,
              OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
              OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, nullptr) != NO_ERROR)
    return;  // no script: the shell command has none until the next start
  ULONG written = 0;
  DosWrite(hf, kScript, sizeof kScript - 1, &written);
  DosClose(hf);
}
