/*
 * Binds two functions of a DLL and forwards listing and extraction calls to them.
 * UnzipRunsInProcess must have returned TRUE first, because the two forwarding calls use the bound
 * pointers without testing them.
 */
#include "search/unzip_module.h"

#include <cctype>
#include <cstring>
#include <mutex>

#include "search/search_state.h"
#include "settings/settings_store.h"

namespace {

typedef ULONG (*PFN_UNZIPLISTING)(PCSZ archive, PCSZ listingFile);
typedef ULONG (*PFN_UNZIPEXTRACT)(PCSZ directory, PCSZ archive, PCSZ member,
                                  const volatile LONG* cancel);

std::once_flag Bound;
PFN_UNZIPLISTING Listing = nullptr;
PFN_UNZIPEXTRACT Extract = nullptr;

void Bind() {
  CHAR failure[CCHMAXPATH] = "";
  HMODULE module = 0;
  if (DosLoadModule(failure, sizeof failure - 1, "Unzip", &module) != NO_ERROR) return;
  PFN listing = nullptr, extract = nullptr;
  if (DosQueryProcAddr(module, 0, "UnzipListing", &listing) != NO_ERROR ||
      DosQueryProcAddr(module, 0, "UnzipExtract", &extract) != NO_ERROR)
    return;  // the module stays loaded; it is simply not used
  // Stored only after both lookups succeeded, so one is never set without the other.
  Listing = reinterpret_cast<PFN_UNZIPLISTING>(listing);
  Extract = reinterpret_cast<PFN_UNZIPEXTRACT>(extract);
}

bool NamesLayerUnzip(PCSZ setting) {
  for (PCSZ name : {"unzip", "unzip.exe"}) {
    size_t i = 0;
    while (name[i] && std::tolower(static_cast<unsigned char>(setting[i])) == name[i]) ++i;
    if (!name[i] && !setting[i]) return true;
  }
  return false;
}

}  // namespace

BOOL UnzipRunsInProcess() {
  if (!NamesLayerUnzip(szUnZipPath)) return FALSE;
  // Slot threads arriving together wait for one binding; a failed one is not retried.
  std::call_once(Bound, Bind);
  return Listing && Extract ? TRUE : FALSE;
}

ULONG UnzipListingInProcess(PCSZ archivePath, PCSZ listingFile) {
  return Listing(archivePath, listingFile);
}

ULONG UnzipExtractInProcess(PCSZ directory, PCSZ archivePath, PCSZ memberPath, BOOL cancellable) {
  // Passes the flag's address, so a cancel during extraction is visible.
  return Extract(directory, archivePath, memberPath, cancellable ? &CancelFlag : nullptr);
}
