// UTF-8 decoding and upper-casing for the name matcher and the text search.
#include "search/casefold.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "search/textsearch.h"

namespace {

// Upper case of the code points below 0x800 (ASCII, Latin, Greek, Cyrillic,
// ...), computed once: the text search folds every byte it reads. Beside each
// value its UTF-8 bytes, so that folding a text copies them as they stand.
constexpr ULONG kTableSize = 0x800;
struct Utf8Form {
  UCHAR len;  // 0 when the form needs four bytes: it is encoded on the spot
  UCHAR bytes[3];
};
std::array<ULONG, kTableSize> UpperTable;
std::array<Utf8Form, kTableSize> UpperUtf8Table;
std::once_flag UpperTableOnce;

// Writes the UTF-8 form of cp at o; returns the byte after it.
char* PutUtf8(char* o, ULONG cp) {
  if (cp < 0x80) {
    *o++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *o++ = static_cast<char>(0xC0 | (cp >> 6));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *o++ = static_cast<char>(0xE0 | (cp >> 12));
    *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *o++ = static_cast<char>(0xF0 | (cp >> 18));
    *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return o;
}

void BuildUpperTable() {
  for (ULONG c = 0; c < kTableSize; ++c) {
    const ULONG up = ToUpperCase(c, 0);
    UpperTable[c] = up;
    Utf8Form& form = UpperUtf8Table[c];
    form = {};
    if (up < 0x10000) {
      char bytes[4];
      form.len = static_cast<UCHAR>(PutUtf8(bytes, up) - bytes);
      std::memcpy(form.bytes, bytes, form.len);
    }
  }
}

// Writes the UTF-8 form of cp's upper case at o; returns the byte after it.
inline char* PutUpper(char* o, ULONG cp) {
  if (cp < kTableSize) {
    const Utf8Form& form = UpperUtf8Table[cp];
    if (form.len != 0) {
      std::memcpy(o, form.bytes, 3);  // the buffer has room; only len bytes count
      return o + form.len;
    }
  }
  return PutUtf8(o, UpperCodePoint(cp));
}

// Upper-cases eight ASCII bytes at once: a byte from 'a' to 'z' loses 0x20.
// The two sums cannot carry from one byte into the next (each stays below
// 0x100), and their top bits mark the bytes at or above 'a' and above 'z'.
inline uint64_t UpperAscii8(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  const uint64_t atLeastA = w + (0x80 - 'a') * kOnes;
  const uint64_t aboveZ = w + (0x80 - 'z' - 1) * kOnes;
  const uint64_t lower = atLeastA & ~aboveZ & (0x80 * kOnes);
  return w - (lower >> 2);
}

}  // namespace

int Utf8Length(const UCHAR* s, size_t n, ULONG& cp) {
  UCHAR lead = s[0];
  int len;
  ULONG min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  for (int i = 1; i < len; ++i) {
    if (static_cast<size_t>(i) >= n) return -1;
    if ((s[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

ULONG UpperCodePoint(ULONG cp) {
  std::call_once(UpperTableOnce, BuildUpperTable);
  return cp < kTableSize ? UpperTable[cp] : ToUpperCase(cp, 0);
}

size_t FoldUpper(const UCHAR* in, size_t n, bool final, char* out, size_t& outLen) {
  std::call_once(UpperTableOnce, BuildUpperTable);
  char* o = out;
  size_t i = 0;
  while (i < n) {
    // Plain ASCII eight bytes at a time, until a byte of 128 or above.
    while (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, in + i, 8);
      if (w & 0x8080808080808080ULL) break;
      w = UpperAscii8(w);
      std::memcpy(o, &w, 8);
      o += 8;
      i += 8;
    }
    if (i >= n) break;
    const UCHAR c = in[i];
    if (c < 0x80) {
      *o++ = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
      ++i;
      continue;
    }
    ULONG cp = 0;
    int len;
    if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (in[i + 1] & 0xC0) == 0x80) {
      cp = ((c & 0x1FUL) << 6) | (in[i + 1] & 0x3FUL);  // two bytes: never overlong
      len = 2;
    } else {
      len = Utf8Length(in + i, n - i, cp);
      if (len < 0 && !final) break;  // the rest of the sequence comes later
      if (len <= 0) {                // not UTF-8: the byte compares exactly
        *o++ = static_cast<char>(c);
        ++i;
        continue;
      }
    }
    o = PutUpper(o, cp);
    i += static_cast<size_t>(len);
  }
  outLen = static_cast<size_t>(o - out);
  return i;
}

ULONG ToUpperCase(ULONG c, ULONG codePage) {
  if (c < 128) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  ULONG up = WinUpperChar(0, codePage, 0, c);
  return up ? up : c;
}
