// Case folding of the platform's code page (UTF-8) as the search needs it:
// names and texts are taken character by character, a valid UTF-8 sequence
// is one character folded to upper case through WinUpperChar (the layer's own
// rule for path names), and a byte that does not start a valid sequence is a
// character of its own that compares exactly.
#pragma once

#include <os2.h>

#include <cstddef>

// Length of a valid UTF-8 sequence at s (n bytes available) with its code
// point in cp; 0 when the bytes do not start one, -1 when the sequence may
// complete with more bytes.
int Utf8Length(const UCHAR* s, size_t n, ULONG& cp);

// Upper case of a code point (from 128 on through the platform's table).
ULONG UpperCodePoint(ULONG cp);

// Folds in[0, n) to upper case into out, which holds at least 2 * n bytes
// (no upper-case form takes more than twice the bytes of its character).
// Returns how many bytes of in were taken: all of them when final, else an
// unfinished UTF-8 sequence at the end is left for the caller to complete.
// outLen receives the bytes written.
size_t FoldUpper(const UCHAR* in, size_t n, bool final, char* out, size_t& outLen);

// One character of s (n > 0 bytes available): its folded value and, in len,
// how many bytes it takes. An invalid byte folds to a value above every code
// point, so it never equals a character.
inline ULONG FoldedChar(const UCHAR* s, size_t n, size_t& len) {
  UCHAR c = s[0];
  len = 1;
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32u : c;
  ULONG cp = 0;
  int l = Utf8Length(s, n, cp);
  if (l <= 0) return 0x110000u + c;
  len = static_cast<size_t>(l);
  return UpperCodePoint(cp);
}
