// The seam between the toolkit-neutral core and a toolkit backend: the
// backend supplies visible windows, painting, input and the PM thread's
// event loop. Without a backend every window is a record only, which is all
// that object windows and the core's own tests need.
#pragma once

#include <string>

#include "window.h"

namespace pm {

class Backend {
 public:
  virtual ~Backend() = default;

  // The PM thread's first WinInitialize: the toolkit starts here.
  virtual void StartOnPmThread() = 0;

  // Visible windows. Called on the PM thread; CreateNative runs before
  // WM_CREATE with the record complete (class, style, parent, position).
  virtual void CreateNative(Window& w, PVOID ctlData) = 0;
  virtual void DestroyNative(Window& w) = 0;
  virtual void GeometryChanged(Window& w) = 0;
  virtual void ZOrderChanged(Window& w) = 0;
  virtual void VisibilityChanged(Window& w) = 0;
  virtual void EnabledChanged(Window& w) = 0;
  virtual void TextChanged(Window& w) = 0;
  // A control whose text the user edits answers from its widget.
  virtual bool QueryNativeText(Window& w, std::string& text) = 0;
  virtual void PresParamChanged(Window& w, ULONG id) = 0;
  virtual void StateChanged(Window& w) = 0;  // minimized / maximized / restored
  virtual void Invalidate(Window& w, const RECTL* rect, bool children) = 0;
  virtual void Update(Window& w) = 0;
  virtual void DefaultPaint(Window& w) = 0;
  virtual void SetFocus(Window* w) = 0;
  virtual void Activate(Window& w) = 0;
  virtual void SetModal(Window& w, bool modal) = 0;
  virtual LONG MenuHeight(Window& frame) = 0;

  // The PM thread's event loop: process toolkit events, waiting at most
  // timeoutMs (-1: until something arrives) when none are pending.
  virtual void PumpEvents(int timeoutMs) = 0;
  // From any thread: the PM thread has a posted or sent message to look at.
  virtual void Wake(bool sentMessage) = 0;

  virtual bool SysValue(LONG id, LONG& value) = 0;
  virtual void Alarm(ULONG type) = 0;
};

void InstallBackend(Backend* backend);
Backend* CurrentBackend();

// Thread whose toolkit loop the backend runs, nullptr before it started.
ThreadState* PmThread();
// The calling thread becomes the PM thread unless one exists already.
void BecomePmThread(ThreadState& ts);

// Calls from the backend into the core on the PM thread.
void NotifyMinMax(HWND frame, ULONG swpFlag);     // the user minimized, maximized, restored
void NotifyResized(HWND hwnd, LONG cx, LONG cy);  // the toolkit resized a top-level window
void NotifyMoved(HWND hwnd, LONG x, LONG y);
void NotifyFocus(HWND hwnd);  // the toolkit moved the focus

}  // namespace pm
