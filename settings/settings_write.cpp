// Writeini: the whole settings store as one record, written at normal exit
// and put in place of the old file whole.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "settings/settings_path.h"
#include "settings/settings_report.h"
#include "settings/settings_window.h"

namespace {

// The record under construction. It is sized for the longest record the
// settings allow, and every text is taken up to its own limit, so nothing
// that the store holds is shortened.
class Record {
 public:
  Record() { bytes_.reserve(kIniMaxRecord); }

  void Byte(BYTE value) { bytes_.push_back(value); }
  void Int16(LONG value) {
    Byte(static_cast<BYTE>(value >> 8));
    Byte(static_cast<BYTE>(value));
  }
  void Int32(LONG value) {
    const ULONG bits = static_cast<ULONG>(value);
    for (int shift = 24; shift >= 0; shift -= 8) Byte(static_cast<BYTE>(bits >> shift));
  }
  void Bytes(const void* data, size_t size) {
    const BYTE* p = static_cast<const BYTE*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  // A text with its terminator; a text that fills its whole field without
  // one is cut to the field size minus one.
  void Text(const CHAR* text, size_t fieldSize) {
    Bytes(text, strnlen(text, fieldSize - 1));
    Byte(0);
  }

  const std::vector<BYTE>& bytes() const { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
};

void Report(ULONG idMsg, const std::string& path, APIRET rc) {
  SettingsMessage(0, idMsg, path.c_str(), rc, kMsgStyleError);
}

Record BuildRecord() {
  Record r;
  LONG x = iniPosX;
  LONG y = iniPosY;
  if (SettingsWindow.queryFramePos != nullptr && !SettingsWindow.queryFramePos(&x, &y)) {
    x = iniPosX;
    y = iniPosY;
  }
  r.Int32(x);
  r.Int32(y);
  for (BYTE flag : {animationflg, caseflg, autolangflg, keepdateflg, classicflg}) r.Byte(flag);
  for (LONG divider : ColPos) r.Int16(divider);  // the low 16 bits
  BYTE columns = 0;
  for (int i = 0; i < 4; ++i)
    if (ColumnActive[i] != 0) columns |= static_cast<BYTE>(1 << i);
  r.Byte(columns);
  r.Bytes(SelectLang, 2);
  r.Bytes(DriveMap, kDriveMapSize);
  r.Int16(usMaxRecs);
  for (int i = 0; i < 6; ++i) r.Byte(0);  // reserved

  r.Byte(0);  // reserved string 1
  r.Byte(0);  // reserved string 2
  r.Byte(static_cast<BYTE>(UnzipNoWarnings));
  r.Byte(static_cast<BYTE>(UnzipNoErrors));
  r.Text(szEditorName, kSettingTextSize);
  r.Text(NameTempDir, kSettingTextSize);
  r.Text(szZipPath, kSettingTextSize);
  r.Text(szUnZipPath, kSettingTextSize);

  // The names the file-name box shows; never more than the slots hold.
  ULONG names = std::min(FileNameHistoryCount, kHistorySlots);
  if (SettingsWindow.queryFileNameCount != nullptr) {
    const LONG shown = SettingsWindow.queryFileNameCount();
    if (shown >= 0) names = std::min(names, static_cast<ULONG>(shown));
  }
  for (ULONG i = 0; i < names; ++i) r.Text(FileNameHistory[i], kFileNameSlotSize);
  r.Byte(0);

  // Slot 0 is the fixed " (none)" line; the history entries follow it.
  const ULONG texts = std::min(FileTextHistoryCount, kHistorySlots);
  for (ULONG i = 1; i < texts; ++i) r.Text(FileTextHistory[i], kFileTextSlotSize);
  r.Byte(0);

  r.Text(OutputDir, kSettingTextSize);
  r.Byte(0);
  r.Byte(0);
  return r;
}

}  // namespace

namespace {

constexpr ULONG kReplaceTries = 100;  // a reader holds the file open for a moment only
constexpr ULONG kReplaceWaitMs = 10;

// A name beside the settings file that no other running instance uses.
std::string TemporaryPath(const std::string& path) {
  PTIB tib = nullptr;
  PPIB pib = nullptr;
  ULONG pid = DosGetInfoBlocks(&tib, &pib) == NO_ERROR && pib != nullptr ? pib->pib_ulpid : 0;
  return path + "." + std::to_string(pid);
}

// The record goes whole into a file of its own, which then takes the place
// of the settings file in one step (DosCopy replaces its target only once
// the copy is complete). Another instance writing at the same time, or one
// reading at start-up, sees the old record or a new one, never a mix; a
// write that fails leaves the old file as it was.
void WriteSettingsFile(const std::string& path) {
  // Built before the file is opened, so that a failed allocation leaves no
  // handle open.
  const Record record = BuildRecord();
  const std::string temp = TemporaryPath(path);
  HFILE hf = 0;
  ULONG action = 0;
  APIRET rc =
      DosOpen(temp.c_str(), &hf, &action, 11, FILE_ARCHIVED,
              OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
              OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE | OPEN_FLAGS_NOINHERIT, nullptr);
  if (rc != NO_ERROR) {
    Report(kMsgIniOpenFailed, path, rc);
    return;
  }

  const ULONG length = static_cast<ULONG>(record.bytes().size());
  ULONG written = 0;
  rc = DosWrite(hf, record.bytes().data(), length, &written);
  // A write that stops short without an error means the disk is full.
  if (rc == NO_ERROR && written != length) rc = ERROR_DISK_FULL;
  if (rc != NO_ERROR) {
    Report(kMsgIniWriteFailed, path, rc);
    DosClose(hf);
    DosDelete(temp.c_str());
    return;
  }
  APIRET rcSize = DosSetFileSize(hf, length);
  if (rcSize != NO_ERROR) Report(kMsgIniCloseFailed, path, rcSize);
  rc = DosClose(hf);
  if (rc != NO_ERROR || rcSize != NO_ERROR) {
    if (rc != NO_ERROR) Report(kMsgIniCloseFailed, path, rc);
    DosDelete(temp.c_str());
    return;
  }

  for (ULONG i = 0; i < kReplaceTries; ++i) {
    rc = DosCopy(temp.c_str(), path.c_str(), DCPY_EXISTING);
    if (rc != ERROR_SHARING_VIOLATION) break;
    DosSleep(kReplaceWaitMs);
  }
  if (rc != NO_ERROR) Report(kMsgIniWriteFailed, path, rc);
  DosDelete(temp.c_str());
}

}  // namespace

void Writeini() {
  // Runs at exit from the main thread: no exception may leave. Without
  // memory for the record nothing is written and the failure is reported.
  std::string path;
  try {
    path = SettingsFilePath();
    WriteSettingsFile(path);
  } catch (...) {
    SettingsMessage(0, kMsgIniWriteFailed, path.c_str(), ERROR_NOT_ENOUGH_MEMORY, kMsgStyleError);
  }
}
