// The byte image of a module's compiled resources, shared by the resource
// compiler (which writes it) and the layer (which reads it at run time).
//
// Image layout, all integers little-endian:
//   0   8 bytes  magic "DVXRES" 0 1 (the last byte is the format version)
//   8   ULONG    total size of the image in bytes
//   12  ULONG    number of entries n
//   16  n entries of { ULONG type; ULONG id; ULONG offset; ULONG size; },
//       sorted by type, then id; offset counts from the start of the image
//   ... the resources' data, each starting on a 4-byte boundary
//
// Data of the structured resource types ("str" = USHORT length + UTF-8 bytes):
//   RT_STRING, RT_MESSAGE  the text's bytes followed by one NUL
//   RT_DIALOG      item: str class, str text, ULONG style, USHORT id,
//                  SHORT x, y, cx, cy, ULONG frameFlags,
//                  USHORT count + { ULONG id; USHORT len; bytes } presentation parameters,
//                  USHORT len + control data bytes, USHORT count + child items
//                  (the image holds the dialog frame as the one top item)
//   RT_MENU        USHORT count + items { SHORT id; USHORT style; USHORT attribute;
//                  str text; USHORT count + submenu items }
//   RT_ACCELTABLE  USHORT count + { USHORT fs; USHORT key; USHORT cmd }
//   RT_HELPTABLE   USHORT count + { USHORT window; USHORT subtable; USHORT extended }
//   RT_HELPSUBTABLE USHORT words per item (at least 2), USHORT count, then the words
//   RT_BITMAP, RT_POINTER, RT_RCDATA  the bytes as given
//
// A module exports the image under kImageSymbol (extern "C"); a program's own
// image registers itself at start-up through kRegisterSymbol.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace resimage {

inline constexpr char kMagic[8] = {'D', 'V', 'X', 'R', 'E', 'S', 0, 1};
inline constexpr size_t kHeaderSize = 16;
inline constexpr size_t kEntrySize = 16;
inline constexpr const char* kImageSymbol = "DelvixResourceImage";
inline constexpr const char* kRegisterSymbol = "DelvixRegisterProgramResources";
// Deepest nesting of dialog items and submenus below the top level; the
// compiler refuses deeper scripts and the decoders deeper data.
inline constexpr int kMaxNesting = 32;

struct Entry {
  uint32_t type;
  uint32_t id;
  uint32_t offset;
  uint32_t size;
};

inline uint32_t Get32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t Get16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// Size of a well-formed image starting at image, or 0 when the header is not
// one of ours. Only the header is read, so that a module's exported array can
// be measured before it is searched.
inline uint32_t ImageSize(const unsigned char* image) {
  if (image == nullptr || std::memcmp(image, kMagic, sizeof kMagic) != 0) return 0;
  return Get32(image + 8);
}

// Finds (type, id) in an image of the given size. Entries whose data lie
// outside the image count as missing, so a damaged image never leads to a
// read beyond its end.
inline bool Find(const unsigned char* image, size_t size, uint32_t type, uint32_t id,
                 const unsigned char** data, uint32_t* dataSize) {
  if (size < kHeaderSize || ImageSize(image) != size) return false;
  uint32_t count = Get32(image + 12);
  if (count > (size - kHeaderSize) / kEntrySize) return false;
  size_t lo = 0, hi = count;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    const unsigned char* e = image + kHeaderSize + mid * kEntrySize;
    uint64_t key = uint64_t(Get32(e)) << 32 | Get32(e + 4);
    uint64_t want = uint64_t(type) << 32 | id;
    if (key < want) {
      lo = mid + 1;
    } else if (key > want) {
      hi = mid;
    } else {
      uint32_t off = Get32(e + 8), len = Get32(e + 12);
      if (off > size || len > size - off) return false;
      *data = image + off;
      *dataSize = len;
      return true;
    }
  }
  return false;
}

// Appends little-endian values and length-prefixed strings.
class Writer {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) {
    U8(uint8_t(v));
    U8(uint8_t(v >> 8));
  }
  void U32(uint32_t v) {
    U16(uint16_t(v));
    U16(uint16_t(v >> 16));
  }
  void Bytes(const void* p, size_t n) {
    auto b = static_cast<const unsigned char*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  void Str(std::string_view s) {  // callers keep s within 65535 bytes
    U16(uint16_t(s.size()));
    Bytes(s.data(), s.size());
  }
  std::vector<unsigned char>& bytes() { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

// Reads what Writer wrote. A read past the end sets a sticky failure and
// yields zeros, so decoders check ok() once at the end.
class Reader {
 public:
  Reader(const unsigned char* p, size_t n) : p_(p), n_(n) {}
  bool ok() const { return ok_; }
  bool AtEnd() const { return pos_ == n_; }
  size_t Remaining() const { return n_ - pos_; }
  uint16_t U16() { return Take(2) ? Get16(p_ + pos_ - 2) : 0; }
  uint32_t U32() { return Take(4) ? Get32(p_ + pos_ - 4) : 0; }
  std::string Str() {
    size_t len = U16();
    if (!Take(len)) return {};
    return std::string(reinterpret_cast<const char*>(p_ + pos_ - len), len);
  }
  std::vector<unsigned char> Bytes(size_t len) {
    if (!Take(len)) return {};
    return std::vector<unsigned char>(p_ + pos_ - len, p_ + pos_);
  }

 private:
  bool Take(size_t len) {
    if (!ok_ || len > n_ - pos_) {
      ok_ = false;
      return false;
    }
    pos_ += len;
    return true;
  }
  const unsigned char* p_;
  size_t n_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Builds an image from entries whose data are given in full; sorts them.
// Duplicate (type, id) pairs must have been refused before.
struct Resource {
  uint32_t type;
  uint32_t id;
  std::vector<unsigned char> data;
};

inline std::vector<unsigned char> BuildImage(std::vector<Resource> resources) {
  std::sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
    return a.type != b.type ? a.type < b.type : a.id < b.id;
  });
  Writer w;
  w.Bytes(kMagic, sizeof kMagic);
  w.U32(0);  // total size, patched below
  w.U32(uint32_t(resources.size()));
  size_t offset = kHeaderSize + resources.size() * kEntrySize;
  for (const Resource& r : resources) {
    offset = (offset + 3) & ~size_t(3);
    w.U32(r.type);
    w.U32(r.id);
    w.U32(uint32_t(offset));
    w.U32(uint32_t(r.data.size()));
    offset += r.data.size();
  }
  for (const Resource& r : resources) {
    while (w.bytes().size() % 4 != 0) w.U8(0);
    w.Bytes(r.data.data(), r.data.size());
  }
  std::vector<unsigned char>& out = w.bytes();
  uint32_t total = uint32_t(out.size());
  for (int i = 0; i < 4; ++i) out[8 + i] = uint8_t(total >> (8 * i));
  return std::move(out);
}

}  // namespace resimage
