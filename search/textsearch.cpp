// The file is read in large blocks (64 KiB rather than 512 bytes: far fewer
// calls for the same bytes). The last n-1 bytes of each block are kept
// in front of the next one, so a text that straddles a block border is found,
// and every start position is tried (a correct substring search, unlike a
// scan that forgets a partial match after a mismatch). Without regard to case
// both the sought text and the file's bytes are folded to upper case first;
// a UTF-8 sequence cut by a block border waits for the rest of its bytes.
#include "search/textsearch.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "search/casefold.h"
#include "search/fileopen.h"
#include "search/search_state.h"

namespace {

constexpr ULONG kBlockSize = 64 * 1024;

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

// Appends the upper-case form of in to out. Returns how many bytes at the end
// of in belong to an unfinished sequence (0 when final: they go out as they
// are). The output is written in place: ASCII eight bytes at a time, and an
// upper-case form takes at most twice the bytes of its character.
size_t FoldAppend(const UCHAR* in, size_t n, bool final, std::string& out) {
  const size_t start = out.size();
  out.resize(start + 2 * n);
  char* const base = out.data();
  char* o = base + start;
  size_t i = 0, rest = 0;
  while (i < n) {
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
    UCHAR c = in[i];
    if (c < 0x80) {
      *o++ = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
      ++i;
      continue;
    }
    ULONG cp = 0;
    int len = Utf8Length(in + i, n - i, cp);
    if (len < 0 && !final) {
      rest = n - i;
      break;
    }
    if (len <= 0) {  // not UTF-8: the byte compares exactly
      *o++ = static_cast<char>(c);
      ++i;
      continue;
    }
    o = PutUtf8(o, UpperCodePoint(cp));
    i += static_cast<size_t>(len);
  }
  out.resize(static_cast<size_t>(o - base));
  return rest;
}

// Keeps the last keep bytes of hay in front.
void KeepTail(std::string& hay, size_t keep) {
  if (hay.size() > keep) hay.erase(0, hay.size() - keep);
}

}  // namespace

LONG TextInFile(PCSZ path, LONG ignoreCase) {
  HFILE hf = SearchFileOpen(path);
  if (hf == 0) return 0;
  // Only regular files are read: a FIFO, a device or a link to one would
  // block the search or never end (/dev/zero).
  ULONG type = HANDTYPE_DEVICE, attr = 0;
  if (DosQueryHType(hf, &type, &attr) != NO_ERROR || type != HANDTYPE_FILE) {
    LFileClose(hf);
    return 0;
  }

  std::string needle;
  if (ignoreCase) {
    FoldAppend(reinterpret_cast<const UCHAR*>(SearchText),
               std::char_traits<char>::length(SearchText), true, needle);
  } else {
    needle = SearchText;
  }
  const size_t keep = needle.empty() ? 0 : needle.size() - 1;

  // Reused by the thread from file to file: no allocation per file once warm.
  thread_local std::string hay;
  thread_local std::string raw;
  hay.clear();
  raw.clear();
  LONG found = 0;
  // A read that delivers less than a block ends a regular file: no extra
  // read just to learn that the end was reached.
  bool last = false;
  while (!last && !CancelFlag) {
    ULONG got = 0;
    if (ignoreCase) {
      size_t pending = raw.size();
      raw.resize(pending + kBlockSize);
      if (DosRead(hf, raw.data() + pending, kBlockSize, &got) != NO_ERROR) break;
      raw.resize(pending + got);
      last = got < kBlockSize;
      size_t rest = FoldAppend(reinterpret_cast<const UCHAR*>(raw.data()), raw.size(), last, hay);
      raw.erase(0, raw.size() - rest);
    } else {
      size_t before = hay.size();
      hay.resize(before + kBlockSize);
      if (DosRead(hf, hay.data() + before, kBlockSize, &got) != NO_ERROR) break;
      hay.resize(before + got);
      last = got < kBlockSize;
    }
    if (!hay.empty() && std::string_view(hay).find(needle) != std::string_view::npos) {
      found = 1;
      break;
    }
    KeepTail(hay, keep);
  }
  LFileClose(hf);
  return found;
}
