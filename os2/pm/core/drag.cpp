// The records of a drag: DRAGINFO blocks with their items behind them, the
// string handles their texts live in, and the host paths a drag of files
// stands for (drag.h), which the toolkit's drag carries.
#include "drag.h"

#include <os2layer.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace pm {

namespace {

std::mutex& StringLock() {
  static std::mutex m;
  return m;
}
// Callers must hold StringLock() for as long as they use the map or an iterator into it.
std::map<HSTR, std::string>& Strings() {
  static std::map<HSTR, std::string> strings;
  return strings;
}
// Guarded by StringLock(). Starts at 1 because 0 stands for no string.
HSTR nextString = 1;

// Returns a copy, so the text stays valid after the lock is released even if another thread
// deletes the handle. An unknown handle reads as empty.
std::string StringOf(HSTR h) {
  std::lock_guard lock(StringLock());
  auto it = Strings().find(h);
  return it == Strings().end() ? std::string() : it->second;
}

}  // namespace

// Items that are not files, have no source name or do not resolve to a host path are left out, so
// the list can be shorter than cditem and its positions need not match the item indexes.
std::vector<std::string> DragHostPaths(PDRAGINFO pdinfo) {
  std::vector<std::string> paths;
  if (!pdinfo) return paths;
  for (ULONG i = 0; i < pdinfo->cditem; ++i) {
    PDRAGITEM item = DrgQueryDragitemPtr(pdinfo, i);
    if (!item || StringOf(item->hstrRMF).find(DRM_OS2FILE) == std::string::npos) continue;
    std::string os2path = StringOf(item->hstrContainerName);
    std::string name = StringOf(item->hstrSourceName);
    if (name.empty()) continue;
    // Adds the separator only where it is missing: "C:\DOCS" and "C:\" with "A.TXT" give
    // "C:\DOCS\A.TXT" and "C:\A.TXT".
    if (!os2path.empty() && os2path.back() != '\\') os2path += '\\';
    os2path += name;
    std::string host;
    if (os2layer::HostPathFromOs2(os2path, os2layer::Lookup::Existing, host) == NO_ERROR)
      paths.push_back(host);
  }
  return paths;
}

}  // namespace pm

using namespace pm;

extern "C" {

PDRAGINFO DrgAllocDraginfo(ULONG cditem) {
  // The count is stored in a USHORT, so a larger one would be cut off there.
  if (cditem == 0 || cditem > 0xFFFF) return nullptr;
  size_t size = sizeof(DRAGINFO) + cditem * sizeof(DRAGITEM);
  // Zeroed memory leaves the string handles of unset items at 0, which the cleanup below skips.
  auto* info = static_cast<PDRAGINFO>(std::calloc(1, size));
  if (!info) return nullptr;
  info->cbDraginfo = static_cast<ULONG>(size);
  info->cbDragitem = sizeof(DRAGITEM);
  info->cditem = static_cast<USHORT>(cditem);
  info->usOperation = DO_DEFAULT;
  return info;
}

BOOL DrgFreeDraginfo(PDRAGINFO pdinfo) {
  if (!pdinfo) return FALSE;
  // Items and header are one block, but the strings are not part of it. Their handles must be
  // deleted first, while the items can still be read.
  std::free(pdinfo);
  return TRUE;
}

PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG iItem) {
  if (!pdinfo || iItem >= pdinfo->cditem) return nullptr;
  auto* items = reinterpret_cast<PDRAGITEM>(reinterpret_cast<BYTE*>(pdinfo) + sizeof(DRAGINFO));
  return items + iItem;
}

BOOL DrgSetDragitem(PDRAGINFO pdinfo, PDRAGITEM pditem, ULONG cbBuffer, ULONG iItem) {
  PDRAGITEM slot = DrgQueryDragitemPtr(pdinfo, iItem);
  if (!slot || !pditem || cbBuffer < sizeof(DRAGITEM)) return FALSE;
  *slot = *pditem;
  return TRUE;
}

HSTR DrgAddStrHandle(PCSZ psz) {
  if (!psz) return NULLHANDLE;
  std::lock_guard lock(StringLock());
  HSTR h = nextString++;
  // Equal texts are not shared: each call makes a new handle that needs its own delete.
  Strings()[h] = psz;
  return h;
}

BOOL DrgDeleteStrHandle(HSTR hstr) {
  std::lock_guard lock(StringLock());
  return Strings().erase(hstr) ? TRUE : FALSE;
}

BOOL DrgDeleteDraginfoStrHandles(PDRAGINFO pdinfo) {
  if (!pdinfo) return FALSE;
  for (ULONG i = 0; i < pdinfo->cditem; ++i) {
    PDRAGITEM item = DrgQueryDragitemPtr(pdinfo, i);
    // The lock is not held here, since DrgDeleteStrHandle takes it and the mutex is not recursive.
    // A handle used in two fields does no harm: the second erase finds nothing.
    for (HSTR h : {item->hstrType, item->hstrRMF, item->hstrContainerName, item->hstrSourceName,
                   item->hstrTargetName})
      if (h) DrgDeleteStrHandle(h);
  }
  return TRUE;
}

ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer) {
  if (!pBuffer || cbBuffer == 0) return 0;
  std::string text = StringOf(hstr);
  // One byte is kept for the terminator: "README" in a 4-byte buffer becomes "REA" and the result
  // is 3.
  size_t n = std::min<size_t>(text.size(), cbBuffer - 1);  // cut to the buffer
  std::memcpy(pBuffer, text.data(), n);
  pBuffer[n] = '\0';
  return static_cast<ULONG>(n);
}

}  // extern "C"
