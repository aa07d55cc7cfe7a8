// The loaders: find a resource with DosGetResource and decode it.
#include <os2.h>

#include "decode.h"
#include "templates.h"

namespace os2res {
namespace {

// On success the caller must release data with DosFreeResource; on failure there is nothing to
// release.
bool Find(HMODULE hmod, ULONG type, ULONG id, const BYTE*& data, ULONG& size) {
  PVOID p = nullptr;
  if (DosQueryResourceSize(hmod, type, id, &size) != NO_ERROR) return false;
  if (DosGetResource(hmod, type, id, &p) != NO_ERROR) return false;
  data = static_cast<const BYTE*>(p);
  return true;
}

// The shared path of the loaders: find, decode, release. The resource is freed before returning,
// so a decoder must copy what it keeps and leave no pointer into data. A resource not found
// empties out here; after that, emptying it on failure is the decoder's task.
template <typename T, typename Decoder>
bool Load(HMODULE hmod, ULONG type, ULONG id, T& out, Decoder decode) {
  const BYTE* data = nullptr;
  ULONG size = 0;
  if (!Find(hmod, type, id, data, size)) {
    out = T{};
    return false;
  }
  bool ok = decode(data, size, out);
  DosFreeResource(const_cast<BYTE*>(data));
  return ok;
}

// Has the signature of the decoders so that Load can take raw data as well. It accepts any content
// and does not check the format.
bool CopyBytes(const BYTE* data, size_t size, std::vector<BYTE>& out) {
  out.assign(data, data + size);
  return true;
}

}  // namespace

bool LoadDialogTemplate(HMODULE hmod, ULONG id, DlgTemplate& out) {
  return Load(hmod, RT_DIALOG, id, out, DecodeDialog);
}

bool LoadMenuTemplate(HMODULE hmod, ULONG id, std::vector<MenuItem>& out) {
  return Load(hmod, RT_MENU, id, out, DecodeMenu);
}

bool LoadAccelTable(HMODULE hmod, ULONG id, std::vector<AccelEntry>& out) {
  return Load(hmod, RT_ACCELTABLE, id, out, DecodeAccelTable);
}

bool LoadHelpTable(HMODULE hmod, ULONG id, std::vector<HelpTableEntry>& out) {
  return Load(hmod, RT_HELPTABLE, id, out, DecodeHelpTable);
}

bool LoadHelpSubTable(HMODULE hmod, ULONG id, std::vector<HelpSubItem>& out) {
  return Load(hmod, RT_HELPSUBTABLE, id, out, DecodeHelpSubTable);
}

bool LoadBitmapData(HMODULE hmod, ULONG id, std::vector<BYTE>& out) {
  return Load(hmod, RT_BITMAP, id, out, CopyBytes);
}

bool LoadPointerData(HMODULE hmod, ULONG id, std::vector<BYTE>& out) {
  return Load(hmod, RT_POINTER, id, out, CopyBytes);
}

// The caller names the type here, so this also returns the undecoded bytes of types that have a
// decoder.
bool LoadResourceData(HMODULE hmod, ULONG type, ULONG id, std::vector<BYTE>& out) {
  return Load(hmod, type, id, out, CopyBytes);
}

}  // namespace os2res
