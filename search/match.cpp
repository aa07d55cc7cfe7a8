// Matching backtracks over the stars: a pattern matches when some assignment
// of the stars makes it equal to the name, so "*.c" matches "a.c.c".
#include "search/match.h"

#include <cstring>

namespace {

inline UCHAR Fold(UCHAR c) { return (c >= 'a' && c <= 'z') ? static_cast<UCHAR>(c - 32) : c; }

// '?' takes exactly one character and never the end of the name.
inline bool CharMatches(CHAR p, CHAR n) {
  return n != '\0' && (p == '?' || Fold(static_cast<UCHAR>(p)) == Fold(static_cast<UCHAR>(n)));
}

}  // namespace

LONG mystrcspn(PCSZ name, PCSZ piece, ULONG pieceLen, PULONG pos) {
  if (pieceLen == 0) return 1;
  for (ULONG i = *pos; name[i] != '\0'; ++i) {
    ULONG k = 0;
    while (k < pieceLen && CharMatches(piece[k], name[i + k])) ++k;
    if (k == pieceLen) {
      *pos = i + k;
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
  ULONG p = 0, n = 0;
  bool haveStar = false;
  ULONG starP = 0, starN = 0;
  while (name[n] != '\0') {
    if (p < len && pattern[p] == '*') {
      while (p < len && pattern[p] == '*') ++p;
      haveStar = true;
      starP = p;
      starN = n;
    } else if (p < len && CharMatches(pattern[p], name[n])) {
      ++p;
      ++n;
    } else if (haveStar) {
      p = starP;
      n = ++starN;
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
    // An empty piece (";;" or a trailing ';') matches no name.
    if (len > 0 && MatchFilter(start, len, name) != 0) return 1;
    if (!end) return 0;
    start = end + 1;
  }
}

PCSZ stristr(PCSZ text, PCSZ sought) {
  if (!text || !sought || *sought == '\0') return nullptr;
  for (PCSZ t = text; *t; ++t) {
    PCSZ a = t;
    PCSZ b = sought;
    while (*a && *b && Fold(static_cast<UCHAR>(*a)) == Fold(static_cast<UCHAR>(*b))) ++a, ++b;
    if (*b == '\0') return t;
  }
  return nullptr;
}
