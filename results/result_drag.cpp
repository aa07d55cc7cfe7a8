// Results dragged out of the list. The selected rows go out as a drag of
// files (DRM_OS2FILE): each item names the row's directory and file; an
// archive member is first extracted and its copy is what the drag carries.
#include "results/result_drag.h"

#include <cstring>
#include <vector>

#include "results/results.h"

namespace {

// Where a dragged row's file lies: the directory with its backslash and the
// name, both cut at CCHMAXPATH.
struct DraggedFile {
  CHAR directory[CCHMAXPATH];
  CHAR name[CCHMAXPATH];
};

bool RowFile(LONG displayIndex, DraggedFile& file) {
  CHAR path[CCHMAXPATH], extracted[CCHMAXPATH];
  if (GetRecordPathInfo(path, extracted, displayIndex) != 0) return false;
  PCSZ full = extracted[0] ? extracted : path;
  PCSZ slash = std::strrchr(full, '\\');
  if (!slash || !slash[1]) return false;
  size_t dirLength = static_cast<size_t>(slash - full) + 1;
  std::memcpy(file.directory, full, dirLength);
  file.directory[dirLength] = '\0';
  std::strncpy(file.name, slash + 1, sizeof file.name - 1);
  file.name[sizeof file.name - 1] = '\0';
  return true;
}

}  // namespace

HWND DragSelectedResults(HWND hwndList) {
  std::vector<DraggedFile> files;
  for (SHORT at = LIT_FIRST;;) {
    at = static_cast<SHORT>(
        SHORT1FROMMR(WinSendMsg(hwndList, LM_QUERYSELECTION, MPFROMSHORT(at), 0)));
    if (at < 0) break;
    DraggedFile file{};
    if (RowFile(at, file)) files.push_back(file);
  }
  if (files.empty()) return NULLHANDLE;
  PDRAGINFO info = DrgAllocDraginfo(static_cast<ULONG>(files.size()));
  if (!info) return NULLHANDLE;
  for (ULONG i = 0; i < files.size(); ++i) {
    DRAGITEM item{};
    item.hwndItem = hwndList;
    item.ulItemID = i;
    item.hstrType = DrgAddStrHandle(DRT_UNKNOWN);
    item.hstrRMF = DrgAddStrHandle("<" DRM_OS2FILE "," DRF_UNKNOWN ">");
    item.hstrContainerName = DrgAddStrHandle(files[i].directory);
    item.hstrSourceName = DrgAddStrHandle(files[i].name);
    item.fsSupportedOps = DO_COPYABLE | DO_LINKABLE;
    DrgSetDragitem(info, &item, sizeof item, i);
  }
  DRAGIMAGE image{};
  image.cb = sizeof image;
  image.hImage = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
  image.fl = DIF_HASPOINTER;
  HWND target = DrgDrag(hwndList, info, &image, 1, VK_ENDDRAG, nullptr);
  DrgDeleteDraginfoStrHandles(info);
  DrgFreeDraginfo(info);
  return target;
}
