// Readini: the settings file in two passes, the header before the main
// window exists and the rest while the search dialog initialises.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "settings/history.h"
#include "settings/settings_file.h"
#include "settings/settings_path.h"
#include "settings/settings_report.h"

BYTE IniFirstPass = 1;

namespace {

LONG Int32At(const BYTE* p) {
  return static_cast<LONG>(ULONG{p[0]} << 24 | ULONG{p[1]} << 16 | ULONG{p[2]} << 8 | ULONG{p[3]});
}
SHORT Int16At(const BYTE* p) { return static_cast<SHORT>(USHORT(p[0] << 8 | p[1])); }

void ReadHeader(const BYTE* data) {
  iniPosX = std::max<LONG>(Int32At(data + 0), 0);
  iniPosY = std::max<LONG>(Int32At(data + 4), 0);
  animationflg = data[8];
  caseflg = data[9];
  autolangflg = data[10];
  keepdateflg = data[11];
  classicflg = data[12];
  for (int i = 0; i < 3; ++i) ColPos[i] = Int16At(data + 13 + 2 * i);
  for (int i = 0; i < 4; ++i)
    if (data[19] & (1 << i)) ColumnActive[i] = 0xFF;
  SelectLang[0] = static_cast<CHAR>(data[20]);
  SelectLang[1] = static_cast<CHAR>(data[21]);
}

// Walks the variable part. Every read checks the end of the data first, so a
// string or list that runs past it stops the walk (the caller sounds the
// corruption signal) and the settings not yet reached stay as they are.
class VariablePart {
 public:
  VariablePart(const BYTE* data, ULONG size) : data_(data), size_(size), at_(kIniFixedSize) {}

  bool Byte(BYTE& value) {
    if (at_ >= size_) return false;
    value = data_[at_++];
    return true;
  }

  // A string ends at its terminator, which must lie inside the data.
  bool String(std::string& text) {
    if (at_ >= size_) return false;
    const char* start = reinterpret_cast<const char*>(data_ + at_);
    const size_t length = strnlen(start, size_ - at_);
    if (at_ + length >= size_) return false;
    text.assign(start, length);
    at_ += static_cast<ULONG>(length) + 1;
    return true;
  }

 private:
  const BYTE* data_;
  ULONG size_;
  ULONG at_;
};

// A non-empty stored text replaces the setting; one longer than the setting
// holds (only a foreign file has that) is cut to fit.
void TakeText(const std::string& text, CHAR (&target)[kSettingTextSize]) {
  if (text.empty()) return;
  const size_t length = std::min<size_t>(text.size(), kSettingTextSize - 1);
  std::memcpy(target, text.data(), length);
  target[length] = 0;
}

// False when the data ended early.
bool ReadVariablePart(LHANDLE hwndDlg, const BYTE* data, ULONG size) {
  VariablePart part(data, size);
  std::string text;
  if (!part.String(text) || !part.String(text)) return false;  // two reserved strings
  BYTE flag = 0;
  if (!part.Byte(flag)) return false;
  UnzipNoWarnings = flag;
  if (!part.Byte(flag)) return false;
  UnzipNoErrors = flag;
  for (CHAR(*target)[kSettingTextSize] : {&szEditorName, &NameTempDir, &szZipPath, &szUnZipPath}) {
    if (!part.String(text)) return false;
    TakeText(text, *target);
  }
  for (;;) {
    if (!part.String(text)) return false;
    if (text.empty()) break;
    InsertFilename(hwndDlg, text.c_str());
  }
  InsertFiletext(hwndDlg, kNoTextEntry);
  for (;;) {
    if (!part.String(text)) return false;
    if (text.empty()) break;
    InsertFiletext(hwndDlg, text.c_str());
  }
  if (!part.String(text)) return false;
  TakeText(text, OutputDir);
  return true;
}

// Closes the file on the early returns.
class OpenFile {
 public:
  explicit OpenFile(HFILE hf) : hf_(hf) {}
  ~OpenFile() {
    if (hf_ != 0) DosClose(hf_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  HFILE get() const { return hf_; }
  APIRET Close() {
    APIRET rc = DosClose(hf_);
    hf_ = 0;
    return rc;
  }

 private:
  HFILE hf_;
};

}  // namespace

void Corruptini() { SettingsSignal(100, 200); }

namespace {

ULONG ReadSettingsFile(LHANDLE hwndDlg) {
  const std::string path = SettingsFilePath();
  HFILE hf = 0;
  ULONG action = 0;
  if (DosOpen(path.c_str(), &hf, &action, 0, FILE_NORMAL,
              OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, nullptr) != NO_ERROR)
    return kIniCannotOpen;
  OpenFile file(hf);

  FILESTATUS3 status{};
  if (DosQueryFileInfo(file.get(), FIL_STANDARD, &status, sizeof status) != NO_ERROR)
    return kIniCannotRead;
  if (status.cbFile < kIniFixedSize) return kIniTooShort;

  std::vector<BYTE> data(kIniReadLimit);
  ULONG got = 0;
  if (DosRead(file.get(), data.data(), kIniReadLimit, &got) != NO_ERROR) return kIniCannotRead;
  // The file shrank after its size was taken: not a usable record.
  if (got < kIniFixedSize) return kIniCannotRead;

  if (IniFirstPass) {
    ReadHeader(data.data());
  } else {
    std::memcpy(DriveMap, data.data() + 22, kDriveMapSize);
    usMaxRecs = static_cast<USHORT>(data[52] << 8 | data[53]);
    if (!ReadVariablePart(hwndDlg, data.data(), std::min(got, status.cbFile))) Corruptini();
  }

  IniFirstPass = 0;
  if (APIRET rc = file.Close(); rc != NO_ERROR)
    SettingsMessage(hwndDlg, kMsgIniReadClose, path.c_str(), rc, kMsgStyleError);
  return kIniOk;
}

}  // namespace

ULONG Readini(LHANDLE hwndDlg) {
  // Called from start-up and a dialog procedure: no exception may leave. A
  // failed allocation counts as a file that cannot be read (the open file is
  // closed on the way out).
  try {
    return ReadSettingsFile(hwndDlg);
  } catch (...) {
    return kIniCannotRead;
  }
}
