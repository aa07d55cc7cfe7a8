// LoadIniDefaults: the settings of a first run or of an unusable file, in
// the two parts that the two passes of Readini would have read.
#include <cstring>

#include "drives/drives.h"
#include "settings/history.h"
#include "settings/settings_file.h"

namespace {

void SetText(CHAR (&target)[kSettingTextSize], const char* text) {
  std::strncpy(target, text, kSettingTextSize - 1);
  target[kSettingTextSize - 1] = 0;
}

}  // namespace

void LoadIniHeaderDefaults() {
  iniPosX = 0;
  iniPosY = 0;
  animationflg = 1;
  caseflg = 1;
  autolangflg = 1;
  keepdateflg = 1;
  classicflg = 0;
  std::memset(ColumnActive, 0xFF, sizeof ColumnActive);
  std::memcpy(SelectLang, "en", 3);
}

void LoadIniDefaults() {
  LoadIniHeaderDefaults();
  LoadIniBodyDefaults();
}

void LoadIniBodyDefaults() {
  const double width = cxChar;
  ColPos[0] = static_cast<LONG>(width * 13.5);
  ColPos[1] = static_cast<LONG>(width * 20);
  ColPos[2] = static_cast<LONG>(width * 28);

  // A plain local disk (nothing set but present and current) is searched by
  // thread 1, every other drive by thread 2.
  for (ULONG i = 0; i < kDriveCount; ++i) DriveMap[i] = (Drives[i] & 0xDF) == 1 ? 1 : 2;
  for (ULONG i = kDriveCount; i < kDriveMapSize; ++i) DriveMap[i] = 2;

  UnzipNoWarnings = 0;
  UnzipNoErrors = 0;
  SetText(szEditorName, "e.exe");
  SetText(NameTempDir, "");
  SetText(szZipPath, "zip.exe");
  SetText(szUnZipPath, "unzip.exe");

  // The histories as a settings file with empty lists leaves them: no names,
  // and " (none)" entered once as the only search text, so that the next
  // Writeini stores it like the reader would have entered it.
  RemoveAllFilenames();
  RemoveAllFileText();
  InsertFiletext(0, kNoTextEntry);
}
