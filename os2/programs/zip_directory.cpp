#include "zip_directory.h"

#include <sys/stat.h>

#include <array>
#include <fstream>

namespace ziparchive {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kMaxComment = 0xFFFF;

uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t U64(const unsigned char* p) {
  return static_cast<uint64_t>(U32(p)) | (static_cast<uint64_t>(U32(p + 4)) << 32);
}

uint32_t Crc32(std::string_view data) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : data) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

bool ReadAt(std::ifstream& in, uint64_t offset, size_t size, std::vector<unsigned char>& buf) {
  buf.resize(size);
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(size));
  return static_cast<size_t>(in.gcount()) == size;
}

// Applies the extra fields of one central header to the entry.
void ReadExtraFields(const unsigned char* p, size_t size, bool needSize, bool needCompressed,
                     Entry& e) {
  size_t pos = 0;
  while (pos + 4 <= size) {
    uint16_t id = U16(p + pos);
    uint16_t len = U16(p + pos + 2);
    const unsigned char* data = p + pos + 4;
    if (pos + 4 + len > size) break;  // a truncated field is ignored
    if (id == 0x0001) {
      size_t at = 0;
      if (needSize && at + 8 <= len) e.size = U64(data + at), at += 8;
      if (needCompressed && at + 8 <= len) e.compressedSize = U64(data + at), at += 8;
    } else if (id == 0x5455 && len >= 5 && (data[0] & 1)) {
      e.hasUnixTime = true;
      e.unixTime = static_cast<int32_t>(U32(data + 1));
    } else if (id == 0x7075 && len >= 5 && data[0] == 1) {
      // Info-ZIP's Unicode path: valid only while it matches the stored name.
      std::string utf8(reinterpret_cast<const char*>(data + 5), len - 5);
      if (U32(data + 1) == Crc32(e.storedName)) e.storedName = std::move(utf8);
    }
    pos += 4 + len;
  }
}

}  // namespace

bool Entry::IsDirectory() const {
  if (!storedName.empty() && (storedName.back() == '/' || storedName.back() == '\\')) return true;
  if (externalAttributes & 0x10) return true;
  uint32_t mode = externalAttributes >> 16;
  return (host == kHostUnix || host == kHostMacOsX) && S_ISDIR(mode);
}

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

bool ReadDirectory(const std::string& hostPath, std::vector<Entry>& entries, std::string& error) {
  entries.clear();
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) {
    error = "cannot open " + hostPath;
    return false;
  }
  in.seekg(0, std::ios::end);
  uint64_t fileSize = static_cast<uint64_t>(in.tellg());
  if (fileSize < kEndSize) {
    error = "not a ZIP archive (too short)";
    return false;
  }
  size_t tailSize = static_cast<size_t>(std::min<uint64_t>(fileSize, kEndSize + kMaxComment));
  std::vector<unsigned char> tail;
  if (!ReadAt(in, fileSize - tailSize, tailSize, tail)) {
    error = "read error";
    return false;
  }
  size_t endAt = std::string::npos;
  for (size_t i = tailSize - kEndSize + 1; i-- > 0;) {
    if (U32(tail.data() + i) == kEndSignature) {
      endAt = i;
      break;
    }
  }
  if (endAt == std::string::npos) {
    error = "end of central directory not found (not a ZIP archive)";
    return false;
  }
  uint64_t endPos = fileSize - tailSize + endAt;
  const unsigned char* end = tail.data() + endAt;
  uint64_t count = U16(end + 10);
  uint64_t cdSize = U32(end + 12);
  uint64_t cdEnd = endPos;  // the directory ends where the end records begin

  if (count == 0xFFFF || cdSize == 0xFFFFFFFF || U32(end + 16) == 0xFFFFFFFF) {
    std::vector<unsigned char> loc;
    if (endPos >= 20 && ReadAt(in, endPos - 20, 20, loc) &&
        U32(loc.data()) == kZip64LocatorSignature) {
      uint64_t z64Pos = U64(loc.data() + 8);
      uint64_t z64Expected = endPos - 20 >= 56 ? endPos - 20 - 56 : 0;
      std::vector<unsigned char> z64;
      // Data in front of the archive moves the record; look where it must be.
      for (uint64_t at : {z64Pos, z64Expected}) {
        if (ReadAt(in, at, 56, z64) && U32(z64.data()) == kZip64EndSignature) {
          count = U64(z64.data() + 32);
          cdSize = U64(z64.data() + 40);
          cdEnd = at;
          break;
        }
      }
    }
  }
  if (cdSize > cdEnd) {
    error = "central directory size out of range";
    return false;
  }
  // Bytes in front of the archive shift every offset by the same amount.
  uint64_t cdStart = cdEnd - cdSize;
  std::vector<unsigned char> cd;
  if (!ReadAt(in, cdStart, static_cast<size_t>(cdSize), cd)) {
    error = "cannot read the central directory";
    return false;
  }
  size_t pos = 0;
  while (pos + kCentralSize <= cd.size() && U32(cd.data() + pos) == kCentralSignature) {
    const unsigned char* h = cd.data() + pos;
    size_t nameLen = U16(h + 28), extraLen = U16(h + 30), commentLen = U16(h + 32);
    if (pos + kCentralSize + nameLen + extraLen + commentLen > cd.size()) {
      error = "central directory entry truncated";
      return false;
    }
    Entry e;
    e.version = h[4];
    e.host = h[5];
    e.flags = U16(h + 8);
    e.method = U16(h + 10);
    e.dosTime = U16(h + 12);
    e.dosDate = U16(h + 14);
    e.compressedSize = U32(h + 20);
    e.size = U32(h + 24);
    e.internalAttributes = U16(h + 36);
    e.externalAttributes = U32(h + 38);
    e.storedName.assign(reinterpret_cast<const char*>(h + kCentralSize), nameLen);
    e.hasExtraField = extraLen > 0;
    ReadExtraFields(h + kCentralSize + nameLen, extraLen, e.size == 0xFFFFFFFF,
                    e.compressedSize == 0xFFFFFFFF, e);
    entries.push_back(std::move(e));
    pos += kCentralSize + nameLen + extraLen + commentLen;
  }
  if (entries.size() < count && count != 0xFFFF) {
    error = "central directory holds " + std::to_string(entries.size()) + " of " +
            std::to_string(count) + " entries";
    return false;
  }
  return true;
}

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

std::string EscapeWildcards(std::string_view storedName) {
  std::string out;
  for (char c : storedName) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace ziparchive
