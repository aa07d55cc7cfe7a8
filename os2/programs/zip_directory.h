// ZIP archives through libzip: opening one (also behind data in front of it,
// as unzip allows), the directory's entries as the adapters list and extract
// them, each addressed by its index so that two entries of the same name
// stay apart, and the member path form that extraction compares.
#pragma once

#include <zip.h>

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
  uint64_t index = 0;      // libzip's index: the entry itself, whatever its name
  std::string storedName;  // the name as libzip gives it (UTF-8)
  uint64_t size = 0;
  uint64_t compressedSize = 0;
  uint16_t method = 0;
  uint16_t flags = 0;  // general purpose flags as far as libzip gives them
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
  uint8_t version = 0;  // version needed to extract, times ten
  uint8_t host = 0;     // HostSystem of the archiver
  bool text = false;    // the archiver marked the data as text
  bool encrypted = false;
  uint32_t externalAttributes = 0;
  bool hasExtraField = false;
  bool hasUnixTime = false;  // the extended time stamp field's modification time
  int64_t unixTime = 0;

  bool IsDirectory() const;
  // The DOS attribute bits (1 read-only, 2 hidden, 4 system, 0x10 directory,
  // 0x20 archived) as the archive gives them; read-only from the Unix mode
  // bits for archivers that store those.
  uint8_t DosAttributes() const;
  // The modification time: the extended time stamp, else the packed DOS
  // time read as local time.
  int64_t ModificationTime() const;
};

// An open archive; closed (changes discarded) when it goes.
class Archive {
 public:
  Archive() = default;
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  ~Archive();
  zip_t* get() const { return za_; }
  // Hands the archive over for a commit (zip_close); the caller closes it.
  zip_t* release();
  // Bytes in front of the archive that were skipped (0 for a clean one).
  uint64_t prefix = 0;

 private:
  friend bool Open(const std::string&, int, Archive&, std::string&);
  zip_t* za_ = nullptr;
};

// Opens the archive (libzip's flags: ZIP_RDONLY to read, 0 to change it).
// Data in front of the archive is skipped for reading (archive.prefix says
// how much); an archive with such data cannot be changed. False with a
// message when it is no readable ZIP archive.
bool Open(const std::string& hostPath, int flags, Archive& archive, std::string& error);

// The archive's entries in directory order.
bool ReadDirectory(const Archive& archive, std::vector<Entry>& entries, std::string& error);

// The member path as listings show it: '/' between directories (a '\' that an
// archiver stored counts as one) and control characters shown as '?', so that
// one member is one line. Extraction compares names in this form.
std::string DisplayName(std::string_view storedName);

}  // namespace ziparchive
