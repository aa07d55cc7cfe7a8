/*
 * Reads ZIP archives through libzip and turns their directory into self-contained Entry records.
 * Open must succeed first, since ReadDirectory works on the handle it leaves in the Archive.
 * ReadDirectory copies what libzip reports into raw fields, and the Entry methods derive directory
 * state, DOS attributes and time from those on demand. When libzip finds no archive in a file
 * opened for reading, Open looks for the end record itself and retries behind the leading data.
 */
#include "zip_directory.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <fstream>

namespace ziparchive {

namespace {

constexpr uint16_t kExtendedTimeStamp = 0x5455;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr size_t kEndSize = 22;
constexpr size_t kMaxComment = 0xFFFF;
constexpr uint16_t kMethodDeflate = 8;

// Reads a little-endian value from any alignment: bytes 50 4b 05 06 give 0x06054b50. The casts
// come before the shifts so that a high top byte is not shifted into the sign bit of an int.
uint32_t U32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The text returned by zip_error_strerror belongs to the error object, so it is copied before
// zip_error_fini releases it.
std::string LibzipError(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// The number of bytes in front of the archive: where its end record lies,
// less where the directory says it ends. 0 when there is no such data or
// the end record cannot tell (a Zip64 archive with data in front is not
// read, as its records would need the same correction).
uint64_t BytesInFront(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary | std::ios::ate);
  if (!in) return 0;
  const uint64_t fileSize = static_cast<uint64_t>(in.tellg());
  if (fileSize < kEndSize) return 0;
  // A comment of at most 65535 bytes may follow the 22-byte record, so the last 65557 bytes are
  // enough to find it.
  const uint64_t tail = std::min<uint64_t>(fileSize, kEndSize + kMaxComment);
  std::string buf(tail, '\0');
  in.seekg(static_cast<std::streamoff>(fileSize - tail));
  in.read(buf.data(), static_cast<std::streamsize>(tail));
  if (static_cast<uint64_t>(in.gcount()) != tail) return 0;
  // Searches backwards from the last place where a whole record fits, so the signature nearest the
  // end wins. The test precedes the decrement, which lets the unsigned index reach 0: a tail of 22
  // bytes starts at 1 and examines only offset 0.
  for (size_t at = tail - kEndSize + 1; at-- > 0;) {
    const auto* p = reinterpret_cast<const unsigned char*>(buf.data() + at);
    if (U32(p) != kEndSignature) continue;
    const uint64_t size = U32(p + 12), offset = U32(p + 16);
    if (size == 0xFFFFFFFFu || offset == 0xFFFFFFFFu) return 0;
    // With the end record at 1078, a directory of 78 bytes and a stated offset of 900, the archive
    // starts 100 bytes into the file. The comparison keeps the unsigned subtraction from wrapping.
    const uint64_t end = fileSize - tail + at;
    return end > size + offset ? end - size - offset : 0;
  }
  return 0;
}

}  // namespace

// One sign is enough: a trailing separator, the DOS directory bit, or a Unix mode in the upper 16
// bits. The mode counts only for hosts that store one.
bool Entry::IsDirectory() const {
  if (!storedName.empty() && (storedName.back() == '/' || storedName.back() == '\\')) return true;
  if (externalAttributes & 0x10) return true;
  uint32_t mode = externalAttributes >> 16;
  return (host == kHostUnix || host == kHostMacOsX) && S_ISDIR(mode);
}

// The mask 0x37 drops bit 0x08, which is no attribute of a file. A Unix mode overrides the
// read-only bit, so 0444 sets it and 0644 clears it; a mode of 0 means none was stored and leaves
// the DOS bit as it is.
uint8_t Entry::DosAttributes() const {
  uint8_t attrs = static_cast<uint8_t>(externalAttributes & 0x37);
  uint32_t mode = externalAttributes >> 16;
  if ((host == kHostUnix || host == kHostMacOsX) && mode != 0) {
    attrs = static_cast<uint8_t>(attrs & ~0x01);
    if (!(mode & S_IWUSR)) attrs |= 0x01;
  }
  if (IsDirectory()) attrs |= 0x10;
  return attrs;
}

int64_t Entry::ModificationTime() const {
  if (hasUnixTime) return unixTime;
  std::tm tm{};
  // DOS years count from 1980 and tm_year from 1900, hence the 80. A dosDate of 0x5A21 unpacks to
  // 45, 1, 1, which is 1 January 2025.
  tm.tm_year = 80 + (dosDate >> 9);
  tm.tm_mon = ((dosDate >> 5) & 15) - 1;
  tm.tm_mday = dosDate & 31;
  tm.tm_hour = dosTime >> 11;
  tm.tm_min = (dosTime >> 5) & 63;
  tm.tm_sec = (dosTime & 31) * 2;
  // Lets mktime decide whether daylight saving applied on that date; 0 would treat summer times as
  // standard time.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&tm));
}

Archive::~Archive() {
  if (za_) zip_discard(za_);
}

// Clearing za_ keeps the destructor from discarding a handle that the caller now closes.
zip_t* Archive::release() {
  zip_t* za = za_;
  za_ = nullptr;
  return za;
}

// The Archive passed in must not hold a handle yet, because za_ is overwritten without closing it.
bool Open(const std::string& hostPath, int flags, Archive& archive, std::string& error) {
  int code = 0;
  archive.za_ = zip_open(hostPath.c_str(), flags, &code);
  archive.prefix = 0;
  if (archive.za_) return true;
  error = LibzipError(code);
  if (code != ZIP_ER_NOZIP || flags != ZIP_RDONLY) return false;
  const uint64_t prefix = BytesInFront(hostPath);
  struct stat st {};
  if (prefix == 0 || stat(hostPath.c_str(), &st) != 0) return false;
  zip_error_t zerr;
  zip_error_init(&zerr);
  // The source shows libzip only the part behind the prefix, so the offsets stored in the
  // directory fit again. A file of 1100 bytes with a prefix of 100 becomes a window of 1000.
  zip_source_t* source = zip_source_file_create(
      hostPath.c_str(), prefix,
      static_cast<zip_int64_t>(static_cast<uint64_t>(st.st_size) - prefix), &zerr);
  if (source) archive.za_ = zip_open_from_source(source, ZIP_RDONLY, &zerr);
  if (!archive.za_) {
    // zip_open_from_source takes over the source only on success; after a failure it still has to
    // be freed here.
    if (source) zip_source_free(source);
    error = zip_error_strerror(&zerr);
    zip_error_fini(&zerr);
    return false;
  }
  zip_error_fini(&zerr);
  archive.prefix = prefix;
  return true;
}

// On failure, entries may hold those read so far, so the result must be checked before they are
// used.
bool ReadDirectory(const Archive& archive, std::vector<Entry>& entries, std::string& error) {
  entries.clear();
  zip_t* za = archive.get();
  const zip_int64_t count = zip_get_num_entries(za, 0);
  if (count < 0) {
    error = "the archive's directory cannot be read";
    return false;
  }
  entries.reserve(static_cast<size_t>(count));
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, i, 0, &st) != 0) {
      error = zip_strerror(za);
      return false;
    }
    Entry e;
    e.index = i;
    e.storedName = st.name ? st.name : "";
    e.size = st.size;
    e.compressedSize = st.comp_size;
    e.method = st.comp_method;
    e.encrypted = st.encryption_method != ZIP_EM_NONE;
    // Packs the local time back into the form that ModificationTime unpacks. Seconds are halved,
    // so 37 is stored as 18 and comes back as 36.
    std::tm local{};
    time_t mtime = st.mtime;
    if (localtime_r(&mtime, &local)) {
      e.dosDate = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                        local.tm_mday);
      e.dosTime =
          static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(za, i, 0, &opsys, &attributes);
    e.host = opsys;
    e.externalAttributes = attributes;
    // The text mark and the deflate level come with the entry's attributes
    // as libzip's source of the entry reports them; an encrypted entry has
    // no source without its password.
    if (!e.encrypted) {
      if (zip_source_t* source = zip_source_zip(za, za, i, 0, 0, -1)) {
        zip_file_attributes_t fa;
        zip_file_attributes_init(&fa);
        if (zip_source_get_file_attributes(source, &fa) == 0) {
          if (fa.valid & ZIP_FILE_ATTRIBUTES_ASCII) e.text = fa.ascii != 0;
          if (fa.valid & ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS)
            e.flags = fa.general_purpose_bit_flags & fa.general_purpose_bit_mask;
        }
        zip_source_free(source);
      }
    }
    // The version is derived from size and method, not read from the archive. 0xFFFFFFFF itself
    // counts as Zip64, since that value in a 32-bit size field marks a Zip64 size.
    const bool zip64 = e.size >= 0xFFFFFFFFu || e.compressedSize >= 0xFFFFFFFFu;
    e.version = zip64 ? 45 : e.method == kMethodDeflate ? 20 : 10;
    e.hasExtraField = zip_file_extra_fields_count(za, i, ZIP_FL_CENTRAL) > 0;
    zip_uint16_t length = 0;
    const zip_uint8_t* stamp =
        zip_file_extra_field_get_by_id(za, i, kExtendedTimeStamp, 0, &length, ZIP_FL_CENTRAL);
    // The field is a flag byte and a four-byte time, with bit 0 saying that the modification time
    // is present. The signed cast keeps times before 1970 negative: 0xFFFFFFFF becomes -1.
    if (stamp && length >= 5 && (stamp[0] & 1)) {
      e.hasUnixTime = true;
      e.unixTime = static_cast<int32_t>(U32(stamp + 1));
    }
    entries.push_back(std::move(e));
  }
  return true;
}

// Replaces byte for byte, so UTF-8 sequences pass unchanged; without the unsigned cast their bytes
// could compare as below 0x20. Different stored names can end up equal here.
std::string DisplayName(std::string_view storedName) {
  std::string out(storedName);
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\')
      c = '/';
    else if (u < 0x20 || u == 0x7F)
      c = '?';
  }
  return out;
}

}  // namespace ziparchive
