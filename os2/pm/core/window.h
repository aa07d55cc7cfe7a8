// The core's records: window classes, windows and the registry that maps
// handles to them. Shared by the core's parts and the toolkit backend; no
// toolkit type appears here.
#pragma once

#include <os2.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pm {

struct ThreadState;

struct ClassInfo {
  std::string name;
  PFNWP proc = nullptr;
  ULONG style = 0;
  ULONG cbWindowData = 0;
  bool system = false;  // a class of the layer (frame, controls): QWL_USER always exists
};

struct Window {
  HWND hwnd = 0;
  std::string className;
  PFNWP proc = nullptr;
  ULONG style = 0;       // WS_* bits and the class's own low 16 bits
  ULONG classStyle = 0;  // CS_* of the class
  USHORT id = 0;
  HWND parent = 0;  // HWND_DESKTOP, HWND_OBJECT or a window
  HWND owner = 0;
  std::vector<HWND> children;  // z-order, front() is the topmost
  std::map<LONG, uint64_t> words;
  ULONG cbWindowData = 0;
  bool systemClass = false;
  std::string text;
  LONG x = 0, y = 0, cx = 0, cy = 0;  // in the parent's coordinates, origin bottom left
  bool minimized = false, maximized = false;
  ThreadState* thread = nullptr;  // the thread whose queue serves this window
  std::map<ULONG, std::vector<BYTE>> presParams;
  ULONG frameFlags = 0;   // FCF_* of a frame
  HMODULE resModule = 0;  // where a frame's icon, menu and accelerators come from
  ULONG resId = 0;
  bool isDialog = false;
  bool dismissed = false;
  ULONG dlgResult = 0;
  HWND focusSave = 0;
  bool objectTree = false;  // below HWND_OBJECT: never has a visible counterpart
  bool destroying = false;
  void* native = nullptr;  // the backend's object for a visible window
};

using WindowPtr = std::shared_ptr<Window>;

// One lock guards the registry and every window record. It is never held
// while a window procedure runs or while a thread waits.
std::recursive_mutex& RegistryLock();

WindowPtr FindWindow(HWND hwnd);
// The record without a share in it: valid only while the caller holds
// RegistryLock. The calls every message passes through use it, so that a
// sender and a receiver do not also pass the record's share count.
Window* FindWindowLocked(HWND hwnd);
// Counts the changes that matter to a message's way to its procedure: a
// window's procedure or thread set, a window gone. Called with RegistryLock
// held, after the change. A sender may keep what it looked up for as long as
// the count stays where it was when it looked.
void NoteRouteChange();
uint64_t RouteGeneration();
// Children of a window, or of the desktop / object roots, in z-order.
std::vector<HWND> ChildrenOf(HWND parent);
bool IsRoot(HWND hwnd);  // HWND_DESKTOP or HWND_OBJECT

// Registry maintenance used by creation and destruction.
WindowPtr NewWindow();
void LinkChild(HWND parent, HWND child, HWND insertBehind);
void UnlinkChild(HWND parent, HWND child);
void EraseWindow(HWND hwnd);

const ClassInfo* FindClass(const std::string& name);
// The backend and the core register the layer's own classes with this.
void RegisterSystemClass(const std::string& name, PFNWP proc, ULONG style, ULONG cbWindowData);

// Dialog units to pixels (x and y factor in pixels per dialog unit).
struct DialogUnitScale {
  int xNum = 2, xDen = 1, yNum = 2, yDen = 1;
};
DialogUnitScale& DialogUnits();

// Registers the core's own classes (the frame) once.
void RegisterCoreClasses();

// Frame procedure: dialogs are frames, so the dialog default ends here too.
MRESULT FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Sizes the client and the frame controls of a frame to its current size.
void FormatFrame(HWND frame);

// Copies text into a caller's buffer of cchMax bytes with its terminator;
// a longer text is cut at a character boundary. Returns the bytes copied.
LONG CopyTextOut(const std::string& text, LONG cchMax, PCHAR buffer);

}  // namespace pm
