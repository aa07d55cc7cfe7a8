#include "search/zipsearch.h"

#include <cstring>

#include "search/search_state.h"

LONG isarchieve(PCSZ name) {
  size_t n = std::strlen(name);
  if (n < 4) return 0;
  PCSZ ext = name + n - 4;
  return (ext[0] == '.' && (ext[1] | 0x20) == 'z' && (ext[2] | 0x20) == 'i' &&
          (ext[3] | 0x20) == 'p')
             ? 1
             : 0;
}

LONG LookInZip(PCSZ, PCSZ, const SearchCriteria*, HWND, PCSZ, PCSZ) { return CancelFlag ? 1 : 0; }
