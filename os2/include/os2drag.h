// Direct manipulation: the records of a drag (DRAGINFO holding DRAGITEMs,
// with their texts as string handles) and DrgDrag, which carries the items
// out of the window. On the desktop of the host a drag of files (rendering
// mechanism DRM_OS2FILE) offers the items as host paths, so that file
// managers and terminals take them.
#pragma once

#include "os2win.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef LHANDLE HSTR;

#define VK_ENDDRAG VK_BUTTON2

#define DO_DEFAULT 0xBFFE
#define DO_UNKNOWN 0xBFFF
#define DO_COPY 0x0010
#define DO_MOVE 0x0020
#define DO_LINK 0x0018
#define DO_COPYABLE 0x0001
#define DO_MOVEABLE 0x0002
#define DO_LINKABLE 0x0004

#define DRT_UNKNOWN "Unknown"
#define DRM_OS2FILE "DRM_OS2FILE"
#define DRF_UNKNOWN "DRF_UNKNOWN"

#define DIF_NOIMAGE 0x0000
#define DIF_HASPOINTER 0x0001

typedef struct _DRAGITEM {
  HWND hwndItem;           // the window the item comes from
  ULONG ulItemID;          // the source's own number for the item
  HSTR hstrType;           // "Unknown", "Plain Text", ...
  HSTR hstrRMF;            // "<DRM_OS2FILE,DRF_UNKNOWN>"
  HSTR hstrContainerName;  // the directory, with its trailing backslash
  HSTR hstrSourceName;     // the file's name in it
  HSTR hstrTargetName;
  SHORT cxOffset;
  SHORT cyOffset;
  USHORT fsControl;
  USHORT fsSupportedOps;  // DO_COPYABLE, DO_MOVEABLE, DO_LINKABLE
} DRAGITEM, *PDRAGITEM;

typedef struct _DRAGINFO {
  ULONG cbDraginfo;
  USHORT cbDragitem;
  USHORT usOperation;  // after the drop: DO_COPY, DO_MOVE, DO_LINK or DO_UNKNOWN
  HWND hwndSource;
  SHORT xDrop;
  SHORT yDrop;
  USHORT cditem;
  USHORT usReserved;
} DRAGINFO, *PDRAGINFO;

typedef struct _DRAGIMAGE {
  USHORT cb;
  USHORT cptl;
  LHANDLE hImage;
  SIZEL sizlStretch;
  ULONG fl;
  SHORT cxOffset;
  SHORT cyOffset;
} DRAGIMAGE, *PDRAGIMAGE;

// A DRAGINFO with room for cditem items after it; NULL for 0 items.
PDRAGINFO DrgAllocDraginfo(ULONG cditem);
BOOL DrgFreeDraginfo(PDRAGINFO pdinfo);
// Copies *pditem into item iItem (cbBuffer: the size of the copy, at least
// sizeof(DRAGITEM)).
BOOL DrgSetDragitem(PDRAGINFO pdinfo, PDRAGITEM pditem, ULONG cbBuffer, ULONG iItem);
PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG iItem);

// Texts of the records: a handle per text; DrgQueryStrName copies at most
// cbBuffer - 1 bytes (the text is cut there) and returns the bytes copied.
HSTR DrgAddStrHandle(PCSZ psz);
BOOL DrgDeleteStrHandle(HSTR hstr);
BOOL DrgDeleteDraginfoStrHandles(PDRAGINFO pdinfo);
ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer);

// Carries the items until the user drops or cancels them. Returns the window
// they were dropped on (HWND_DESKTOP for one outside the program), NULLHANDLE
// when the drag was cancelled or carried nothing.
HWND DrgDrag(HWND hwndSource, PDRAGINFO pdinfo, PDRAGIMAGE pdimg, ULONG cdimg, LONG vkTerminate,
             PVOID pRsvd);

#ifdef __cplusplus
}
#endif
