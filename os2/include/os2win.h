// Presentation Manager: windows, message queues, timers, dialogs, controls
// and drawing, as the program code sees them. The constants live in
// os2wincon.h, which the resource compiler reads as well.
#pragma once

#include "os2def.h"
#include "os2wincon.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------
// Handles and message parameters. A message parameter holds a pointer, so it
// is pointer-sized on the host; the helpers below keep the 16/32-bit views.

typedef LHANDLE HWND;
typedef HWND* PHWND;
typedef LHANDLE HAB;
typedef LHANDLE HMQ;
typedef LHANDLE HPS;
typedef LHANDLE HBITMAP;
typedef LHANDLE HPOINTER;
typedef LHANDLE HACCEL;
typedef LHANDLE HENUM;
typedef LHANDLE HDC;
typedef HPOINTER HICON;
typedef LONG COLOR;
typedef const CHAR* PCCH;
typedef PVOID MPARAM;
typedef MPARAM* PMPARAM;
typedef PVOID MRESULT;
typedef MRESULT* PMRESULT;

// The signature shared by window, dialog and file dialog procedures. WinSubclassWindow hands back
// a value of this type, so a replaced procedure can still be called.
typedef MRESULT (*PFNWP)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

#define MPVOID ((MPARAM)0)
#define MPFROMP(p) ((MPARAM)(p))
// The handle passes through ULONG, which fills the upper half of a 64-bit parameter with zeros;
// HWNDFROMMP cuts it back to the same 32 bits.
#define MPFROMHWND(h) ((MPARAM)(uintptr_t)(ULONG)(h))
// UCHAR comes first so that a character with its high bit set, negative where char is signed, does
// not spread that bit: 0xE4 gives 0x00E4 and not 0xFFE4.
#define MPFROMCHAR(c) ((MPARAM)(uintptr_t)(USHORT)(UCHAR)(c))
#define MPFROMSHORT(s) ((MPARAM)(uintptr_t)(USHORT)(s))
// s1 fills the low word and s2 the high one. The USHORT casts stop a negative s1 from flooding the
// high word: (-1, 2) gives 0x0002FFFF, while plain sign extension would give 0xFFFFFFFF.
#define MPFROM2SHORT(s1, s2) \
  ((MPARAM)(uintptr_t)(((ULONG)(USHORT)(s1)) | (((ULONG)(USHORT)(s2)) << 16)))
// s is the low word, c1 byte 3 and c2 byte 4, the layout of mp1 in WM_CHAR: (0x0012, 1, 0x1E)
// gives 0x1E010012.
#define MPFROMSH2CH(s, c1, c2) \
  MPFROM2SHORT((s), ((USHORT)(UCHAR)(c1)) | (((USHORT)(UCHAR)(c2)) << 8))
// Cuts to 32 bits and extends with zeros, so -1 becomes 0xFFFFFFFF and not an all-ones pointer on
// a 64-bit host. Pointers have to go through MPFROMP, or they lose their upper half.
#define MPFROMLONG(l) ((MPARAM)(uintptr_t)(ULONG)(l))

#define PVOIDFROMMP(mp) ((PVOID)(mp))
#define HWNDFROMMP(mp) ((HWND)(ULONG)(uintptr_t)(mp))
// The bytes count from the lowest: of 0x1E010012, CHAR1 is 0x12, CHAR3 is 0x01 and CHAR4 is 0x1E.
#define CHAR1FROMMP(mp) ((UCHAR)((uintptr_t)(mp)))
#define CHAR2FROMMP(mp) ((UCHAR)((uintptr_t)(mp) >> 8))
#define CHAR3FROMMP(mp) ((UCHAR)((uintptr_t)(mp) >> 16))
#define CHAR4FROMMP(mp) ((UCHAR)((uintptr_t)(mp) >> 24))
// The result is unsigned. A signed value such as a mouse coordinate left of the window needs a
// further cast to SHORT, else -1 reads as 65535.
#define SHORT1FROMMP(mp) ((USHORT)(uintptr_t)(mp))
#define SHORT2FROMMP(mp) ((USHORT)((uintptr_t)(mp) >> 16))
// Gives a ULONG in spite of its name; cast to LONG where the sender may have packed a negative
// number.
#define LONGFROMMP(mp) ((ULONG)(uintptr_t)(mp))

#define MRFROMP(p) ((MRESULT)(p))
#define MRFROMSHORT(s) ((MRESULT)(uintptr_t)(USHORT)(s))
#define MRFROM2SHORT(s1, s2) \
  ((MRESULT)(uintptr_t)(((ULONG)(USHORT)(s1)) | (((ULONG)(USHORT)(s2)) << 16)))
#define MRFROMLONG(l) ((MRESULT)(uintptr_t)(ULONG)(l))
// Unsigned like LONGFROMMP, and it drops the upper half of a 64-bit result; a pointer answer is
// read with PVOIDFROMMR.
#define LONGFROMMR(mr) ((ULONG)(uintptr_t)(mr))
#define SHORT1FROMMR(mr) ((USHORT)(uintptr_t)(mr))
#define SHORT2FROMMR(mr) ((USHORT)((uintptr_t)(mr) >> 16))
#define PVOIDFROMMR(mr) ((PVOID)(mr))

// WM_CHAR: mp1 = flags (KC_*) | repeat << 16 | scan code << 24; mp2 = character | virtual key
// << 16.
#define CHARMSG_FS(mp1) SHORT1FROMMP(mp1)
#define CHARMSG_CHR(mp2) SHORT1FROMMP(mp2)
#define CHARMSG_VKEY(mp2) SHORT2FROMMP(mp2)

// The high word is widened to ULONG before the shift, so its top bit does not run into the sign of
// an int. The shift binds tighter than the OR: (1, 0xFFFF) gives 0xFFFF0001, the form
// HELPTABLE_RESOURCE builds.
#define MAKEULONG(l, h) ((ULONG)(((USHORT)(l)) | ((ULONG)((USHORT)(h))) << 16))
#define MAKELONG(l, h) ((LONG)MAKEULONG(l, h))
// Takes two byte values, low one first: (0x34, 0x12) gives 0x1234. The operands are promoted, so
// the expression has type int.
#define MAKEUSHORT(l, h) (((USHORT)(l)) | ((USHORT)(h)) << 8)
#define LOUCHAR(w) ((UCHAR)(w))
#define HIUCHAR(w) ((UCHAR)((USHORT)(w) >> 8))
#define LOUSHORT(l) ((USHORT)((ULONG)(l)))
#define HIUSHORT(l) ((USHORT)(((ULONG)(l)) >> 16))

// ---------------------------------------------------------------------------
// Geometry. Window coordinates start at the bottom left corner, y grows upwards.

typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;

typedef struct _RECTL {
  // The order is left, bottom, right, top, so a positional initializer names the bottom before the
  // top. The four LONGs also lie like two POINTLs, lower left then upper right.
  LONG xLeft;
  LONG yBottom;
  LONG xRight;
  LONG yTop;
} RECTL, *PRECTL;

typedef struct _SIZEL {
  LONG cx;
  LONG cy;
} SIZEL, *PSIZEL;

typedef struct _SWP {
  // The sizes and positions stand in the reverse order of WinSetWindowPos's arguments: cy before
  // cx and y before x. Positional initializers have to follow the order here.
  ULONG fl;
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  HWND hwndInsertBehind;
  HWND hwnd;
  ULONG ulReserved1;
  ULONG ulReserved2;
} SWP, *PSWP;

typedef struct _TRACKINFO {
  LONG cxBorder;
  LONG cyBorder;
  LONG cxGrid;
  LONG cyGrid;
  LONG cxKeyboard;
  LONG cyKeyboard;
  RECTL rclTrack;
  RECTL rclBoundary;
  POINTL ptlMinTrackSize;
  POINTL ptlMaxTrackSize;
  ULONG fs;
} TRACKINFO, *PTRACKINFO;

// ---------------------------------------------------------------------------
// Messages and queues

typedef struct _QMSG {
  // WinPostQueueMsg takes a queue and no window, so a message loop can meet a message that belongs
  // to no window and must handle it itself.
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
  ULONG time;
  POINTL ptl;
  ULONG reserved;
} QMSG, *PQMSG;

// The creation record that WM_CREATE carries in mp2 (mp1 is the control data).
typedef struct _CREATESTRUCT {
  // The fields are the parameters of WinCreateWindow from last to first, pPresParams down to
  // hwndParent; keep the two in step.
  PVOID pPresParams;
  PVOID pCtlData;
  ULONG id;
  HWND hwndInsertBehind;
  HWND hwndOwner;
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  ULONG flStyle;
  PCSZ pszText;
  PCSZ pszClass;
  HWND hwndParent;
} CREATESTRUCT, *PCREATESTRUCT;

// Control data of a frame window created with WinCreateWindow.
typedef struct _FRAMECDATA {
  USHORT cb;
  ULONG flCreateFlags;
  HMODULE hmodResources;
  USHORT idResources;
} FRAMECDATA, *PFRAMECDATA;

// Presentation parameters handed to WinCreateWindow: cb is the byte count of
// the attributes that follow, each one id, value length and value bytes.
typedef struct _PARAM {
  ULONG id;
  // Counts the value bytes in ab alone, without id and cb.
  ULONG cb;
  // The value runs on past this one-byte array for cb bytes, so sizeof(PARAM) is not the size of
  // an entry: a 4-byte value takes 4 + 4 + 4 = 12 bytes, a 10-byte one 18.
  BYTE ab[1];
} PARAM, *NPPARAM, *PPARAM;

typedef struct _PRESPARAMS {
  ULONG cb;
  // Entries differ in length, so aparam[1] is not the second one; step from entry to entry by the
  // length of its value. A single 4-byte value gives the block's cb as 12.
  PARAM aparam[1];
} PRESPARAMS, *PPRESPARAMS;

// The usual order on a thread is WinInitialize, WinCreateMsgQueue, windows and message loop, then
// WinDestroyMsgQueue and WinTerminate.
HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
HAB WinQueryAnchorBlock(HWND hwnd);
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);  // cmsg <= 0: the default capacity (256)
BOOL WinDestroyMsgQueue(HMQ hmq);
BOOL WinSetCp(HMQ hmq, ULONG idCodePage);
ULONG WinQueryCp(HMQ hmq);

// Returns before the message is handled, so memory that mp1 or mp2 points at must outlive the
// call; a local buffer of the sender will not do.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
// Returns the window procedure's answer, so pointers to the caller's locals are fine. For a window
// of another thread the caller waits until that thread serves the message, which blocking waits in
// the layer do as well (SetSentMessageServer in os2layer.h).
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Waits for a message and returns FALSE for WM_QUIT, which ends the usual get and dispatch loop.
// Filters of 0 let messages of any window and number through.
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast);
// Does not wait: FALSE means that no message matched. fl decides whether the message found is
// taken off the queue.
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast,
                ULONG fl);
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);
BOOL WinInSendMsg(HAB hab);
ULONG WinQueryQueueStatus(HWND hwndDesktop);

// ---------------------------------------------------------------------------
// Windows

BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                      ULONG cbWindowData);
// The parent clips the window and is the origin of x and y; the owner receives its notifications.
// A WM_CREATE answer of TRUE abandons the creation, and the result is then NULLHANDLE.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams);
// Returns the frame and stores the client in *phwndClient. The program destroys the frame, and the
// client goes with it.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG flClientStyle, HMODULE hmod, ULONG idResources,
                        PHWND phwndClient);
BOOL WinDestroyWindow(HWND hwnd);
// Returns the former procedure. Keep it and pass on the messages the new one does not handle, else
// the control loses its own behaviour.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinIsWindow(HAB hab, HWND hwnd);
HWND WinQueryWindow(HWND hwnd, LONG cmd);
HWND WinWindowFromID(HWND hwndParent, ULONG id);
BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw);
BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner);
BOOL WinIsChild(HWND hwnd, HWND hwndParent);
LONG WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR pch);
HWND WinQueryDesktopWindow(HAB hab, HDC hdc);
HWND WinQueryObjectWindow(HWND hwndDesktop);

HENUM WinBeginEnumWindows(HWND hwnd);
// Steps through the immediate children and gives NULLHANDLE at the end. WinEndEnumWindows has to
// follow even when the loop stops early, since the enumeration handle is a resource.
HWND WinGetNextWindow(HENUM henum);
BOOL WinEndEnumWindows(HENUM henum);

// Window words: QWL_USER and the byte offsets below the class's cbWindowData;
// each offset is its own slot, wide enough for a pointer.
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
// Since offsets are separate slots, a ULONG stored at offset 0 cannot be read back in halves
// through offsets 0 and 2.
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
// Pointers belong here and not in WinSetWindowULong, whose 32-bit value would cut them on a 64-bit
// host.
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);

// The flags in fl select which arguments count: without SWP_MOVE, x and y are ignored, without
// SWP_SIZE, cx and cy, and without SWP_ZORDER, hwndInsertBehind.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
// The rectangle is in the window's own coordinates, so it starts at 0, 0 and xRight and yTop are
// the width and height. The position in the parent comes from WinQueryWindowPos.
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl);
// Converts in place. A RECTL can be passed as two points, with cwpt 2, because of its layout.
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable);
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer);
// Leaves out the terminating NUL, so a buffer for WinQueryWindowText needs one byte more.
LONG WinQueryWindowTextLength(HWND hwnd);
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndNewFocus);
HWND WinQueryFocus(HWND hwndDesktop);
HWND WinQueryActiveWindow(HWND hwndDesktop);
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
// A NULL prcl means the whole window. The painting comes later as WM_PAINT; WinUpdateWindow brings
// it forward.
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
BOOL WinUpdateWindow(HWND hwnd);

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam);
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf,
                        ULONG fs);
BOOL WinRemovePresParam(HWND hwnd, ULONG id);

// ---------------------------------------------------------------------------
// Timers

ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);
// Milliseconds in 32 bits, wrapping after about 49.7 days. Compare times by unsigned difference,
// which survives the wrap: 0x00000010 - 0xFFFFFFF0 is 32.
ULONG WinGetCurrentTime(HAB hab);

// ---------------------------------------------------------------------------
// Dialogs

MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
// Returns the dialog's window without waiting for the user; pCreateParams arrives in mp2 of
// WM_INITDLG.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
// Loads the dialog, runs it until WinDismissDlg and destroys it; the result is the value given to
// WinDismissDlg.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
ULONG WinProcessDlg(HWND hwndDlg);
// Ends WinProcessDlg and hides the dialog but does not destroy it. After WinLoadDlg and
// WinProcessDlg the caller can still read the controls and then calls WinDestroyWindow.
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
BOOL WinSetDlgItemShort(HWND hwndDlg, ULONG idItem, USHORT usValue, BOOL fSigned);
// pResult is a SHORT even for unsigned input: with fSigned FALSE, 65535 is stored as -1 and needs
// a cast to USHORT.
BOOL WinQueryDlgItemShort(HWND hwndDlg, ULONG idItem, PSHORT pResult, BOOL fSigned);
// Dialog units to window coordinates (fCalcWindowCoords TRUE) or back, in place.
BOOL WinMapDlgPoints(HWND hwndDlg, PPOINTL prgwptl, ULONG cwpt, BOOL fCalcWindowCoords);
HWND WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code);
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle);

#define WinCheckButton(hwndDlg, id, usCheckState) \
  ((ULONG)LONGFROMMR(WinSendDlgItemMsg(hwndDlg, id, BM_SETCHECK, MPFROMSHORT(usCheckState), 0)))
#define WinQueryButtonCheckstate(hwndDlg, id) \
  ((ULONG)LONGFROMMR(WinSendDlgItemMsg(hwndDlg, id, BM_QUERYCHECK, 0, 0)))
#define WinEnableControl(hwndDlg, id, fEnable) \
  WinEnableWindow(WinWindowFromID(hwndDlg, id), fEnable)
#define WinShowControl(hwndDlg, id, fShow) WinShowWindow(WinWindowFromID(hwndDlg, id), fShow)

// WinEnumDlgItem codes
#define EDI_FIRSTTABITEM 0
#define EDI_LASTTABITEM 1
#define EDI_NEXTTABITEM 2
#define EDI_PREVTABITEM 3
#define EDI_FIRSTGROUPITEM 4
#define EDI_LASTGROUPITEM 5
#define EDI_NEXTGROUPITEM 6
#define EDI_PREVGROUPITEM 7

// ---------------------------------------------------------------------------
// Resources (the resource half implements WinLoadString and WinLoadMessage)

LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);
LONG WinLoadMessage(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);
HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);
HACCEL WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable);
BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame);
BOOL WinDestroyAccelTable(HACCEL haccel);
HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres);
BOOL WinDestroyPointer(HPOINTER hptr);

// ---------------------------------------------------------------------------
// Input

BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd);
HWND WinQueryCapture(HWND hwndDesktop);
// With fCopy TRUE the caller gets a pointer of its own and frees it with WinDestroyPointer; the
// shared one must not be destroyed.
HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fCopy);
BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptrNew);
HPOINTER WinQueryPointer(HWND hwndDesktop);
// The position is in desktop coordinates; WinMapWindowPoints from HWND_DESKTOP turns it into a
// window's own.
BOOL WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl);
// Bit 0x8000 tells that the key is down, bit 0x0001 that it is toggled. The state belongs to the
// input message last taken from the queue, not to this instant.
LONG WinGetKeyState(HWND hwndDesktop, LONG vkey);

// ---------------------------------------------------------------------------
// System values, alarms, code pages

LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);
BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType);
ULONG WinUpperChar(HAB hab, ULONG idcp, ULONG idcc, ULONG c);
ULONG WinUpper(HAB hab, ULONG idcp, ULONG idcc, PSZ psz);

// ---------------------------------------------------------------------------
// Drawing

typedef struct _FONTMETRICS {
  CHAR szFamilyname[32];
  CHAR szFacename[32];
  LONG lEmHeight;
  LONG lXHeight;
  LONG lMaxAscender;
  // A positive distance below the baseline: the character height lMaxBaselineExt is ascender plus
  // descender, and line spacing adds lExternalLeading.
  LONG lMaxDescender;
  LONG lLowerCaseAscent;
  LONG lLowerCaseDescent;
  LONG lInternalLeading;
  LONG lExternalLeading;
  LONG lAveCharWidth;
  LONG lMaxCharInc;
  LONG lEmInc;
  LONG lMaxBaselineExt;
  // In tenths of a point: 120 is a 12 point font.
  SHORT sNominalPointSize;
  SHORT sMinimumPointSize;
  SHORT sMaximumPointSize;
  USHORT fsType;
  USHORT fsDefn;
  USHORT fsSelection;
} FONTMETRICS, *PFONTMETRICS;

HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
// Marks the update region as painted, so a WM_PAINT handler must call this and WinEndPaint even
// when it draws nothing; otherwise WM_PAINT keeps coming.
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL WinEndPaint(HPS hps);
BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor);
// cchText -1 stands for a NUL-terminated text. prcl is not const because DT_QUERYEXTENT writes the
// text's extent into it instead of drawing.
LONG WinDrawText(HPS hps, LONG cchText, PCCH lpchText, PRECTL prcl, LONG clrFore, LONG clrBack,
                 ULONG flCmd);
BOOL WinDrawBitmap(HPS hpsDst, HBITMAP hbm, const RECTL* pwrcSrc, const POINTL* pptlDst,
                   LONG clrFore, LONG clrBack, ULONG fl);
BOOL WinDrawBorder(HPS hps, const RECTL* prcl, LONG cx, LONG cy, LONG clrFore, LONG clrBack,
                   ULONG flCmd);

BOOL GpiSetColor(HPS hps, LONG lColor);
LONG GpiQueryColor(HPS hps);
BOOL GpiSetBackColor(HPS hps, LONG lColor);
BOOL GpiSetMix(HPS hps, LONG lMixMode);
BOOL GpiSetBackMix(HPS hps, LONG lMixMode);
// With LCOLF_RGB the colours of this presentation space are RGB values from then on, not table
// indexes.
BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount,
                            PLONG alTable);
BOOL GpiMove(HPS hps, const POINTL* pptl);
// Draws from the current position, set by GpiMove, to *pptl and leaves the current position there,
// so successive calls make a polyline.
LONG GpiLine(HPS hps, const POINTL* pptl);
// The current position is one corner and *pptl the opposite one; the current position stays where
// it was.
LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptl, LONG lHRound, LONG lVRound);
LONG GpiCharStringAt(HPS hps, const POINTL* pptl, LONG lCount, PCCH pchString);
BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics);
// aptlPoints needs room for lCount2 points, indexed by TXTBOX_* and relative to the start of the
// text. TXTBOX_CONCAT is where a following string would begin.
BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCCH pchString, LONG lCount2, PPOINTL aptlPoints);
HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG idBitmap, LONG lWidth, LONG lHeight);
BOOL GpiDeleteBitmap(HBITMAP hbm);

// GpiQueryTextBox corners
#define TXTBOX_TOPLEFT 0
#define TXTBOX_BOTTOMLEFT 1
#define TXTBOX_TOPRIGHT 2
#define TXTBOX_BOTTOMRIGHT 3
#define TXTBOX_CONCAT 4
#define TXTBOX_COUNT 5

// ---------------------------------------------------------------------------
// Controls: owner drawing, menus, notebooks, the clipboard, the file dialog

// WM_DRAWITEM (mp1 = control id, mp2 = POWNERITEM): the owner paints one item
// and answers TRUE. Clearing fsState and fsStateOld (both) tells the control
// to add no selection highlight of its own.
typedef struct _OWNERITEM {
  HWND hwnd;
  HPS hps;
  ULONG fsState;  // non-zero: the item is selected
  ULONG fsAttribute;
  ULONG fsStateOld;
  ULONG fsAttributeOld;
  RECTL rclItem;    // in the control's window coordinates
  LONG idItem;      // the item's index
  uintptr_t hItem;  // the item handle
} OWNERITEM, *POWNERITEM;

typedef struct _MENUITEM {
  SHORT iPosition;
  USHORT afStyle;
  USHORT afAttribute;
  USHORT id;
  HWND hwndSubMenu;
  uintptr_t hItem;
} MENUITEM, *PMENUITEM;

// BKN_PAGESELECTEDPENDING carries this in mp2: an owner that sets
// ulPageIdNew to 0 keeps the current page.
typedef struct _PAGESELECTNOTIFY {
  HWND hwndBook;
  ULONG ulPageIdCur;
  ULONG ulPageIdNew;
} PAGESELECTNOTIFY, *PPAGESELECTNOTIFY;

typedef struct _FILEDLG {
  ULONG cbSize;
  ULONG fl;  // FDS_*
  ULONG ulUser;
  LONG lReturn;  // DID_OK or DID_CANCEL
  LONG lSRC;     // FDS_SUCCESSFUL or an FDS_ERR_* code
  PSZ pszTitle;
  PSZ pszOKButton;
  PFNWP pfnDlgProc;  // hook: sees WM_INITDLG, the rest goes to WinDefFileDlgProc
  PSZ pszIType;
  PSZ* papszITypeList;
  PSZ pszIDrive;
  PSZ* papszIDriveList;
  HMODULE hMod;
  CHAR szFullFile[CCHMAXPATH];  // in: initial directory, name or pattern; out: the choice
  PSZ* papszFQFilename;
  ULONG ulFQFCount;
  USHORT usDlgId;
  SHORT x;
  SHORT y;
  SHORT sEAType;
} FILEDLG, *PFILEDLG;

// Control data of an entry field: its text limit in bytes (the default is 32).
typedef struct _ENTRYFDATA {
  USHORT cb;
  USHORT cchEditLimit;
  // Byte offsets of the initial selection; equal values place the cursor without selecting text.
  USHORT ichMinSel;
  USHORT ichMaxSel;
} ENTRYFDATA, *PENTRYFDATA;

// BKM_QUERYTABTEXT: mp2 names the buffer and its size in bytes.
typedef struct _BOOKTEXT {
  PSZ pString;
  ULONG textLen;
} BOOKTEXT, *PBOOKTEXT;

// Changes just the bits set in flMask: old 0x0C with flData 0x01 and flMask 0x05 becomes 0x09.
BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask);

BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem,
                  ULONG fs);
HACCEL WinQueryAccelTable(HAB hab, HWND hwndFrame);

// The clipboard holds a copy of the data handed over: CF_TEXT with
// CFI_POINTER names a NUL-terminated UTF-8 text that the caller still owns.
BOOL WinOpenClipbrd(HAB hab);
BOOL WinCloseClipbrd(HAB hab);
BOOL WinEmptyClipbrd(HAB hab);
// ulData is pointer-sized because it carries the text's address. The usual order is
// WinOpenClipbrd, WinEmptyClipbrd, this call, WinCloseClipbrd.
BOOL WinSetClipbrdData(HAB hab, uintptr_t ulData, ULONG fmt, ULONG rgfFmtInfo);
// The data still belongs to the clipboard; copy the text before WinCloseClipbrd.
uintptr_t WinQueryClipbrdData(HAB hab, ULONG fmt);
BOOL WinQueryClipbrdFmtInfo(HAB hab, ULONG fmt, PULONG prgfFmtInfo);

// Success means that the dialog ran, not that a file was chosen: look at lReturn for DID_OK before
// using szFullFile.
HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild);
MRESULT WinDefFileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

static inline BOOL WinCheckMenuItem(HWND hwndMenu, USHORT id, BOOL fCheck) {
  // TRUE in mp1 extends the search to submenus. mp2 is a mask and the new bits, so other
  // attributes of the item stay. The step through uintptr_t is needed because C++ rejects a direct
  // cast from a pointer to a narrower integer.
  return (BOOL)(uintptr_t)WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
                                     MPFROM2SHORT(MIA_CHECKED, fCheck ? MIA_CHECKED : 0));
}
static inline BOOL WinIsMenuItemChecked(HWND hwndMenu, USHORT id) {
  // The answer is the attribute bits under the mask; the comparison, made after the casts, turns
  // that bit into TRUE or FALSE.
  return (BOOL)(uintptr_t)WinSendMsg(hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE),
                                     MPFROMLONG(MIA_CHECKED)) != 0;
}
static inline BOOL WinEnableMenuItem(HWND hwndMenu, USHORT id, BOOL fEnable) {
  // The sense is inverted, since the menu stores a disabled bit: enabling clears it, disabling
  // sets it.
  return (BOOL)(uintptr_t)WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
                                     MPFROM2SHORT(MIA_DISABLED, fEnable ? 0 : MIA_DISABLED));
}
static inline BOOL WinIsMenuItemEnabled(HWND hwndMenu, USHORT id) {
  // Enabled means that the disabled bit is absent, so an answer of 0 counts as TRUE.
  return (BOOL)(uintptr_t)WinSendMsg(hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE),
                                     MPFROMLONG(MIA_DISABLED)) == 0;
}
static inline BOOL WinSetMenuItemText(HWND hwndMenu, USHORT id, PCSZ psz) {
  // The cast drops const because MPARAM is a plain void pointer.
  return (BOOL)(uintptr_t)WinSendMsg(hwndMenu, MM_SETITEMTEXT, MPFROMSHORT(id),
                                     MPFROMP((PVOID)psz));
}

static inline LONG WinQueryLboxCount(HWND hwndLbox) {
  // The count travels in the low 16 bits and is read as signed, so it is exact up to 32767.
  return (SHORT)SHORT1FROMMR(WinSendMsg(hwndLbox, LM_QUERYITEMCOUNT, 0, 0));
}
static inline LONG WinQueryLboxSelectedItem(HWND hwndLbox) {
  // Going through SHORT restores the sign: no selection arrives as 0xFFFF and comes out as -1
  // (LIT_NONE). LIT_FIRST yields the first selected item of a multiple-selection list.
  return (SHORT)SHORT1FROMMR(WinSendMsg(hwndLbox, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
}
static inline LONG WinInsertLboxItem(HWND hwndLbox, LONG index, PCSZ psz) {
  // index may be a LIT_* placement code as well as a position. Use the returned index afterwards,
  // since a sorted insertion picks its own place; errors come back negative.
  return (SHORT)SHORT1FROMMR(
      WinSendMsg(hwndLbox, LM_INSERTITEM, MPFROMSHORT(index), MPFROMP((PVOID)psz)));
}
static inline LONG WinDeleteLboxItem(HWND hwndLbox, LONG index) {
  // The answer is the number of items left, not an index. Later items move down by one, so delete
  // several from the highest index to the lowest.
  return (SHORT)SHORT1FROMMR(WinSendMsg(hwndLbox, LM_DELETEITEM, MPFROMSHORT(index), 0));
}
static inline LONG WinQueryLboxItemText(HWND hwndLbox, LONG index, PSZ psz, LONG cchMax) {
  // index and cchMax share one parameter with 16 bits each, so keep the buffer size below 65536:
  // 70000 would arrive as 4464.
  return (SHORT)SHORT1FROMMR(
      WinSendMsg(hwndLbox, LM_QUERYITEMTEXT, MPFROM2SHORT(index, cchMax), MPFROMP(psz)));
}
static inline BOOL WinSetLboxItemText(HWND hwndLbox, LONG index, PCSZ psz) {
  return (BOOL)(uintptr_t)WinSendMsg(hwndLbox, LM_SETITEMTEXT, MPFROMSHORT(index),
                                     MPFROMP((PVOID)psz));
}

#ifdef __cplusplus
}
#endif
