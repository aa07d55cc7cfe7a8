// UTF-8 decoding and upper-casing for the name matcher and the text search.
#include "search/casefold.h"

#include <array>
#include <mutex>

#include "search/textsearch.h"

namespace {

// Upper case of the code points below 0x800 (ASCII, Latin, Greek, Cyrillic,
// ...), computed once: the text search folds every byte it reads.
constexpr ULONG kTableSize = 0x800;
std::array<ULONG, kTableSize> UpperTable;
std::once_flag UpperTableOnce;

void BuildUpperTable() {
  for (ULONG c = 0; c < kTableSize; ++c) UpperTable[c] = ToUpperCase(c, 0);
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

ULONG ToUpperCase(ULONG c, ULONG codePage) {
  if (c < 128) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  ULONG up = WinUpperChar(0, codePage, 0, c);
  return up ? up : c;
}
