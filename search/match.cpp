// Matching backtracks over the stars: a pattern matches when some assignment
// of the stars makes it equal to the name, so "*.c" matches "a.c.c". Names
// and patterns are taken character by character in UTF-8: '?' stands for one
// character, not one byte, and letters compare folded as the platform folds
// path names, so a name the file system takes as equal also matches.
#include "search/match.h"

#include <cstring>

#include "search/casefold.h"

namespace {

inline const UCHAR* Bytes(PCSZ s) { return reinterpret_cast<const UCHAR*>(s); }

inline size_t CharLength(PCSZ s, size_t n) {
  size_t len = 1;
  if (static_cast<UCHAR>(s[0]) >= 0x80) FoldedChar(Bytes(s), n, len);
  return len;
}

// Does the pattern character at p (pn bytes left) match the name character
// at s (sn > 0 bytes left)? Sets both lengths.
inline bool CharMatches(PCSZ p, size_t pn, PCSZ s, size_t sn, size_t& plen, size_t& slen) {
  if (p[0] == '?') {
    plen = 1;
    slen = CharLength(s, sn);
    return true;
  }
  UCHAR a = static_cast<UCHAR>(p[0]), b = static_cast<UCHAR>(s[0]);
  if ((a | b) < 0x80) {  // both ASCII: the common case, no decoding
    plen = slen = 1;
    return (a >= 'a' && a <= 'z' ? a - 32 : a) == (b >= 'a' && b <= 'z' ? b - 32 : b);
  }
  return FoldedChar(Bytes(p), pn, plen) == FoldedChar(Bytes(s), sn, slen);
}

}  // namespace

LONG mystrcspn(PCSZ name, PCSZ piece, ULONG pieceLen, PULONG pos) {
  if (pieceLen == 0) return 1;
  const size_t nameLen = std::strlen(name);
  for (size_t i = *pos; i < nameLen; i += CharLength(name + i, nameLen - i)) {
    size_t k = 0, j = i;
    size_t plen = 0, slen = 0;
    while (k < pieceLen && j < nameLen &&
           CharMatches(piece + k, pieceLen - k, name + j, nameLen - j, plen, slen)) {
      k += plen;
      j += slen;
    }
    if (k >= pieceLen) {
      *pos = static_cast<ULONG>(j);
      return 1;
    }
  }
  return 0;
}

LONG MatchFilter(PCSZ pattern, ULONG len, PCSZ name) {
  if (len > PATTERN_MAX) return -1;
  // Greedy match with one backtrack point, the last star seen: on a mismatch
  // that star takes one character more. Earlier stars never need to grow
  // again, so the match stays linear in practice.
  const size_t nameLen = std::strlen(name);
  size_t p = 0, n = 0;
  bool haveStar = false;
  size_t starP = 0, starN = 0;
  while (n < nameLen) {
    size_t plen = 0, slen = 0;
    if (p < len && pattern[p] == '*') {
      while (p < len && pattern[p] == '*') ++p;
      haveStar = true;
      starP = p;
      starN = n;
    } else if (p < len && CharMatches(pattern + p, len - p, name + n, nameLen - n, plen, slen)) {
      p += plen;
      n += slen;
    } else if (haveStar) {
      p = starP;
      starN += CharLength(name + starN, nameLen - starN);
      n = starN;
    } else {
      return 0;
    }
  }
  while (p < len && pattern[p] == '*') ++p;
  return p == len ? 1 : 0;
}

LONG MatchMultiFilter(PCSZ patterns, PCSZ name) {
  PCSZ start = patterns;
  for (;;) {
    PCSZ end = std::strchr(start, ';');
    ULONG len = static_cast<ULONG>(end ? end - start : std::strlen(start));
    // An empty piece (";;" or a trailing ';') and a piece beyond the limit
    // match no name; the receivers refuse the latter before a search.
    if (len > 0 && MatchFilter(start, len, name) == 1) return 1;
    if (!end) return 0;
    start = end + 1;
  }
}

LONG PatternTooLong(PCSZ patterns) {
  PCSZ start = patterns;
  for (;;) {
    PCSZ end = std::strchr(start, ';');
    size_t len = end ? static_cast<size_t>(end - start) : std::strlen(start);
    if (len > PATTERN_MAX) return 1;
    if (!end) return 0;
    start = end + 1;
  }
}

PCSZ stristr(PCSZ text, PCSZ sought) {
  if (!text || !sought || *sought == '\0') return nullptr;
  auto fold = [](UCHAR c) { return (c >= 'a' && c <= 'z') ? static_cast<UCHAR>(c - 32) : c; };
  for (PCSZ t = text; *t; ++t) {
    PCSZ a = t;
    PCSZ b = sought;
    while (*a && *b && fold(static_cast<UCHAR>(*a)) == fold(static_cast<UCHAR>(*b))) ++a, ++b;
    if (*b == '\0') return t;
  }
  return nullptr;
}
