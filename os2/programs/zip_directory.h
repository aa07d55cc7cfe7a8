// Reads the central directory of a ZIP archive: what the adapters need to list
// members exactly (sizes past 4 GiB, DOS attribute bits, packed times) and to
// find the stored name behind a member path that the program hands back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ziparchive {

enum HostSystem : uint8_t {
  kHostFat = 0,
  kHostUnix = 3,
  kHostHpfs = 6,
  kHostNtfs = 10,
  kHostVfat = 14,
  kHostMacOsX = 19,
};

struct Entry {
  std::string storedName;  // bytes as stored (or the Unicode path field's name)
  uint64_t size = 0;
  uint64_t compressedSize = 0;
  uint16_t method = 0;
  uint16_t flags = 0;
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
  uint8_t version = 0;  // version made by, times ten
  uint8_t host = 0;     // HostSystem of the archiver
  uint16_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  bool hasExtraField = false;
  bool hasUnixTime = false;  // the extended time stamp field's modification time
  int64_t unixTime = 0;

  bool IsDirectory() const;
  // The DOS attribute bits (1 read-only, 2 hidden, 4 system, 0x10 directory,
  // 0x20 archived) as the archive gives them; read-only from the Unix mode
  // bits for archivers that store those.
  uint8_t DosAttributes() const;
};

// Reads the archive's directory. Data in front of the archive (a self-
// extracting stub, junk) is allowed, as unzip allows it. False with a message
// when the file is not a readable ZIP archive.
bool ReadDirectory(const std::string& hostPath, std::vector<Entry>& entries, std::string& error);

// The member path as listings show it: '/' between directories (a '\' that an
// archiver stored counts as one) and control characters shown as '?', so that
// one member is one line. Extraction compares names in this form.
std::string DisplayName(std::string_view storedName);

// The stored name made literal for Info-ZIP's member patterns.
std::string EscapeWildcards(std::string_view storedName);

}  // namespace ziparchive
