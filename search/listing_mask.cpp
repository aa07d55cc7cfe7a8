// The platform's listing gathers the facts of every entry it hands out (one
// file-status and one attribute read each), while the name test of the walk
// drops most entries by their name alone. Handing the pattern to the listing
// as its mask lets it skip the facts of those entries. The listing's mask is
// matched differently from our patterns ('?' there is one character, not one
// byte; letters fold beyond ASCII; "X.*" also takes "X"), so the mask is
// made only wider than the pattern, never narrower: every '?' becomes '*',
// and a pattern whose bytes could compare differently lists everything. The
// name test still decides on every listed entry.
#include "search/listing_mask.h"

#include <cstring>

#include "search/match.h"
#include "search/search_types.h"

namespace {

constexpr char kEverything[] = "*.*";

// Bytes that mean the same to both matchers (and are no path syntax).
bool PlainByte(unsigned char c) {
  return c >= 0x20 && c < 0x80 && c != '\\' && c != '/' && c != ':' && c != ';';
}

void Put(PSZ mask, size_t size, const char* text) {
  if (size == 0) return;
  std::strncpy(mask, text, size - 1);  // every caller's text fits; cut on purpose if not
  mask[size - 1] = '\0';
}

}  // namespace

void FirstPassMask(PCSZ pattern, ULONG enables, PSZ mask, size_t size) {
  // Only archives are opened: the listing needs no other name.
  if (enables & SCF_ONLYZIP) return Put(mask, size, "*.zip");
  // Every archive is opened whatever its name: every name is needed.
  if (enables & SCF_ZIP) return Put(mask, size, kEverything);
  const size_t len = std::strlen(pattern);
  // Several patterns, an empty one, or one that counts as a match anyway.
  // The mask may grow by one '*' and must fit a name of the platform.
  if (len == 0 || len > PATTERN_MAX || len + 2 > size || len + 2 > CCHMAXPATHCOMP)
    return Put(mask, size, kEverything);
  bool wildcard = false;
  for (size_t i = 0; i < len; ++i) {
    unsigned char c = static_cast<unsigned char>(pattern[i]);
    if (!PlainByte(c)) return Put(mask, size, kEverything);
    mask[i] = c == '?' ? '*' : static_cast<char>(c);
    wildcard = wildcard || mask[i] == '*';
  }
  // A mask without a wildcard is looked up as one name, but names that
  // differ only in case may all match.
  size_t end = len;
  if (!wildcard) mask[end++] = '*';
  mask[end] = '\0';
}
